// Status codes: 0 success, negative failure, as the game's callers expect them.
#pragma once

#include "platform/win_types.h"

namespace zarnith {

// Takes the 32 bits as a signed number, so a code with bit 31 set turns negative: 0x80004005
// becomes -2147467259 and FAILED() holds for it.
constexpr HRESULT makeStatus(uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT S_OK = 0;
// Positive, so SUCCEEDED() holds for it too; only a comparison with S_OK tells the two apart.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = makeStatus(0x80004005u);
constexpr HRESULT E_INVALIDARG = makeStatus(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = makeStatus(0x8007000Eu);
constexpr HRESULT E_NOTIMPL = makeStatus(0x80004001u);
constexpr HRESULT E_NOINTERFACE = makeStatus(0x80004002u);
constexpr HRESULT CO_E_NOTINITIALIZED = makeStatus(0x800401F0u);

// Graphics device.
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = makeStatus(0x8876017Cu);
// A lost device cannot be reset yet; D3DERR_DEVICENOTRESET is the answer once it can be.
constexpr HRESULT D3DERR_DEVICELOST = makeStatus(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = makeStatus(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = makeStatus(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = makeStatus(0x8876086Cu);
constexpr HRESULT D3DXERR_INVALIDDATA = makeStatus(0x88760B59u);

// Input.
constexpr HRESULT DIERR_INPUTLOST = makeStatus(0x8007001Eu);
constexpr HRESULT DIERR_NOTACQUIRED = makeStatus(0x8007000Cu);
constexpr HRESULT DIERR_NOTINITIALIZED = makeStatus(0x80070015u);

// Sound.
constexpr HRESULT DS_NO_VIRTUALIZATION = makeStatus(0x0878000Au);
// The buffer's memory is gone; Restore() has to get it back before samples are written again.
constexpr HRESULT DSERR_BUFFERLOST = makeStatus(0x88780096u);
constexpr HRESULT DSERR_NODRIVER = makeStatus(0x88780078u);
constexpr HRESULT DSERR_INVALIDCALL = makeStatus(0x88780032u);
constexpr HRESULT DSERR_BADFORMAT = makeStatus(0x88780064u);
constexpr HRESULT DSERR_CONTROLUNAVAIL = makeStatus(0x8878001Eu);

// Registry calls answer Win32 error numbers, not status codes.
constexpr LONG ERROR_SUCCESS = 0;
// The error numbers are positive, so SUCCEEDED() would accept them as success; compare a registry
// result with ERROR_SUCCESS instead.
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

}  // namespace zarnith
