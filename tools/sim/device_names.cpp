/*
 * Turns numeric graphics constants into their spelled names by scanning small constant tables.
 * Plain enumerations need an exact match, independent flags are peeled off bit by bit, and packed
 * values are first split by masks into fields that are looked up separately. For a state's value,
 * the kind function says how to read it and the matching value-name function then gives the text
 * of a Named one. A state's name, kind and value names live in separate places, so a new state has
 * to be added to each of them.
 */
#include "sim/device_names.h"

#include <cstdio>

namespace zarnith {

namespace {

// One row of a table. The value is held unsigned so that enumerations, flags and status codes can
// share the same lookup.
struct Named {
    uint32_t value;
    const char* name;
};

// Taking the array by reference lets the compiler deduce its length, so a table can grow without a
// separate count. The scan stops at the first match, so of two rows with equal values the earlier
// one would win.
template <size_t N>
const char* lookup(const Named (&table)[N], uint32_t value) {
    for (const Named& entry : table)
        if (entry.value == value) return entry.name;
    // Null means the value has no row; callers must test for it before making a string.
    return nullptr;
}

// Without padding: 64 gives "0x40". The longest result is ten characters and a terminator, which
// fits the buffer.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// The flags of table found in bits, joined by '|', then what is left over.
template <size_t N>
std::string flagsText(const Named (&table)[N], DWORD bits) {
    // Names come out in table order, not bit order. With the clear flags, 0x13 matches 1 and 2,
    // which leaves 0x10, so the text is "D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER|0x10".
    std::string text;
    for (const Named& flag : table) {
        // A flag made of several bits counts only when all of them are set.
        if ((bits & flag.value) != flag.value) continue;
        if (!text.empty()) text += '|';
        text += flag.name;
        // Matched bits are removed so that the remainder holds just what the table could not name.
        bits &= ~flag.value;
    }
    if (bits != 0) {
        if (!text.empty()) text += '|';
        text += hex(bits);
    }
    return text.empty() ? "0" : text;
}

// HRESULT is signed and failure codes are negative; without the casts the braces would reject them
// as narrowing conversions.
constexpr Named results[] = {
    {static_cast<uint32_t>(S_OK), "S_OK"},
    {static_cast<uint32_t>(S_FALSE), "S_FALSE"},
    {static_cast<uint32_t>(E_FAIL), "E_FAIL"},
    {static_cast<uint32_t>(E_INVALIDARG), "E_INVALIDARG"},
    {static_cast<uint32_t>(E_OUTOFMEMORY), "E_OUTOFMEMORY"},
    {static_cast<uint32_t>(E_NOTIMPL), "E_NOTIMPL"},
    {static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY), "D3DERR_OUTOFVIDEOMEMORY"},
    {static_cast<uint32_t>(D3DERR_DEVICELOST), "D3DERR_DEVICELOST"},
    {static_cast<uint32_t>(D3DERR_DEVICENOTRESET), "D3DERR_DEVICENOTRESET"},
    {static_cast<uint32_t>(D3DERR_NOTAVAILABLE), "D3DERR_NOTAVAILABLE"},
    {static_cast<uint32_t>(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL"},
    {static_cast<uint32_t>(D3DXERR_INVALIDDATA), "D3DXERR_INVALIDDATA"},
};

// D3DFMT_UNKNOWN has its own row, so format 0 gets a name rather than null.
constexpr Named formats[] = {
    {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN"},   {D3DFMT_R8G8B8, "D3DFMT_R8G8B8"},     {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},
    {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"}, {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"},     {D3DFMT_X1R5G5B5, "D3DFMT_X1R5G5B5"},
    {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5"}, {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4"}, {D3DFMT_A8, "D3DFMT_A8"},
    {D3DFMT_L8, "D3DFMT_L8"},             {D3DFMT_D32, "D3DFMT_D32"},           {D3DFMT_D15S1, "D3DFMT_D15S1"},
    {D3DFMT_D24S8, "D3DFMT_D24S8"},       {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"},
    {D3DFMT_D24X8, "D3DFMT_D24X8"},       {D3DFMT_D24X4S4, "D3DFMT_D24X4S4"},   {D3DFMT_D16, "D3DFMT_D16"},
    {D3DFMT_INDEX16, "D3DFMT_INDEX16"},   {D3DFMT_INDEX32, "D3DFMT_INDEX32"},   {D3DFMT_DXT1, "D3DFMT_DXT1"},
    {D3DFMT_DXT3, "D3DFMT_DXT3"},         {D3DFMT_DXT5, "D3DFMT_DXT5"},
};

constexpr Named pools[] = {
    {D3DPOOL_DEFAULT, "D3DPOOL_DEFAULT"},
    {D3DPOOL_MANAGED, "D3DPOOL_MANAGED"},
    {D3DPOOL_SYSTEMMEM, "D3DPOOL_SYSTEMMEM"},
    {D3DPOOL_SCRATCH, "D3DPOOL_SCRATCH"},
};

constexpr Named resourceTypes[] = {
    {D3DRTYPE_SURFACE, "D3DRTYPE_SURFACE"},           {D3DRTYPE_VOLUME, "D3DRTYPE_VOLUME"},
    {D3DRTYPE_TEXTURE, "D3DRTYPE_TEXTURE"},           {D3DRTYPE_VOLUMETEXTURE, "D3DRTYPE_VOLUMETEXTURE"},
    {D3DRTYPE_CUBETEXTURE, "D3DRTYPE_CUBETEXTURE"},   {D3DRTYPE_VERTEXBUFFER, "D3DRTYPE_VERTEXBUFFER"},
    {D3DRTYPE_INDEXBUFFER, "D3DRTYPE_INDEXBUFFER"},
};

// Of the texture matrices only stages 0 and 1 have rows; a higher stage has no name here.
constexpr Named transformStates[] = {
    {D3DTS_VIEW, "D3DTS_VIEW"},
    {D3DTS_PROJECTION, "D3DTS_PROJECTION"},
    {D3DTS_TEXTURE0, "D3DTS_TEXTURE0"},
    {D3DTS_TEXTURE1, "D3DTS_TEXTURE1"},
    {D3DTS_WORLD, "D3DTS_WORLD"},
};

// A row here names the state but not its value. The two switches further down decide how the value
// reads, and a state missing from them is reported as a plain number, as D3DRS_ZBIAS is.
constexpr Named renderStates[] = {
    {D3DRS_ZENABLE, "D3DRS_ZENABLE"},
    {D3DRS_FILLMODE, "D3DRS_FILLMODE"},
    {D3DRS_SHADEMODE, "D3DRS_SHADEMODE"},
    {D3DRS_ZWRITEENABLE, "D3DRS_ZWRITEENABLE"},
    {D3DRS_ALPHATESTENABLE, "D3DRS_ALPHATESTENABLE"},
    {D3DRS_SRCBLEND, "D3DRS_SRCBLEND"},
    {D3DRS_DESTBLEND, "D3DRS_DESTBLEND"},
    {D3DRS_CULLMODE, "D3DRS_CULLMODE"},
    {D3DRS_ZFUNC, "D3DRS_ZFUNC"},
    {D3DRS_DITHERENABLE, "D3DRS_DITHERENABLE"},
    {D3DRS_ALPHABLENDENABLE, "D3DRS_ALPHABLENDENABLE"},
    {D3DRS_FOGENABLE, "D3DRS_FOGENABLE"},
    {D3DRS_SPECULARENABLE, "D3DRS_SPECULARENABLE"},
    {D3DRS_ZBIAS, "D3DRS_ZBIAS"},
    {D3DRS_TEXTUREFACTOR, "D3DRS_TEXTUREFACTOR"},
    {D3DRS_LIGHTING, "D3DRS_LIGHTING"},
    {D3DRS_AMBIENT, "D3DRS_AMBIENT"},
    {D3DRS_NORMALIZENORMALS, "D3DRS_NORMALIZENORMALS"},
};

// Each state in this table is also classed as Named by textureStageStateValueKind, so a new row
// needs a case there and in textureStageStateValueName.
constexpr Named stageStates[] = {
    {D3DTSS_COLOROP, "D3DTSS_COLOROP"},
    {D3DTSS_COLORARG1, "D3DTSS_COLORARG1"},
    {D3DTSS_COLORARG2, "D3DTSS_COLORARG2"},
    {D3DTSS_ALPHAOP, "D3DTSS_ALPHAOP"},
    {D3DTSS_ALPHAARG1, "D3DTSS_ALPHAARG1"},
    {D3DTSS_ALPHAARG2, "D3DTSS_ALPHAARG2"},
    {D3DTSS_TEXCOORDINDEX, "D3DTSS_TEXCOORDINDEX"},
    {D3DTSS_ADDRESSU, "D3DTSS_ADDRESSU"},
    {D3DTSS_ADDRESSV, "D3DTSS_ADDRESSV"},
    {D3DTSS_MAGFILTER, "D3DTSS_MAGFILTER"},
    {D3DTSS_MINFILTER, "D3DTSS_MINFILTER"},
    {D3DTSS_MIPFILTER, "D3DTSS_MIPFILTER"},
    {D3DTSS_TEXTURETRANSFORMFLAGS, "D3DTSS_TEXTURETRANSFORMFLAGS"},
    {D3DTSS_ADDRESSW, "D3DTSS_ADDRESSW"},
};

constexpr Named primitiveTypes[] = {
    {D3DPT_POINTLIST, "D3DPT_POINTLIST"},         {D3DPT_LINELIST, "D3DPT_LINELIST"},
    {D3DPT_LINESTRIP, "D3DPT_LINESTRIP"},         {D3DPT_TRIANGLELIST, "D3DPT_TRIANGLELIST"},
    {D3DPT_TRIANGLESTRIP, "D3DPT_TRIANGLESTRIP"}, {D3DPT_TRIANGLEFAN, "D3DPT_TRIANGLEFAN"},
};

constexpr Named lightTypes[] = {
    {D3DLIGHT_POINT, "D3DLIGHT_POINT"},
    {D3DLIGHT_SPOT, "D3DLIGHT_SPOT"},
    {D3DLIGHT_DIRECTIONAL, "D3DLIGHT_DIRECTIONAL"},
};

constexpr Named cubeFaces[] = {
    {D3DCUBEMAP_FACE_POSITIVE_X, "D3DCUBEMAP_FACE_POSITIVE_X"},
    {D3DCUBEMAP_FACE_NEGATIVE_X, "D3DCUBEMAP_FACE_NEGATIVE_X"},
    {D3DCUBEMAP_FACE_POSITIVE_Y, "D3DCUBEMAP_FACE_POSITIVE_Y"},
    {D3DCUBEMAP_FACE_NEGATIVE_Y, "D3DCUBEMAP_FACE_NEGATIVE_Y"},
    {D3DCUBEMAP_FACE_POSITIVE_Z, "D3DCUBEMAP_FACE_POSITIVE_Z"},
    {D3DCUBEMAP_FACE_NEGATIVE_Z, "D3DCUBEMAP_FACE_NEGATIVE_Z"},
};

constexpr Named backBufferTypes[] = {{D3DBACKBUFFER_TYPE_MONO, "D3DBACKBUFFER_TYPE_MONO"}};

// Used as a flag set: the order of the rows is the order of the names in the text.
constexpr Named clearFlags[] = {
    {D3DCLEAR_TARGET, "D3DCLEAR_TARGET"},
    {D3DCLEAR_ZBUFFER, "D3DCLEAR_ZBUFFER"},
    {D3DCLEAR_STENCIL, "D3DCLEAR_STENCIL"},
};

constexpr Named usages[] = {
    {D3DUSAGE_RENDERTARGET, "D3DUSAGE_RENDERTARGET"},
    {D3DUSAGE_DEPTHSTENCIL, "D3DUSAGE_DEPTHSTENCIL"},
    {D3DUSAGE_WRITEONLY, "D3DUSAGE_WRITEONLY"},
    {D3DUSAGE_DYNAMIC, "D3DUSAGE_DYNAMIC"},
};

constexpr Named lockFlags[] = {
    {D3DLOCK_READONLY, "D3DLOCK_READONLY"},
    {D3DLOCK_NOOVERWRITE, "D3DLOCK_NOOVERWRITE"},
    {D3DLOCK_DISCARD, "D3DLOCK_DISCARD"},
};

// These are independent single bits, so they can be tested one at a time. The position and the
// texture count are fields of several bits and are handled apart.
constexpr Named fvfComponents[] = {
    {D3DFVF_NORMAL, "D3DFVF_NORMAL"},
    {D3DFVF_DIFFUSE, "D3DFVF_DIFFUSE"},
    {D3DFVF_SPECULAR, "D3DFVF_SPECULAR"},
};

// Positions are compared as whole values. D3DFVF_XYZB1 is 0x006, which a bit-by-bit test would
// misread as D3DFVF_XYZ (0x002) together with D3DFVF_XYZRHW (0x004).
constexpr Named fvfPositions[] = {
    {D3DFVF_XYZ, "D3DFVF_XYZ"},
    {D3DFVF_XYZRHW, "D3DFVF_XYZRHW"},
};

// Render-state values the game's states take.
constexpr Named depthBufferTypes[] = {{D3DZB_FALSE, "D3DZB_FALSE"}, {D3DZB_TRUE, "D3DZB_TRUE"}};
constexpr Named fillModes[] = {{1, "D3DFILL_POINT"}, {2, "D3DFILL_WIREFRAME"}, {3, "D3DFILL_SOLID"}};
constexpr Named shadeModes[] = {{1, "D3DSHADE_FLAT"}, {2, "D3DSHADE_GOURAUD"}, {3, "D3DSHADE_PHONG"}};
// Serves both the source and the destination blend state.
constexpr Named blends[] = {
    {D3DBLEND_ZERO, "D3DBLEND_ZERO"},
    {D3DBLEND_ONE, "D3DBLEND_ONE"},
    {D3DBLEND_SRCCOLOR, "D3DBLEND_SRCCOLOR"},
    {D3DBLEND_INVSRCCOLOR, "D3DBLEND_INVSRCCOLOR"},
    {D3DBLEND_SRCALPHA, "D3DBLEND_SRCALPHA"},
    {D3DBLEND_INVSRCALPHA, "D3DBLEND_INVSRCALPHA"},
    {D3DBLEND_DESTALPHA, "D3DBLEND_DESTALPHA"},
    {D3DBLEND_INVDESTALPHA, "D3DBLEND_INVDESTALPHA"},
    {D3DBLEND_DESTCOLOR, "D3DBLEND_DESTCOLOR"},
    {D3DBLEND_INVDESTCOLOR, "D3DBLEND_INVDESTCOLOR"},
};
constexpr Named cullModes[] = {
    {D3DCULL_NONE, "D3DCULL_NONE"},
    {D3DCULL_CW, "D3DCULL_CW"},
    {D3DCULL_CCW, "D3DCULL_CCW"},
};
constexpr Named compareFunctions[] = {
    {D3DCMP_NEVER, "D3DCMP_NEVER"},       {D3DCMP_LESS, "D3DCMP_LESS"},
    {D3DCMP_EQUAL, "D3DCMP_EQUAL"},       {D3DCMP_LESSEQUAL, "D3DCMP_LESSEQUAL"},
    {D3DCMP_GREATER, "D3DCMP_GREATER"},   {D3DCMP_NOTEQUAL, "D3DCMP_NOTEQUAL"},
    {D3DCMP_GREATEREQUAL, "D3DCMP_GREATEREQUAL"}, {D3DCMP_ALWAYS, "D3DCMP_ALWAYS"},
};

// Texture-stage values.
constexpr Named textureOps[] = {
    {D3DTOP_DISABLE, "D3DTOP_DISABLE"},       {D3DTOP_SELECTARG1, "D3DTOP_SELECTARG1"},
    {D3DTOP_SELECTARG2, "D3DTOP_SELECTARG2"}, {D3DTOP_MODULATE, "D3DTOP_MODULATE"},
    {D3DTOP_MODULATE2X, "D3DTOP_MODULATE2X"}, {D3DTOP_MODULATE4X, "D3DTOP_MODULATE4X"},
    {D3DTOP_ADD, "D3DTOP_ADD"},
};
// The selector is a number, not a set of bits: 3 is D3DTA_TFACTOR, not D3DTA_CURRENT (1) with
// D3DTA_TEXTURE (2). It therefore needs an exact lookup after masking.
constexpr Named argumentSelectors[] = {
    {D3DTA_DIFFUSE, "D3DTA_DIFFUSE"}, {D3DTA_CURRENT, "D3DTA_CURRENT"}, {D3DTA_TEXTURE, "D3DTA_TEXTURE"},
    {D3DTA_TFACTOR, "D3DTA_TFACTOR"}, {D3DTA_SPECULAR, "D3DTA_SPECULAR"},
};
// Separates the selector in the low four bits from the modifiers above it.
constexpr DWORD ArgumentSelectorMask = 0x0F;
// Unlike the selectors, these are bits that may be combined, so they go through flagsText.
constexpr Named argumentModifiers[] = {{0x10, "D3DTA_COMPLEMENT"}, {0x20, "D3DTA_ALPHAREPLICATE"}};
constexpr Named addressModes[] = {
    {D3DTADDRESS_WRAP, "D3DTADDRESS_WRAP"},
    {D3DTADDRESS_MIRROR, "D3DTADDRESS_MIRROR"},
    {D3DTADDRESS_CLAMP, "D3DTADDRESS_CLAMP"},
    {D3DTADDRESS_BORDER, "D3DTADDRESS_BORDER"},
};
constexpr Named filters[] = {
    {D3DTEXF_NONE, "D3DTEXF_NONE"},
    {D3DTEXF_POINT, "D3DTEXF_POINT"},
    {D3DTEXF_LINEAR, "D3DTEXF_LINEAR"},
};
// These values sit in the upper 16 bits of D3DTSS_TEXCOORDINDEX. Pass-through is 0, so a plain
// coordinate index also finds a generation name.
constexpr Named coordinateGenerations[] = {
    {D3DTSS_TCI_PASSTHRU, "D3DTSS_TCI_PASSTHRU"},
    {D3DTSS_TCI_CAMERASPACENORMAL, "D3DTSS_TCI_CAMERASPACENORMAL"},
    {D3DTSS_TCI_CAMERASPACEPOSITION, "D3DTSS_TCI_CAMERASPACEPOSITION"},
    {D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, "D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR"},
};
// The low half of the value is the index of the texture coordinate set.
constexpr DWORD CoordinateIndexMask = 0xFFFF;
// The count is a number from 0 to 4 in the low byte; D3DTTFF_PROJECTED is a separate bit above it.
constexpr Named transformCounts[] = {
    {D3DTTFF_DISABLE, "D3DTTFF_DISABLE"}, {D3DTTFF_COUNT1, "D3DTTFF_COUNT1"}, {D3DTTFF_COUNT2, "D3DTTFF_COUNT2"},
    {D3DTTFF_COUNT3, "D3DTTFF_COUNT3"},   {D3DTTFF_COUNT4, "D3DTTFF_COUNT4"},
};
constexpr DWORD TransformCountMask = 0xFF;

// Building a std::string from a null pointer is undefined, so a failed lookup becomes an empty
// string here.
std::string named(const char* name) { return name != nullptr ? name : std::string(); }

}  // namespace

// An unnamed code is padded to eight digits, unlike the output of hex, so that it reads as a full
// status code.
std::string resultName(HRESULT result) {
    const char* name = lookup(results, static_cast<uint32_t>(result));
    if (name != nullptr) return name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

// This and the lookups below return pointers to string literals, which stay valid for the whole
// run and must not be freed.
const char* formatName(uint32_t format) { return lookup(formats, format); }
const char* poolName(uint32_t pool) { return lookup(pools, pool); }
const char* resourceTypeName(uint32_t type) { return lookup(resourceTypes, type); }
const char* transformStateName(uint32_t state) { return lookup(transformStates, state); }
const char* renderStateName(uint32_t state) { return lookup(renderStates, state); }
const char* textureStageStateName(uint32_t type) { return lookup(stageStates, type); }
const char* primitiveTypeName(uint32_t type) { return lookup(primitiveTypes, type); }
const char* lightTypeName(uint32_t type) { return lookup(lightTypes, type); }
const char* cubeFaceName(uint32_t face) { return lookup(cubeFaces, face); }
const char* backBufferTypeName(uint32_t type) { return lookup(backBufferTypes, type); }

// Splits the format into position, component bits and texture count. For 0x152 the position is
// 0x002, the components are 0x010 and 0x040, and the count is 1, giving
// "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_DIFFUSE|D3DFVF_TEX1".
std::string fvfText(DWORD fvf) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        if (!text.empty()) text += '|';
        text += part;
    };
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position != 0) {
        const char* name = lookup(fvfPositions, position);
        // A position without a row, such as one with blend weights, still appears, in hexadecimal
        // at the front.
        add(name != nullptr ? std::string(name) : hex(position));
    }
    // Both fields are masked out first, otherwise they would show up again among the leftover
    // bits.
    DWORD rest = fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_TEXCOUNT_MASK);
    for (const Named& component : fvfComponents) {
        if ((rest & component.value) == 0) continue;
        add(component.name);
        rest &= ~component.value;
    }
    // The count is shifted down to a number: 0x200 gives 2 and the text "D3DFVF_TEX2". A count of
    // 0 adds nothing.
    const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets != 0) add("D3DFVF_TEX" + std::to_string(sets));
    // Bits above the count, such as the texture coordinate sizes, end up here.
    if (rest != 0) add(hex(rest));
    return text.empty() ? "0" : text;
}

std::string clearFlagsText(DWORD flags) { return flagsText(clearFlags, flags); }
std::string usageText(DWORD usage) { return flagsText(usages, usage); }
std::string lockFlagsText(DWORD flags) { return flagsText(lockFlags, flags); }

// Eight digits keep a zero alpha visible: opaque red is 0xFFFF0000 and transparent red 0x00FF0000.
std::string colorText(DWORD color) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(color));
    return text;
}

// Keep this in step with renderStateValueName: a state classed as Named here needs a case there,
// or its value text is empty.
StateValueKind renderStateValueKind(uint32_t state) {
    switch (state) {
        case D3DRS_ZWRITEENABLE:
        case D3DRS_ALPHATESTENABLE:
        case D3DRS_DITHERENABLE:
        case D3DRS_ALPHABLENDENABLE:
        case D3DRS_FOGENABLE:
        case D3DRS_SPECULARENABLE:
        case D3DRS_LIGHTING:
        case D3DRS_NORMALIZENORMALS:
            return StateValueKind::Bool;
        case D3DRS_TEXTUREFACTOR:
        case D3DRS_AMBIENT:
            return StateValueKind::Color;
        // D3DRS_ZENABLE looks like a switch but takes a depth-buffer type, so it is Named and not
        // Bool.
        case D3DRS_ZENABLE:
        case D3DRS_FILLMODE:
        case D3DRS_SHADEMODE:
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_CULLMODE:
        case D3DRS_ZFUNC:
            return StateValueKind::Named;
        default:
            return StateValueKind::Number;
    }
}

// Empty means either that the state is not a Named one or that its value has no row; the caller
// cannot tell which from the text.
std::string renderStateValueName(uint32_t state, DWORD value) {
    switch (state) {
        case D3DRS_ZENABLE: return named(lookup(depthBufferTypes, value));
        case D3DRS_FILLMODE: return named(lookup(fillModes, value));
        case D3DRS_SHADEMODE: return named(lookup(shadeModes, value));
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND: return named(lookup(blends, value));
        case D3DRS_CULLMODE: return named(lookup(cullModes, value));
        case D3DRS_ZFUNC: return named(lookup(compareFunctions, value));
        default: return {};
    }
}

StateValueKind textureStageStateValueKind(uint32_t type) {
    switch (type) {
        case D3DTSS_COLOROP:
        case D3DTSS_ALPHAOP:
        case D3DTSS_COLORARG1:
        case D3DTSS_COLORARG2:
        case D3DTSS_ALPHAARG1:
        case D3DTSS_ALPHAARG2:
        case D3DTSS_TEXCOORDINDEX:
        case D3DTSS_ADDRESSU:
        case D3DTSS_ADDRESSV:
        case D3DTSS_ADDRESSW:
        case D3DTSS_MAGFILTER:
        case D3DTSS_MINFILTER:
        case D3DTSS_MIPFILTER:
        case D3DTSS_TEXTURETRANSFORMFLAGS:
            return StateValueKind::Named;
        default:
            return StateValueKind::Number;
    }
}

// Three groups of states pack more than one field into the value and are split before lookup; the
// others are looked up whole.
std::string textureStageStateValueName(uint32_t type, DWORD value) {
    switch (type) {
        case D3DTSS_COLOROP:
        case D3DTSS_ALPHAOP: return named(lookup(textureOps, value));
        case D3DTSS_COLORARG1:
        case D3DTSS_COLORARG2:
        case D3DTSS_ALPHAARG1:
        case D3DTSS_ALPHAARG2: {
            const char* selector = lookup(argumentSelectors, value & ArgumentSelectorMask);
            // An unknown selector empties the whole text, so modifiers are not reported without
            // the argument they apply to.
            if (selector == nullptr) return {};
            const DWORD modifiers = value & ~ArgumentSelectorMask;
            if (modifiers == 0) return selector;
            // 0x12 splits into selector 2 and modifier 0x10, giving
            // "D3DTA_TEXTURE|D3DTA_COMPLEMENT". An unnamed modifier bit is kept in hexadecimal.
            return std::string(selector) + "|" + flagsText(argumentModifiers, modifiers);
        }
        case D3DTSS_TEXCOORDINDEX: {
            const char* generation = lookup(coordinateGenerations, value & ~CoordinateIndexMask);
            if (generation == nullptr) return {};
            // The index is written even when it is 0. For 0x20001 the upper half names the
            // camera-space position and the lower half gives 1:
            // "D3DTSS_TCI_CAMERASPACEPOSITION|1".
            return std::string(generation) + "|" + std::to_string(value & CoordinateIndexMask);
        }
        case D3DTSS_ADDRESSU:
        case D3DTSS_ADDRESSV:
        case D3DTSS_ADDRESSW: return named(lookup(addressModes, value));
        case D3DTSS_MAGFILTER:
        case D3DTSS_MINFILTER:
        case D3DTSS_MIPFILTER: return named(lookup(filters, value));
        case D3DTSS_TEXTURETRANSFORMFLAGS: {
            const char* count = lookup(transformCounts, value & TransformCountMask);
            // Stray bits void the name rather than being appended. 0x102 is count 2 with the
            // projected bit and gets a name; 0x202 has a bit outside both and returns empty.
            if (count == nullptr || (value & ~(TransformCountMask | D3DTTFF_PROJECTED)) != 0) return {};
            return (value & D3DTTFF_PROJECTED) != 0 ? std::string(count) + "|D3DTTFF_PROJECTED" : std::string(count);
        }
        default: return {};
    }
}

}  // namespace zarnith
