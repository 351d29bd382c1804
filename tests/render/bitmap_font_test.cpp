// The bitmap font: fixed and proportional layouts, the limits of a string, the text states,
// and font files of any size or length.
#include "render/bitmap_font.h"
#include "render/text_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/finishes_promptly.h"

namespace zarnith {
namespace {

// Runs each test with a fresh font on the fixture's device. The font is released before the base
// TearDown, so it lets go of its texture and buffer first.
class BitmapFontTest : public test::TextFixture {
protected:
    void TearDown() override {
        font.release();
        test::TextFixture::TearDown();
    }

    // Tells the host's reader how large font.png is and then loads the font. A font.dat has to be
    // written before this call, because the layout is chosen while loading.
    void loadFont(UINT width, UINT height) {
        host.reader.sizes["font.png"] = {width, height};
        font.load(device);
    }

    // The vertices of the last string, read back from the font's buffer.
    std::vector<test::TextVertex> vertices(size_t count) {
        // The copy starts at the front of the buffer, six vertices to a glyph. Ask for no more
        // than the last string wrote: 12 for two characters, 480 for eighty.
        std::vector<test::TextVertex> out(count);
        BYTE* bytes = nullptr;
        EXPECT_EQ(font.vertexBuffer->Lock(0, 0, &bytes, D3DLOCK_READONLY), S_OK);
        std::memcpy(out.data(), bytes, count * sizeof(test::TextVertex));
        font.vertexBuffer->Unlock();
        return out;
    }

    // The glyph quad's corners: (left, bottom), (left, top), (right, top) twice over, (right, bottom).
    static void expectQuad(const test::TextVertex* v, float left, float top, float right, float bottom, float uLeft,
                           float vTop, float uRight, float vBottom) {
        // Two triangles share the diagonal from (left, bottom) to (right, top). Index 2 is
        // therefore a right edge, which other tests read to get a single glyph's width.
        const test::TextVertex expected[6] = {
            {left, bottom, 0, 1, uLeft, vBottom}, {left, top, 0, 1, uLeft, vTop},
            {right, top, 0, 1, uRight, vTop},     {left, bottom, 0, 1, uLeft, vBottom},
            {right, top, 0, 1, uRight, vTop},     {right, bottom, 0, 1, uRight, vBottom},
        };
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, expected[i].x) << "vertex " << i;
            EXPECT_FLOAT_EQ(v[i].y, expected[i].y) << "vertex " << i;
            EXPECT_EQ(v[i].z, 0.0f);
            EXPECT_EQ(v[i].rhw, 1.0f);
            EXPECT_FLOAT_EQ(v[i].u, expected[i].u) << "vertex " << i;
            EXPECT_FLOAT_EQ(v[i].v, expected[i].v) << "vertex " << i;
        }
    }

    const DeviceCall* lastDraw() const { return device->lastCallOf(DeviceOp::DrawPrimitive); }

    BitmapFont font;
};

TEST_F(BitmapFontTest, FixedLayoutPlacesCellsOfOneSixteenthOfTheTexture) {
    // A 256 pixel picture gives cells of 256 / 16 = 16 pixels. 'A' is 65 = 4 * 16 + 1, so it lies
    // in row 4, column 1: u starts at 1 / 16 = 0.0625 and v at 4 / 16 = 0.25. 'B' is one column
    // further on.
    loadFont(256, 256);
    ASSERT_EQ(font.proportional, 0);
    EXPECT_EQ(font.cellWidth, 16.0f);
    // The states come before the log is cleared, so the log holds just what drawText does, and the
    // draw has its texture, stream and vertex format bound when its result is checked.
    font.prepareTextStates();
    device->clearLog();
    font.drawText("AB", 10.0f, 20.0f);
    ASSERT_NE(lastDraw(), nullptr);
    EXPECT_EQ(lastDraw()->args[0], static_cast<uint32_t>(D3DPT_TRIANGLELIST));
    // The primitive count: two glyphs of two triangles each.
    EXPECT_EQ(lastDraw()->args[2], 4u);
    EXPECT_EQ(lastDraw()->result, S_OK);
    const auto lock = device->lastCallOf(DeviceOp::LockVertexBuffer);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->args[2], D3DLOCK_DISCARD);
    const auto v = vertices(12);
    expectQuad(&v[0], 10, 20, 26, 36, 0.0625f, 0.25f, 0.125f, 0.3125f);
    expectQuad(&v[6], 26, 20, 42, 36, 0.125f, 0.25f, 0.1875f, 0.3125f);
}

TEST_F(BitmapFontTest, ProportionalLayoutAdvancesByTheWidthTable) {
    std::vector<signed char> widths(256, 5);
    widths['A'] = 7;
    widths['B'] = 9;
    writeFontWidths(widths);
    loadFont(256, 256);
    ASSERT_EQ(font.proportional, 1);
    // No text states are prepared here, since only the vertices written to the buffer are examined
    // and not the draw.
    font.drawText("AB", 10.0f, 20.0f);
    const auto v = vertices(12);
    // A width is in pixels and trims the quad and the texture cell alike: 'A' spans 10 to 17 and
    // shows 7 / 16 of its cell. 'B' starts where 'A' ended, at 17, and ends at 26. The height
    // stays a full cell.
    expectQuad(&v[0], 10, 20, 17, 36, 0.0625f, 0.25f, 0.0625f + 7.0f / 16.0f * 0.0625f, 0.3125f);
    expectQuad(&v[6], 17, 20, 26, 36, 0.125f, 0.25f, 0.125f + 9.0f / 16.0f * 0.0625f, 0.3125f);
}

TEST_F(BitmapFontTest, OnlyAFullWidthTableSwitchesToProportional) {
    struct Case {
        size_t length;
        BYTE proportional;
    };
    // The table has one byte for each of the 256 character values. One byte short rejects it as a
    // whole, and a longer file is used up to its 256th byte.
    const Case cases[] = {{0, 0}, {255, 0}, {256, 1}, {300, 1}};
    for (const Case& c : cases) {
        std::vector<signed char> bytes(c.length, 3);
        // Index 65 is 'A'. The length check keeps the write inside the vector for the empty case.
        if (c.length > 65) bytes[65] = 11;
        for (size_t i = 256; i < c.length; ++i) bytes[i] = 99;  // past the table: ignored
        writeFontWidths(bytes);
        loadFont(128, 128);
        EXPECT_EQ(font.proportional, c.proportional) << c.length << " bytes";
        if (c.proportional) {
            font.drawText("A", 0.0f, 0.0f);
            // A 128 pixel picture has cells 8 pixels wide, yet the right edge is at 11: the
            // table's width is not limited to the cell.
            EXPECT_FLOAT_EQ(vertices(6)[2].x, 11.0f);
            EXPECT_EQ(font.widths[255], 3);
        }
    }
}

TEST_F(BitmapFontTest, AWidthTableThatIsNoFileNeverStallsTheFont) {
    // A named pipe without a writer: opening it for reading as a plain file waits forever.
    ASSERT_EQ(::mkfifo("font.dat", 0600), 0);
    // Returning is not enough: the font must also have fallen back to the fixed layout with its
    // texture and buffer ready. The load runs inside finishesPromptly so that a blocked open fails
    // this test instead of hanging the run.
    EXPECT_TRUE(test::finishesPromptly([&] {
        loadFont(128, 128);
        return font.texture != nullptr && font.proportional == 0 && font.bufferReady;
    }));
}

TEST_F(BitmapFontTest, AShortWidthTableIsNamedOnceHoweverOftenTheFontIsBuilt) {
    writeFontWidths(std::vector<signed char>(255, 4));
    ::testing::internal::CaptureStderr();
    loadFont(128, 128);
    loadFont(128, 128);  // as at a device reset
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(font.proportional, 0);
    // Both loads write to the same capture, so a single newline proves the second load stayed
    // silent.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("font.dat is not used: it holds 255 of the 256 character widths"), std::string::npos) << said;
}

TEST_F(BitmapFontTest, StringsAreCutAtEightyCharactersAndEmptyOnesDrawNothing) {
    loadFont(256, 256);
    font.prepareTextStates();
    struct Case {
        size_t length;
        bool draws;
        uint32_t triangles;
    };
    // Two triangles a glyph make 160 at the limit of 80. The lengths 81 and 500 give the same
    // count because the rest of the string is dropped.
    const Case cases[] = {{0, false, 0}, {1, true, 2}, {80, true, 160}, {81, true, 160}, {500, true, 160}};
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        device->clearLog();
        font.drawText(text.c_str(), 0.0f, 0.0f);
        ASSERT_EQ(device->countOf(DeviceOp::DrawPrimitive), c.draws ? 1u : 0u) << c.length;
        if (c.draws) {
            EXPECT_EQ(lastDraw()->args[2], c.triangles) << c.length;
            EXPECT_EQ(lastDraw()->result, S_OK) << c.length;
        }
    }
    // The 80th glyph of a long string sits where a fixed layout puts it.
    font.drawText(std::string(200, 'x').c_str(), 0.0f, 0.0f);
    // Vertex 479 is 80 * 6 - 1, the right bottom corner of the last glyph, so its x is the width
    // of the whole line: 1280.
    EXPECT_FLOAT_EQ(vertices(480)[479].x, 80.0f * 16.0f);
}

TEST_F(BitmapFontTest, TinyOrMissingPicturesNeverBreakTheLayout) {
    // A 1 x 1 picture: cells of 1/16 pixel, every byte value a defined glyph.
    std::vector<signed char> widths(256);
    // The widths run from -128 to 127, so negative and zero widths pass through the layout as
    // well.
    for (int i = 0; i < 256; ++i) widths[i] = static_cast<signed char>(i - 128);
    writeFontWidths(widths);
    loadFont(1, 1);
    ASSERT_NE(font.texture, nullptr);
    EXPECT_EQ(font.cellWidth, 0.0625f);
    std::string every;
    // Starts at 1 because a zero byte would end the string. Of the 255 characters, the first 80
    // are drawn, hence 160 triangles below.
    for (int c = 1; c < 256; ++c) every.push_back(static_cast<char>(c));
    font.drawText(every.c_str(), 0.0f, 0.0f);
    ASSERT_NE(lastDraw(), nullptr);
    EXPECT_EQ(lastDraw()->args[2], 160u);
    // Character 200 (0xC8) in the proportional table: width 200 - 128 = 72.
    font.drawText("\xC8", 5.0f, 0.0f);
    // 5 + 72 = 77. Where char is signed, \xC8 is -56, so the table has to be indexed by the
    // unsigned value.
    EXPECT_FLOAT_EQ(vertices(6)[2].x, 77.0f);

    // Without a known size the picture cannot be loaded, and the font then holds neither texture
    // nor buffer. Drawing must notice this before it locks anything.
    font.release();
    host.reader.sizes.clear();
    font.load(device);
    EXPECT_EQ(font.texture, nullptr);
    EXPECT_EQ(font.vertexBuffer, nullptr);
    device->clearLog();
    font.drawText("HELLO", 0.0f, 0.0f);
    EXPECT_EQ(device->countOf(DeviceOp::DrawPrimitive), 0u);
    EXPECT_EQ(device->countOf(DeviceOp::LockVertexBuffer), 0u);
}

TEST_F(BitmapFontTest, DrawStringSetsTheTextStatesInOrderAndUnbindsAfter) {
    loadFont(256, 256);
    device->clearLog();
    font.drawString("OK", 3.0f, 4.0f);
    struct Expected {
        DeviceOp op;
        uint32_t a0, a1, a2;
    };
    // The whole log of one drawString call, in order. Zeros also fill the columns that an
    // operation has no argument for.
    const Expected expected[] = {
        {DeviceOp::SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_COLORARG2, D3DTA_TFACTOR},
        {DeviceOp::SetRenderState, D3DRS_ALPHABLENDENABLE, TRUE, 0},
        {DeviceOp::SetRenderState, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, 0},
        {DeviceOp::SetRenderState, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA, 0},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR},
        {DeviceOp::SetTextureStageState, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {DeviceOp::SetTexture, 0, 0, 0},
        {DeviceOp::SetStreamSource, 0, BitmapFont::VertexSize, 0},
        {DeviceOp::SetVertexShader, BitmapFont::VertexFormat, 0, 0},
        {DeviceOp::SetRenderState, D3DRS_TEXTUREFACTOR, 0xFFFFFFFF, 0},
        {DeviceOp::LockVertexBuffer, 0, 0, D3DLOCK_DISCARD},
        {DeviceOp::UnlockVertexBuffer, 0, 0, 0},
        {DeviceOp::DrawPrimitive, D3DPT_TRIANGLELIST, 0, 4},
        {DeviceOp::SetTexture, 0, 0, 0},
    };
    const auto& calls = device->calls();
    // Must stop the test on a mismatch, as the loop indexes the expected table by the length of
    // the log.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].op, expected[i].op) << "call " << i << " " << calls[i].name();
        EXPECT_EQ(calls[i].args[0], expected[i].a0) << "call " << i;
        if (calls[i].op == DeviceOp::UnlockVertexBuffer) continue;
        EXPECT_EQ(calls[i].args[1], expected[i].a1) << "call " << i;
        // A render state has only a name and a value, so its third column is not compared.
        if (calls[i].op != DeviceOp::SetRenderState) {
            EXPECT_EQ(calls[i].args[2], expected[i].a2) << "call " << i;
        }
    }
    // The arguments of calls 9 and 16 are identical. Only the recorded object tells binding the
    // font's texture from unbinding it.
    EXPECT_EQ(calls[9].object, font.texture);
    EXPECT_EQ(calls[10].object, font.vertexBuffer);
    EXPECT_EQ(calls[16].object, nullptr);
    EXPECT_EQ(device->texture(0), nullptr);
}

TEST(BitmapFontText, LowercaseCopyKeepsOtherBytesAndStopsAtSeventyNine) {
    struct Case {
        std::string in, out;
    };
    // The characters @ [ ` { are the direct neighbours of A, Z, a and z in ASCII, so a range check
    // that is off by one would change them.
    const Case cases[] = {
        {"NEW GAME", "new game"},
        {"Sound: [x] AZaz@[`{", "sound: [x] azaz@[`{"},
        {"", ""},
        {std::string(100, 'Q'), std::string(79, 'q')},
    };
    for (const Case& c : cases) {
        char out[BitmapFont::TextBufferSize];
        // Filling the buffer first exposes a copy that forgets its terminator: stray # characters
        // would follow the text.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(BitmapFont::lowercaseCopy(out, c.in.c_str()), out);
        EXPECT_EQ(std::string(out), c.out);
    }
    char out[BitmapFont::TextBufferSize];
    EXPECT_STREQ(BitmapFont::lowercaseCopy(out, nullptr), "");
}

}  // namespace
}  // namespace zarnith
