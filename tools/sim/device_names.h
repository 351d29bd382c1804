// The names the graphics interface spells its constants with, for the report of a frame's
// device calls. A lookup answers null for a value that has no name; flag sets and vertex
// formats are spelled as the interface's flags joined by '|', with any bits left over in
// hexadecimal.
#pragma once

#include "platform/graphics_device.h"

#include <string>

namespace zarnith {

// Every status code has a text: its name, or "0x%08X".
std::string resultName(HRESULT result);

const char* formatName(uint32_t format);
const char* poolName(uint32_t pool);
const char* resourceTypeName(uint32_t type);
const char* transformStateName(uint32_t state);
const char* renderStateName(uint32_t state);
const char* textureStageStateName(uint32_t type);
const char* primitiveTypeName(uint32_t type);
const char* lightTypeName(uint32_t type);
const char* cubeFaceName(uint32_t face);
const char* backBufferTypeName(uint32_t type);

// "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_TEX1"; "0" for no format.
std::string fvfText(DWORD fvf);
// "D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER", "D3DUSAGE_WRITEONLY|D3DUSAGE_DYNAMIC", "D3DLOCK_DISCARD"; "0" for none.
std::string clearFlagsText(DWORD flags);
std::string usageText(DWORD usage);
std::string lockFlagsText(DWORD flags);
// A D3DCOLOR as "0xAARRGGBB".
std::string colorText(DWORD color);

// How a render or texture-stage state's value reads.
enum class StateValueKind { Number, Bool, Color, Named };
StateValueKind renderStateValueKind(uint32_t state);
StateValueKind textureStageStateValueKind(uint32_t type);
// The value of a Named state as the interface spells it ("D3DCMP_LESSEQUAL",
// "D3DTA_TEXTURE", "D3DTSS_TCI_PASSTHRU|0", "D3DTTFF_COUNT2|D3DTTFF_PROJECTED"); empty
// when the value has no name.
std::string renderStateValueName(uint32_t state, DWORD value);
std::string textureStageStateValueName(uint32_t type, DWORD value);

}  // namespace zarnith
