// Music objects: a loader that turns a file into a segment, a performance that plays it.
#pragma once

#include "platform/ref_counted.h"
#include "platform/status.h"
#include "platform/win_types.h"

namespace zarnith {

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD DMUS_APATH_DYNAMIC_MONO = 7;
constexpr DWORD DMUS_AUDIOF_ALL = 0x3F;
constexpr UINT MAX_PATH = 260;

extern const GUID CLSID_DirectMusicLoader;
extern const GUID CLSID_DirectMusicPerformance;
extern const GUID CLSID_DirectMusicSegment;
extern const GUID IID_IDirectMusicLoader8;
extern const GUID IID_IDirectMusicPerformance8;
extern const GUID IID_IDirectMusicSegment8;

// Segments are downloaded to a performance and performances play segments, so each class names the
// other and this one must be declared ahead.
class IDirectMusicPerformance8;

class IDirectMusicSegment8 : public RefCounted {
public:
    // In DirectMusic a segment's instrument data has to be downloaded to the performance before
    // the segment is played there.
    virtual HRESULT Download(IDirectMusicPerformance8* performance) = 0;
};

class IDirectMusicPerformance8 : public RefCounted {
public:
    // DirectMusic expects this call before anything is played on the performance.
    virtual HRESULT InitAudio(void** music, void** sound, HWND window, DWORD defaultPathType, DWORD channelCount,
                              DWORD flags, void* params) = 0;
    // Plays the segment once from its start.
    virtual HRESULT PlaySegmentEx(IDirectMusicSegment8* segment, const wchar_t* name, void* transition, DWORD flags,
                                  int64_t startTime, void** segmentState, void* from, void* audioPath) = 0;
    // Stops everything playing.
    virtual HRESULT Stop(IDirectMusicSegment8* segment, void* segmentState, int64_t time, DWORD flags) = 0;
    // The counterpart of InitAudio, called before the last reference to the performance is given
    // up.
    virtual HRESULT CloseDown() = 0;
};

class IDirectMusicLoader8 : public RefCounted {
public:
    // The result is untyped: the caller must receive it in a pointer to the interface that
    // interfaceId names.
    virtual HRESULT LoadObjectFromFile(const GUID& classId, const GUID& interfaceId, const wchar_t* path,
                                       void** object) = 0;
};

// COM rule: initialise the thread before CoCreateInstance, and balance each successful call with
// one CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
HRESULT CoCreateInstance(const GUID& classId, void* outer, DWORD context, const GUID& interfaceId, void** object);

}  // namespace zarnith
