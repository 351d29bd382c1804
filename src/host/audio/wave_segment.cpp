/*
 * Reaches the performance's SegmentPlayer side by dynamic_cast, which also turns a null
 * performance into E_INVALIDARG.
 */
#include "host/audio/wave_segment.h"

#include "host/audio/segment_player.h"

namespace zarnith {

HRESULT WaveSegment::Download(IDirectMusicPerformance8* performance) {
    auto* player = dynamic_cast<SegmentPlayer*>(performance);
    if (player == nullptr) return E_INVALIDARG;
    return player->downloadSegment(*this);
}

}  // namespace zarnith
