// The `calls` line for calls the game never makes: values without names, unknown bits,
// failed calls and a device's own resources described by kind.
#include "sim/call_dump.h"

#include "e2e/json_reader.h"
#include "host/headless/headless_display.h"
#include "host/recording/frame_record.h"
#include "host/recording/recording_device.h"
#include "sim/device_names.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnith {
namespace {

using test::JsonReader;
using test::JsonValue;

TEST(DeviceNames, FlagsAndFormatsKeepBitsWithoutNamesInHexadecimal) {
    struct Case {
        std::string text;
        const char* expected;
    };
    // The flag texts join names with | and write what has no name in hexadecimal. 0x300 counts
    // three texture coordinate sets, hence D3DFVF_TEX3, and the position code 0x6 is kept whole
    // rather than split into XYZ (0x2) and XYZRHW (0x4). The value-name functions differ: in the
    // rows here one unknown part makes the whole result empty, so 0x1002 gives no name although
    // its low part is D3DTTFF_COUNT2.
    const Case cases[] = {
        {fvfText(0), "0"},
        {fvfText(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1), "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_TEX1"},
        {fvfText(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | 0x300),
         "D3DFVF_XYZRHW|D3DFVF_DIFFUSE|D3DFVF_SPECULAR|D3DFVF_TEX3"},
        {fvfText(0x006 | 0x1000), "0x6|0x1000"},
        {clearFlagsText(D3DCLEAR_TARGET | 0x8), "D3DCLEAR_TARGET|0x8"},
        {usageText(0), "0"},
        {usageText(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC), "D3DUSAGE_WRITEONLY|D3DUSAGE_DYNAMIC"},
        {lockFlagsText(D3DLOCK_DISCARD), "D3DLOCK_DISCARD"},
        {colorText(0xFF00800Au), "0xFF00800A"},
        {resultName(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL"},
        {resultName(makeStatus(0x80001234u)), "0x80001234"},
        {renderStateValueName(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL), "D3DCMP_GREATEREQUAL"},
        {renderStateValueName(D3DRS_ZFUNC, 99), ""},
        {textureStageStateValueName(D3DTSS_COLORARG1, D3DTA_TEXTURE | 0x10), "D3DTA_TEXTURE|D3DTA_COMPLEMENT"},
        {textureStageStateValueName(D3DTSS_ALPHAARG2, 0x0F), ""},
        {textureStageStateValueName(D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 1),
         "D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR|1"},
        {textureStageStateValueName(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED),
         "D3DTTFF_COUNT3|D3DTTFF_PROJECTED"},
        {textureStageStateValueName(D3DTSS_TEXTURETRANSFORMFLAGS, 0x1002), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Two frames are presented and the second is dumped, after its index buffer and device are gone,
// so the text comes from the record alone.
TEST(CallDump, ValuesWithoutNamesAndFailedCallsStillRead) {
    FrameRecord record;
    HeadlessDisplay* display = new HeadlessDisplay();
    display->setFrameRecord(&record);
    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(display->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              S_OK);
    // The device goes on working once this reference to the display is given up.
    display->Release();
    IDirect3DIndexBuffer8* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), S_OK);
    // This ends the frame that holds CreateIndexBuffer, so the dumped frame starts at the first
    // SetRenderState and holds seven calls.
    device->Present(nullptr, nullptr, nullptr, nullptr);

    device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(200), 5);  // a state without a name
    device->SetRenderState(D3DRS_LIGHTING, 7);                         // a switch set to neither
    device->SetRenderState(D3DRS_CULLMODE, 42);                        // an enumeration off its list
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    // Direct3D 8 has stages 0 to 7; the refused call must still be recorded, with its result.
    device->SetTexture(9, nullptr);  // no such stage
    device->SetIndices(indices, 3);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    indices->Release();
    EXPECT_EQ(device->Release(), 0u);

    JsonValue frame;
    size_t at = 0;
    // The 12 given here is printed as the frame number. The length of 12 expected further down is
    // another value, the index buffer's bytes: six 16-bit indices.
    const std::string text = dumpFrameCalls(record, 12);
    ASSERT_TRUE(JsonReader::parse(text, &frame, &at)) << at << ": " << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(frame["frame"].asInt(), 12);
    const JsonValue& calls = frame["calls"];
    ASSERT_EQ(calls.items.size(), 7u);
    // A state without a name is written as a plain decimal number, not in hexadecimal like unnamed
    // flag bits.
    EXPECT_EQ(calls[0]["state"].text, "200");
    EXPECT_EQ(calls[0]["value"].text, "5");
    EXPECT_EQ(calls[1]["state"].text, "D3DRS_LIGHTING");
    // 7 is neither TRUE nor FALSE, so the switch is written as a number instead of a boolean.
    EXPECT_EQ(calls[1]["value"].type, JsonValue::Type::Number);
    EXPECT_EQ(calls[1]["value"].text, "7");
    EXPECT_EQ(calls[2]["value"].text, "42");
    EXPECT_EQ(calls[3]["value"].text, "D3DTOP_MODULATE2X");
    EXPECT_EQ(calls[4]["call"].text, "SetTexture");
    EXPECT_EQ(calls[4]["texture"].type, JsonValue::Type::Null);
    EXPECT_EQ(calls[4]["result"].text, "D3DERR_INVALIDCALL");
    EXPECT_EQ(calls[5].keys(), (std::vector<std::string>{"call", "indexData", "baseVertexIndex", "result"}));
    EXPECT_EQ(calls[5]["indexData"]["type"].text, "D3DRTYPE_INDEXBUFFER");
    // The buffer was made by CreateIndexBuffer, not loaded from a file.
    EXPECT_EQ(calls[5]["indexData"]["file"].type, JsonValue::Type::Null);
    EXPECT_EQ(calls[5]["indexData"]["format"].text, "D3DFMT_INDEX16");
    EXPECT_EQ(calls[5]["indexData"]["length"].asInt(), 12);
    // The buffer was alive when SetIndices was called: the flag tells its state at the time of the
    // dump.
    EXPECT_TRUE(calls[5]["indexData"]["released"].flag);
    EXPECT_EQ(calls[6]["call"].text, "Present");
    EXPECT_EQ(calls[6].keys(), (std::vector<std::string>{"call", "result"}));
}

}  // namespace
}  // namespace zarnith
