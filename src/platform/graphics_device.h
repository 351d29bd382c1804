// The graphics device the game draws through: fixed-function states, resources and the
// adapter/mode enumeration, with the names, records and constants of the original platform.
// Hosts implement IDirect3D8 and IDirect3DDevice8; resources are created by a device.
#pragma once

#include "platform/math3d.h"
#include "platform/ref_counted.h"
#include "platform/status.h"
#include "platform/win_types.h"

namespace zarnith {

// Direct3DCreate8 tests this for equality and answers null for any other number, so callers pass
// the constant itself rather than a version of their own.
constexpr UINT D3D_SDK_VERSION = 220;
constexpr UINT D3DADAPTER_DEFAULT = 0;

// One number space serves colour, depth, index and compressed formats, so the same type fits
// CreateTexture, CreateIndexBuffer and the Check calls. The type alone does not stop a depth
// format from being passed where a colour format is expected.
enum D3DFORMAT : uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_L8 = 50,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    // The compressed formats are four characters packed with the first in the lowest byte: 'D'
    // 0x44, 'X' 0x58, 'T' 0x54, '1' 0x31 gives 0x31545844. DXT3 and DXT5 differ only in the top
    // byte.
    D3DFMT_DXT1 = 0x31545844,  // 'DXT1'
    D3DFMT_DXT3 = 0x33545844,  // 'DXT3'
    D3DFMT_DXT5 = 0x35545844,  // 'DXT5'
};

enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };

enum D3DRESOURCETYPE : uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0 };
// Numbering starts at 1, so a zeroed D3DPRESENT_PARAMETERS names none of these effects.
enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DBACKBUFFER_TYPE : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };

// Faces run from 0 to 5 without gaps, so a loop counter can be cast to a face. Each axis takes two
// numbers, the positive side even and the negative side odd.
enum D3DCUBEMAP_FACES : uint32_t {
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// The numbers are sparse: an array indexed directly by state needs 257 entries to reach
// D3DTS_WORLD. Texture matrices are consecutive, so stage 1 is D3DTS_TEXTURE0 + 1.
enum D3DTRANSFORMSTATETYPE : uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_WORLD = 256,
};

// The highest number listed is 143, below D3DRS_COUNT, so an array of that many values can be
// indexed by state without translation.
enum D3DRENDERSTATETYPE : uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZBIAS = 47,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_NORMALIZENORMALS = 143,
};
// Highest render-state number a device keeps.
constexpr uint32_t D3DRS_COUNT = 256;

enum D3DTEXTURESTAGESTATETYPE : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    // The third address mode does not follow the other two: counting on from ADDRESSU at 13
    // reaches 15, not 25, so a loop over U, V and W needs the names.
    D3DTSS_ADDRESSW = 25,
};
// Bounds the state numbers of one stage; the highest listed is 25. A full table is
// D3DTEXTURESTAGES times this, 8 * 32 = 256 values.
constexpr uint32_t D3DTSS_COUNT = 32;
constexpr uint32_t D3DTEXTURESTAGES = 8;

enum D3DTEXTUREOP : uint32_t {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
};

// The D3DTA values are choices, not bits to combine: D3DTA_CURRENT | D3DTA_TEXTURE is 3, which
// reads as D3DTA_TFACTOR. A zeroed argument selects the diffuse colour.
constexpr DWORD D3DTA_DIFFUSE = 0;
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;
constexpr DWORD D3DTA_TFACTOR = 3;
constexpr DWORD D3DTA_SPECULAR = 4;

enum D3DTEXTUREADDRESS : uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};

enum D3DTEXTUREFILTERTYPE : uint32_t {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
};

enum D3DTEXTURETRANSFORMFLAGS : uint32_t {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    // Lies above the counts so that it can be added to one of them: D3DTTFF_COUNT3 |
    // D3DTTFF_PROJECTED is 259.
    D3DTTFF_PROJECTED = 256,
};

// Texture-coordinate generation flags combined with the index in D3DTSS_TEXCOORDINDEX.
constexpr DWORD D3DTSS_TCI_PASSTHRU = 0x00000;
// The generation mode sits in the upper 16 bits and the coordinate index in the lower ones, so
// camera-space position with index 1 is 0x20001.
constexpr DWORD D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
constexpr DWORD D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;
// Equal to the normal and position modes combined, so a reader must compare the whole upper half;
// testing single bits would mistake this mode for either of them.
constexpr DWORD D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;

enum D3DBLEND : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};

// Each value less one is a set of three bits, less 1, equal 2 and greater 4. LESSEQUAL is 4, and 4
// - 1 = 3 is less plus equal; NOTEQUAL is 6, and 5 is less plus greater.
enum D3DCMPFUNC : uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

enum D3DZBUFFERTYPE : uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

// Draw calls count primitives, not vertices: four triangles take 12 vertices as a list but 6 as a
// strip or fan, since each one after the first adds a single vertex.
enum D3DPRIMITIVETYPE : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

enum D3DLIGHTTYPE : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// Single bits, joined in the flags of Clear: target and depth together are 0x3.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

// A mesh keeps its attribute table only while index and subset locks are not for writing, so code
// that merely inspects them should pass this flag.
constexpr DWORD D3DLOCK_READONLY = 0x10;
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;

// Flexible vertex formats.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
// Position is a choice within these three bits, so compare the masked value instead of testing
// single flags. XYZ | XYZRHW gives 0x006, which fvfVertexSize refuses with 0.
constexpr DWORD D3DFVF_POSITION_MASK = 0x00E;
// Normal and colour flags are independent bits that each add their own bytes. XYZ | NORMAL | TEX1
// is 0x112 and measures 12 + 12 + 8 = 32 bytes.
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// Four bits hold the number of texture sets, so up to 15 can be written, but fvfVertexSize answers
// 0 for more than eight.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX0 = 0x000;
// TEX1 and TEX2 are counts, not flags: combining them gives 0x300, which reads as three sets and
// makes the vertex 24 bytes longer instead of 16.
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;

// Bytes per vertex of a format made of the flags above (two floats per texture set).
UINT fvfVertexSize(DWORD fvf);

// Behaviour flags of CreateDevice.
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
// The hardware, software and mixed flags are alternatives; a Direct3D 8 device is created with one
// of them. D3DCREATE_PUREDEVICE is an addition to the hardware one.
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;
constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;

// Capabilities.
constexpr DWORD D3DCAPS2_CANRENDERWINDOWED = 0x80000;
// A capability bit has meaning only in its own D3DCAPS8 field: this one and the pure-device bit
// belong to DevCaps, the null-reference bit to PrimitiveMiscCaps and the cube-map bit to
// TextureCaps.
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr DWORD D3DDEVCAPS_PUREDEVICE = 0x100000;
constexpr DWORD D3DPMISCCAPS_NULLREFERENCE = 0x1000;
constexpr DWORD D3DPTEXTURECAPS_CUBEMAP = 0x800;

struct D3DDISPLAYMODE {
    UINT Width = 0;
    UINT Height = 0;
    UINT RefreshRate = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
};

// Describes a standalone surface as well as one level of a texture or cube texture; for a level,
// Width and Height are those of that level.
struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
    DWORD Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    UINT Size = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    UINT Width = 0;
    UINT Height = 0;
};

// Size is in bytes, so the vertex count is Size divided by fvfVertexSize(FVF): 3200 bytes at 32
// each hold 100 vertices. Check the divisor first, since format 0 and refused formats measure 0.
struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = D3DRTYPE_VERTEXBUFFER;
    DWORD Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    UINT Size = 0;
    DWORD FVF = 0;
};

// Format decides how Size is read: 600 bytes are 300 indices with INDEX16, enough for 100 listed
// triangles, but 150 indices and 50 triangles with INDEX32.
struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_INDEX16;
    D3DRESOURCETYPE Type = D3DRTYPE_INDEXBUFFER;
    DWORD Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    UINT Size = 0;
};

struct D3DLOCKED_RECT {
    // Bytes from the start of one row to the next, which may exceed width times pixel size; walk
    // rows by this value. In the DXT formats a row is a row of 4x4 blocks.
    int32_t Pitch = 0;
    void* pBits = nullptr;
};

// CreateDevice and Reset take this by non-const pointer, so an implementation may write to it; do
// not assume the fields are unchanged afterwards.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth = 0;
    UINT BackBufferHeight = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
    UINT BackBufferCount = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    D3DSWAPEFFECT SwapEffect = static_cast<D3DSWAPEFFECT>(0);
    HWND hDeviceWindow = nullptr;
    BOOL Windowed = FALSE;
    BOOL EnableAutoDepthStencil = FALSE;
    D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    DWORD Flags = 0;
    UINT FullScreen_RefreshRateInHz = 0;
    UINT FullScreen_PresentationInterval = 0;
};

// Four float channels, unlike the packed D3DCOLOR that vertices and Clear use. Alpha also defaults
// to 0, so an opaque colour must set it.
struct D3DCOLORVALUE {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power = 0.0f;
};

// Type 0 matches no light kind and must be set before use. A directional light uses Direction but
// not Position or Range; the cone fields matter for spot lights only.
struct D3DLIGHT8 {
    D3DLIGHTTYPE Type = static_cast<D3DLIGHTTYPE>(0);
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range = 0.0f;
    float Falloff = 0.0f;
    // Brightness is divided by Attenuation0 + Attenuation1 * d + Attenuation2 * d * d at distance
    // d. With 1, 0.1 and 0, a light at distance 10 is halved. All three default to 0, which leaves
    // nothing to divide by, so point and spot lights need at least one set.
    float Attenuation0 = 0.0f;
    float Attenuation1 = 0.0f;
    float Attenuation2 = 0.0f;
    // Inner and outer cone angles of a spot light in radians, with Theta no larger than Phi.
    float Theta = 0.0f;
    float Phi = 0.0f;
};

struct D3DRECT {
    LONG x1 = 0;
    LONG y1 = 0;
    LONG x2 = 0;
    LONG y2 = 0;
};

// Apart from the device type, a fresh record is all zeros and so claims no features; check the
// status of GetDeviceCaps before taking a zero as the device's answer.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    UINT AdapterOrdinal = 0;
    DWORD Caps = 0;
    DWORD Caps2 = 0;
    DWORD Caps3 = 0;
    DWORD PresentationIntervals = 0;
    DWORD CursorCaps = 0;
    DWORD DevCaps = 0;
    DWORD PrimitiveMiscCaps = 0;
    DWORD RasterCaps = 0;
    DWORD ZCmpCaps = 0;
    DWORD SrcBlendCaps = 0;
    DWORD DestBlendCaps = 0;
    DWORD AlphaCmpCaps = 0;
    DWORD ShadeCaps = 0;
    DWORD TextureCaps = 0;
    DWORD TextureFilterCaps = 0;
    DWORD CubeTextureFilterCaps = 0;
    DWORD VolumeTextureFilterCaps = 0;
    DWORD TextureAddressCaps = 0;
    DWORD VolumeTextureAddressCaps = 0;
    DWORD LineCaps = 0;
    DWORD MaxTextureWidth = 0;
    DWORD MaxTextureHeight = 0;
    DWORD MaxVolumeExtent = 0;
    DWORD MaxTextureRepeat = 0;
    DWORD MaxTextureAspectRatio = 0;
    DWORD MaxAnisotropy = 0;
    float MaxVertexW = 0.0f;
    DWORD StencilCaps = 0;
    DWORD FVFCaps = 0;
    DWORD TextureOpCaps = 0;
    DWORD MaxTextureBlendStages = 0;
    DWORD MaxSimultaneousTextures = 0;
    DWORD VertexProcessingCaps = 0;
    DWORD MaxActiveLights = 0;
    DWORD MaxUserClipPlanes = 0;
    DWORD MaxVertexBlendMatrices = 0;
    DWORD MaxVertexBlendMatrixIndex = 0;
    float MaxPointSize = 0.0f;
    DWORD MaxPrimitiveCount = 0;
    DWORD MaxVertexIndex = 0;
    DWORD MaxStreams = 0;
    DWORD MaxStreamStride = 0;
    DWORD VertexShaderVersion = 0;
    DWORD MaxVertexShaderConst = 0;
    DWORD PixelShaderVersion = 0;
    float MaxPixelShaderValue = 0.0f;
};

// Declared ahead because resources name the device in GetDevice while the device's own methods
// name the resource types.
class IDirect3DDevice8;

// Every resource knows the device that made it and holds a reference to it, so releasing a
// device while its resources live reports a count above 0.
class IDirect3DResource8 : public RefCounted {
public:
    virtual D3DRESOURCETYPE GetType() const = 0;
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
};

class IDirect3DSurface8 : public IDirect3DResource8 {
public:
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_SURFACE; }
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

// SetTexture takes this base type, which lets flat and cube textures be bound through one call.
class IDirect3DBaseTexture8 : public IDirect3DResource8 {
public:
    virtual DWORD GetLevelCount() = 0;
};

class IDirect3DTexture8 : public IDirect3DBaseTexture8 {
public:
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_TEXTURE; }
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    // Must name the same level that LockRect was given; the pointer from that lock is not to be
    // used afterwards.
    virtual HRESULT UnlockRect(UINT level) = 0;
};

class IDirect3DCubeTexture8 : public IDirect3DBaseTexture8 {
public:
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_CUBETEXTURE; }
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // Face and level together pick one image, so a cube with two levels has 12 to fill, each with
    // its own lock and unlock.
    virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                             DWORD flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
};

class IDirect3DVertexBuffer8 : public IDirect3DResource8 {
public:
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_VERTEXBUFFER; }
    // Size 0 locks from offset to the end.
    virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IDirect3DIndexBuffer8 : public IDirect3DResource8 {
public:
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_INDEXBUFFER; }
    // Offset and size are bytes, not indices: triangle 10 of a 16-bit list starts at index 30,
    // byte 60.
    virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

// One drawing device: the frame, fixed-function states, resources and geometry.
class IDirect3DDevice8 : public RefCounted {
public:
    // Frame and presentation.
    virtual HRESULT TestCooperativeLevel() = 0;
    // Direct3D 8 requires resources in D3DPOOL_DEFAULT to be released before this call and made
    // again after it; managed and system-memory ones survive. Device states must be set again too.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const void* dirty) = 0;
    virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
    // Draw calls belong between BeginScene and EndScene, and Present follows EndScene.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // A count of 0 with null rects clears the whole target. The colour, z and stencil arguments
    // matter only where flags holds the matching D3DCLEAR bit.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;

    // Transforms, lights and states.
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
    // SetLight only stores the description; a light takes part once it is enabled here and
    // D3DRS_LIGHTING is on.
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    // Each value travels as a DWORD, whether the state is a switch, an enumerator or a packed
    // colour, so the compiler cannot catch a value meant for another state.
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    // A null texture unbinds the stage.
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;

    // Resources.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture8** texture) = 0;
    virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture8** texture) = 0;
    // Length is in bytes: multiply the vertex count by fvfVertexSize(fvf).
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) = 0;

    // Geometry.
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) = 0;
    // The base is added to every index when vertices are fetched: index 5 with base 100 reads
    // vertex 105.
    virtual HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) = 0;
    // Takes a vertex format here; it has to agree with the stride given to SetStreamSource, or
    // fields are read from the wrong bytes.
    virtual HRESULT SetVertexShader(DWORD fvf) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // startIndex counts indices while primitiveCount counts triangles: faces 10 to 14 of a list
    // need 30 and 5. minIndex and vertexCount give the span of vertices those indices may touch.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                         UINT startIndex, UINT primitiveCount) = 0;
};

// The display system: adapters, their modes and device types, and device creation.
class IDirect3D8 : public RefCounted {
public:
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    // Bounds the index of EnumAdapterModes, which runs from 0 to one less than this count.
    virtual UINT GetAdapterModeCount(UINT adapter) = 0;
    virtual HRESULT EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    // Needed besides CheckDeviceFormat because two formats that are each supported may still not
    // work together.
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
    // Answers before any device exists, so the result can guide the behaviour flags passed to
    // CreateDevice.
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) = 0;
};

// Entry point of the display system; answers null when the host has none.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);

}  // namespace zarnith
