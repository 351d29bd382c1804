// The music loader of the hosts: a segment from a wave file in the working directory.
#pragma once

#include "platform/music.h"

namespace zarnith {

class WaveSegmentLoader : public IDirectMusicLoader8 {
public:
    // CLSID_DirectMusicSegment / IID_IDirectMusicSegment8 only (E_NOINTERFACE otherwise);
    // E_FAIL when the file is missing or malformed, DSERR_BADFORMAT when it is not playable.
    HRESULT LoadObjectFromFile(const GUID& classId, const GUID& interfaceId, const wchar_t* path,
                               void** object) override;
};

}  // namespace zarnith
