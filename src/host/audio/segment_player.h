// The side of a music performance that a wave segment downloads itself to.
#pragma once

#include "platform/status.h"

namespace zarnith {

class WaveSegment;

class SegmentPlayer {
public:
    // Makes the segment playable on this performance (the performance keeps a reference).
    virtual HRESULT downloadSegment(WaveSegment& segment) = 0;

protected:
    ~SegmentPlayer() = default;
};

}  // namespace zarnith
