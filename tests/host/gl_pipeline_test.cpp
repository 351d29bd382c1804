// Pixel tests of the fixed-function emulation: tiny scenes with known states, read back and
// compared with the published formulas of the fixed-function pipeline.
#include "host/gl_scene_fixture.h"

#include <cmath>

namespace zarnith {
namespace {

using test::argb;
using test::byteOf;
using test::Rgba;

// Adds nothing to the shared scene fixture except a suite name. The device, the drawing helpers
// and the pixel readers used below are inherited.
class GlPipelineTest : public test::GlSceneTest {};

// Allowed difference per channel in steps of 1/255. It covers the rounding of inputs to bytes and
// of results in the frame; tests where no arithmetic mixes colours pass 0 instead.
constexpr int Tolerance = 2;

// --- Texture stages

struct StageCase {
    const char* name;
    // The arguments are passed even where the operation ignores them, as with SELECTARG1, so that
    // a wrongly chosen argument gives a different colour.
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    Rgba expected;
};

TEST_F(GlPipelineTest, EachColourAndAlphaOperationCombinesItsArguments) {
    // texture (0.8, 0.4, 0.2, 0.5), diffuse (0.5, 0.25, 1.0, 0.75), factor (0.25, 0.5, 0.75, 1.0)
    const D3DCOLOR texel = argb(128, 204, 102, 51);
    // argb takes alpha first, whereas the expected Rgba values list it last. The channels differ
    // from one another, so a swapped pair cannot pass unnoticed.
    const D3DCOLOR diffuse = argb(191, 128, 64, 255);
    const D3DCOLOR factor = argb(255, 64, 128, 191);
    // Expected values are bytes. Modulating texture and diffuse gives red 204 * 128 / 255 = 102
    // and alpha 128 * 191 / 255 = 96. Adding them gives green 102 + 64 = 166, while red 204 + 128
    // = 332 is held at 255.
    const StageCase cases[] = {
        {"modulate texture diffuse", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, {102, 26, 51, 96}},
        {"select texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, {204, 102, 51, 128}},
        {"select diffuse as argument 2", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2,
         D3DTA_TEXTURE, D3DTA_DIFFUSE, {128, 64, 255, 191}},
        {"add saturates", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         {255, 166, 255, 255}},
        {"modulate texture factor", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE, D3DTA_TEXTURE,
         D3DTA_TFACTOR, {51, 51, 38, 128}},
        {"select factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TFACTOR,
         D3DTA_TEXTURE, {64, 128, 191, 255}},
        {"current on stage 0 is diffuse", D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG1,
         D3DTA_CURRENT, D3DTA_TEXTURE, {128, 64, 255, 191}},
        {"colour and alpha apart", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TFACTOR,
         D3DTA_DIFFUSE, {204, 102, 51, 255}},
        {"alpha off keeps diffuse alpha", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE,
         D3DTA_TEXTURE, D3DTA_DIFFUSE, {204, 102, 51, 191}},
    };
    IDirect3DTexture8* texture = solidTexture(texel);
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All six states are set for each case, so nothing is carried over from the one before.
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2);
        // Starting from black keeps the previous case's colour from being taken for this one's
        // result.
        clear(0);
        ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, diffuse), S_OK);
        const Rgba have = centre();
        EXPECT_TRUE(test::near(have, c.expected, Tolerance)) << have << " expected " << c.expected;
    }
    texture->Release();
}

TEST_F(GlPipelineTest, StageWithoutTextureReadsOpaqueWhiteAndDisabledStageZeroShowsDiffuse) {
    const D3DCOLOR diffuse = argb(128, 100, 150, 200);
    device->SetTexture(0, nullptr);
    clear(0);
    // White in place of the missing texture leaves a multiplied colour as it was: 100 * 255 / 255
    // = 100.
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, diffuse), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{100, 150, 200, 128}, Tolerance)) << centre();

    // Selecting the texture argument by itself takes the diffuse colour out of the result, so the
    // white that stands in for the texture becomes visible, alpha included.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    clear(0);
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, diffuse), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{255, 255, 255, 255}, Tolerance)) << centre();

    // The texture's colour is far from the diffuse one, so it would be seen if the disabled stage
    // still sampled it.
    IDirect3DTexture8* texture = solidTexture(argb(255, 10, 20, 30));
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    clear(0);
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, diffuse), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{100, 150, 200, 128}, Tolerance)) << centre();
    texture->Release();
}

TEST_F(GlPipelineTest, SecondStageAddsItsTextureToTheFirstStagesResult) {
    // The cockpit's lights: stage 1 = texture + current, alpha passing through.
    IDirect3DTexture8* base = solidTexture(argb(255, 100, 50, 20));
    // Green 250 is chosen to overflow when added to the first stage's result, which checks that
    // the sum is held at 255.
    IDirect3DTexture8* lights = solidTexture(argb(255, 60, 250, 10));
    device->SetTexture(0, base);
    device->SetTexture(1, lights);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // Disabling just the alpha operation hands the first stage's alpha on unchanged while the
    // colour operation of the same stage still runs.
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Half green makes the first stage's multiply visible: 50 * 128 / 255 = 25. The second stage
    // then adds 60, 250 and 10 to 100, 25 and 20, giving 160, 255 and 30.
    const D3DCOLOR diffuse = argb(255, 255, 128, 255);
    clear(0);
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, diffuse), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{160, 255, 30, 255}, Tolerance)) << centre();

    // The second texture stays bound, so this shows that the disabled colour operation, and not a
    // missing texture, ends the chain of stages. The first stage's 100, 25, 20 remains.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    clear(0);
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, diffuse), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{100, 25, 20, 255}, Tolerance)) << centre();
    // Both stages are unbound before the textures are released, so the device does not go on
    // referring to them.
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    base->Release();
    lights->Release();
}

TEST_F(GlPipelineTest, TextureFactorDarkensATextureLikeTheMessageFade) {
    IDirect3DTexture8* texture = solidTexture(argb(255, 200, 100, 240));
    device->SetTexture(0, texture);
    // The second argument is switched from its earlier source to the factor, so the result is the
    // texture times one grey for the whole picture. The quad's white vertices have no part in the
    // colour.
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    // The alpha byte of each factor is zero while the expected alpha is 255, so the fade must act
    // on colour alone.
    const DWORD greys[] = {0x00000000u, 0x00404040u, 0x00808080u, 0x00FEFEFEu};
    for (DWORD grey : greys) {
        SCOPED_TRACE(grey);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, grey);
        clear(0);
        ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, 0xFFFFFFFFu), S_OK);
        const float g = static_cast<float>(grey & 0xFF) / 255.0f;
        // For grey 0x40 the scale is 64 / 255, about 0.251, so the texture's 200, 100 and 240
        // become 50, 25 and 60.
        const Rgba want{byteOf(200.0f / 255.0f * g), byteOf(100.0f / 255.0f * g), byteOf(240.0f / 255.0f * g), 255};
        EXPECT_TRUE(test::near(centre(), want, Tolerance)) << centre() << " expected " << want;
    }
    texture->Release();
}

// --- Texture formats

struct FormatCase {
    D3DFORMAT format;
    // Given in 32-bit form whatever the format under test; makeTexture receives it for each texel
    // together with that format.
    D3DCOLOR texel;
    Rgba expected;
};

TEST_F(GlPipelineTest, EveryTextureFormatReadsItsChannels) {
    // Values are picked to survive the narrow formats: blue 132 becomes 16 of 31, which reads back
    // as 132, and 0x88 becomes 8 of 15, which reads back as 136. X formats read as opaque despite
    // a texel alpha of 0, L8 spreads its value over all three colours, and A8 reads as white with
    // its own alpha. The comparison allows 9, just over one 5-bit step of about 8.2.
    const FormatCase cases[] = {
        {D3DFMT_A8R8G8B8, argb(77, 10, 200, 30), {10, 200, 30, 77}},
        {D3DFMT_X8R8G8B8, argb(0, 10, 200, 30), {10, 200, 30, 255}},
        {D3DFMT_R5G6B5, argb(255, 255, 0, 132), {255, 0, 132, 255}},
        {D3DFMT_X1R5G5B5, argb(0, 0, 255, 66), {0, 255, 66, 255}},
        {D3DFMT_A1R5G5B5, argb(0, 255, 255, 255), {255, 255, 255, 0}},
        {D3DFMT_A4R4G4B4, argb(0x88, 0xFF, 0x33, 0x00), {255, 51, 0, 136}},
        {D3DFMT_L8, argb(0, 90, 0, 0), {90, 90, 90, 255}},
        {D3DFMT_A8, argb(60, 0, 0, 0), {255, 255, 255, 60}},
    };
    // Colour and alpha both come straight from the texture, so vertex colour and blending of
    // arguments cannot hide a wrong channel.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        IDirect3DTexture8* texture = makeTexture(4, 4, c.format, [&c](UINT, UINT) { return c.texel; });
        ASSERT_NE(texture, nullptr);
        device->SetTexture(0, texture);
        clear(0);
        ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, 0xFFFFFFFFu), S_OK);
        // 5- and 4-bit channels are compared after their own rounding.
        EXPECT_TRUE(test::near(centre(), c.expected, 9)) << centre() << " expected " << c.expected;
        // Unbinds before the release, since the next case creates a new texture.
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

struct BlockCase {
    D3DFORMAT format;
    // One block describes 4 x 4 texels and so fills the whole texture: 8 bytes for DXT1, 16 for
    // DXT3 and DXT5 with alpha in the first half. Colour indices take two bits each from the low
    // end, so 0x04 gives texel 1 index 1 and 0x0C gives it index 3. DXT3 alpha 0xC3 gives 3 * 17 =
    // 51, then 12 * 17 = 204.
    std::vector<BYTE> block;
    Rgba first;   // texel (0, 0)
    Rgba second;  // texel (1, 0)
};

TEST_F(GlPipelineTest, CompressedBlocksDecodeWithTheirModes) {
    // Colour 0 = pure red 0xF800, colour 1 = pure blue 0x001F; texel 0 index 0, texel 1 index 1
    // (in three-colour mode index 3 is transparent black).
    const BlockCase cases[] = {
        {D3DFMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0x04, 0, 0, 0}, {255, 0, 0, 255}, {0, 0, 255, 255}},
        // colour 0 < colour 1: three-colour mode; texel 1 index 3 is transparent black.
        {D3DFMT_DXT1, {0x1F, 0x00, 0x00, 0xF8, 0x0C, 0, 0, 0}, {0, 0, 255, 255}, {0, 0, 0, 0}},
        // DXT3: explicit 4-bit alpha 0x3 and 0xC.
        {D3DFMT_DXT3, {0xC3, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0x04, 0, 0, 0}, {255, 0, 0, 51},
         {0, 0, 255, 204}},
        // DXT5: alpha 200 and 100, texel 0 index 0, texel 1 index 1.
        {D3DFMT_DXT5, {200, 100, 0x08, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0x04, 0, 0, 0}, {255, 0, 0, 200},
         {0, 0, 255, 100}},
    };
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.format);
        IDirect3DTexture8* texture = nullptr;
        // A single level of 4 x 4 texels is the smallest texture that holds one complete block.
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &texture), S_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        // The data is one row of blocks, so it can be copied in one go without looking at the
        // pitch.
        std::memcpy(locked.pBits, c.block.data(), c.block.size());
        ASSERT_EQ(texture->UnlockRect(0), S_OK);
        device->SetTexture(0, texture);
        clear(0);
        // Texel i of the first row covers pixels 8i .. 8i+7 of a 32-pixel quad.
        ASSERT_EQ(drawScreenQuad(0, 0, 32, 32, 0xFFFFFFFFu), S_OK);
        // Columns 3 and 11 fall inside the first and second texel, well away from the border at
        // column 8.
        EXPECT_TRUE(test::near(pixel(3, 3), c.first, Tolerance)) << pixel(3, 3) << " expected " << c.first;
        EXPECT_TRUE(test::near(pixel(11, 3), c.second, Tolerance)) << pixel(11, 3) << " expected " << c.second;
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

// --- Pre-transformed vertices

TEST_F(GlPipelineTest, ScreenQuadsCoverWholePixelsAndMapTexelsOneToOne) {
    // An 8 x 8 texture whose texel (x, y) has red 30x and green 30y, on an 8 x 8 quad at (10, 5).
    IDirect3DTexture8* texture = makeTexture(8, 8, D3DFMT_X8R8G8B8, [](UINT x, UINT y) {
        // The largest value is 30 * 7 = 210, which fits a byte. Steps of 30 make a shift by a
        // single texel obvious in either direction.
        return argb(255, static_cast<int>(30 * x), static_cast<int>(30 * y), 77);
    });
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // White occurs nowhere in the texture, so background and quad can be told apart.
    clear(argb(255, 255, 255, 255));
    ASSERT_EQ(drawScreenQuad(10, 5, 18, 13, 0xFFFFFFFFu), S_OK);
    const std::vector<BYTE> rgba = readRgba();
    // The loops take in two pixels beyond the quad on each side, so a quad that is one pixel too
    // large or shifted fails as surely as one that is too small.
    for (int y = 3; y < 15; ++y) {
        for (int x = 8; x < 20; ++x) {
            const BYTE* p = &rgba[(static_cast<size_t>(y) * Width + static_cast<size_t>(x)) * 4];
            const bool inside = x >= 10 && x < 18 && y >= 5 && y < 13;
            const Rgba have{p[0], p[1], p[2], p[3]};
            // No tolerance is allowed: each pixel must show exactly its own texel, with no mixing
            // between neighbours.
            const Rgba want = inside ? Rgba{30 * (x - 10), 30 * (y - 5), 77, 255} : Rgba{255, 255, 255, 255};
            EXPECT_TRUE(test::near(have, want, 0)) << "pixel " << x << ", " << y << ": " << have << " expected " << want;
        }
    }
    // A pixel's centre sits at whole coordinates, so with linear filtering pixel (10 + i, 5 + j)
    // samples the corner between texels i - 1 and i (wrapping): an even mix of four.
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    // Both filters are set so that the result does not depend on whether this one-to-one drawing
    // counts as magnifying or minifying.
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    clear(argb(255, 255, 255, 255));
    ASSERT_EQ(drawScreenQuad(10, 5, 18, 13, 0xFFFFFFFFu), S_OK);
    const std::vector<BYTE> mixed = readRgba();
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            const BYTE* p = &mixed[(static_cast<size_t>(5 + j) * Width + static_cast<size_t>(10 + i)) * 4];
            // Adding 7 and taking the remainder is i - 1 with wrapping and avoids a negative
            // number: i = 0 gives 7.
            const int left = (i + 7) % 8, up = (j + 7) % 8;
            // Red varies along x alone and green along y alone, so the mix of four texels comes
            // down to a mean of two. Column 0 gives (210 + 0 + 1) / 2 = 105 and column 1 gives (0
            // + 30 + 1) / 2 = 15; the 1 rounds halves up.
            const Rgba want{(30 * left + 30 * i + 1) / 2, (30 * up + 30 * j + 1) / 2, 77, 255};
            const Rgba have{p[0], p[1], p[2], p[3]};
            EXPECT_TRUE(test::near(have, want, 2)) << "pixel " << 10 + i << ", " << 5 + j << ": " << have
                                                   << " expected " << want;
        }
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

// --- Addressing and texture transforms

struct AddressCase {
    DWORD mode;
    int columns[4];  // texel column seen in each quarter of a quad with u from 0 to 2
};

TEST_F(GlPipelineTest, AddressModesRepeatMirrorOrClampCoordinates) {
    // Two texels: red, then green.
    IDirect3DTexture8* texture =
        makeTexture(2, 1, D3DFMT_X8R8G8B8, [](UINT x, UINT) { return x == 0 ? argb(255, 255, 0, 0) : argb(255, 0, 255, 0); });
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The quarters are sampled at u = 0.25, 0.75, 1.25 and 1.75. Mirroring turns the last two into
    // 0.75 and 0.25, hence green then red, while clamping keeps both on the last texel.
    const AddressCase cases[] = {
        {D3DTADDRESS_WRAP, {0, 1, 0, 1}},
        {D3DTADDRESS_MIRROR, {0, 1, 1, 0}},
        {D3DTADDRESS_CLAMP, {0, 1, 1, 1}},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.mode);
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
        clear(0);
        // With u running to 2 over 64 pixels, each of the two texels is 16 pixels wide and the
        // image appears twice.
        ASSERT_EQ(drawScreenQuad(0, 0, 64, 8, 0xFFFFFFFFu, 0.0f, 0.0f, 2.0f, 1.0f), S_OK);
        for (int quarter = 0; quarter < 4; ++quarter) {
            // Samples the middle of each quarter, as far as possible from the borders between
            // texels.
            const Rgba have = pixel(quarter * 16 + 8, 4);
            const Rgba want = c.columns[quarter] == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
            EXPECT_TRUE(test::near(have, want, 0)) << "quarter " << quarter << ": " << have;
        }
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GlPipelineTest, TwoComponentTransformCutsTheImageLikeTheHealthBar) {
    // Four rows of colour; the bar's matrix maps v to a v - a.
    const D3DCOLOR rows[4] = {argb(255, 255, 0, 0), argb(255, 0, 255, 0), argb(255, 0, 0, 255), argb(255, 255, 255, 0)};
    IDirect3DTexture8* texture = makeTexture(1, 4, D3DFMT_X8R8G8B8, [&rows](UINT, UINT y) { return rows[y]; });
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The count of two makes the matrix apply to u and v; the matrix set below has no effect
    // without it.
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    Mat44 cut;
    D3DXMatrixIdentity(&cut);
    const float a = 0.5f;
    cut.m[1][1] = a;
    // The shift goes in the third row, because a two-component coordinate is extended with 1 in
    // third place. With a = 0.5, v = 0 gives -0.5 and v = 1 gives 0.
    cut.m[2][1] = -a;
    device->SetTransform(D3DTS_TEXTURE0, &cut);
    clear(0);
    ASSERT_EQ(drawScreenQuad(0, 0, 8, 32, 0xFFFFFFFFu), S_OK);
    // v' runs from -0.5 to 0, i.e. rows 2 and 3 of the wrapped image over the whole bar.
    EXPECT_TRUE(test::near(pixel(4, 4), Rgba{0, 0, 255, 255}, 0)) << pixel(4, 4);
    // Row 27 of 32 has v of about 0.84, which the matrix turns into -0.08. Wrapped, that is 0.92,
    // in the last row of colour.
    EXPECT_TRUE(test::near(pixel(4, 27), Rgba{255, 255, 0, 255}, 0)) << pixel(4, 27);

    // Without the transform flag the matrix is not applied: all four rows show.
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    clear(0);
    ASSERT_EQ(drawScreenQuad(0, 0, 8, 32, 0xFFFFFFFFu), S_OK);
    // The matrix is still set at this point. Row 4 has v = 0.125, which now falls in the first row
    // of colour, where the cut image showed the third.
    EXPECT_TRUE(test::near(pixel(4, 4), Rgba{255, 0, 0, 255}, 0)) << pixel(4, 4);
    EXPECT_TRUE(test::near(pixel(4, 27), Rgba{255, 255, 0, 255}, 0)) << pixel(4, 27);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// --- Blending

struct BlendCase {
    const char* name;
    // Direct3D blend factors for the colour being drawn and for the colour already in the frame.
    DWORD source, dest;
};

// Works out a blend factor for one channel, with colours as 0 to 1 and alpha at index 3. The
// colour factors use the channel itself, and the alpha factors give the same weight to all three.
float blendWeight(DWORD factor, const float* src, const float* dst, int channel) {
    switch (factor) {
        case D3DBLEND_ZERO:
            return 0.0f;
        case D3DBLEND_ONE:
            return 1.0f;
        case D3DBLEND_SRCCOLOR:
            return src[channel];
        case D3DBLEND_INVSRCCOLOR:
            return 1.0f - src[channel];
        case D3DBLEND_SRCALPHA:
            return src[3];
        case D3DBLEND_INVSRCALPHA:
            return 1.0f - src[3];
        // No real weight lies below zero, so a preset with a factor missing from this switch gives
        // a wrong expected colour instead of passing by chance.
        default:
            (void)dst;
            return -1.0f;
    }
}

TEST_F(GlPipelineTest, EachBlendPresetMixesWithTheFrame) {
    const BlendCase cases[] = {
        {"overlay", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {"glow", D3DBLEND_SRCCOLOR, D3DBLEND_ONE},
        {"additive", D3DBLEND_SRCALPHA, D3DBLEND_ONE},        {"shade", D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
        {"cockpit glow", D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR}, {"opaque", D3DBLEND_ONE, D3DBLEND_ZERO},
    };
    // In red, green, blue, alpha order. For the overlay preset the weight is 96 / 255 = 0.376, so
    // red becomes 200 * 0.376 + 60 * 0.624, about 113.
    const int srcBytes[4] = {200, 100, 40, 96};
    const int dstBytes[4] = {60, 120, 180, 255};
    float src[4], dst[4];
    for (int i = 0; i < 4; ++i) {
        src[i] = static_cast<float>(srcBytes[i]) / 255.0f;
        dst[i] = static_cast<float>(dstBytes[i]) / 255.0f;
    }
    // Without a texture the quad's vertex colour is what gets blended, so the source is known
    // exactly.
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetRenderState(D3DRS_SRCBLEND, c.source);
        device->SetRenderState(D3DRS_DESTBLEND, c.dest);
        // Each preset starts from a freshly cleared frame, because blending over the previous
        // result would change the destination colour.
        clear(argb(dstBytes[3], dstBytes[0], dstBytes[1], dstBytes[2]));
        ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, argb(srcBytes[3], srcBytes[0], srcBytes[1], srcBytes[2])), S_OK);
        int want[3];
        for (int ch = 0; ch < 3; ++ch)
            want[ch] = byteOf(src[ch] * blendWeight(c.source, src, dst, ch) + dst[ch] * blendWeight(c.dest, src, dst, ch));
        const Rgba have = centre();
        // Alpha is set to zero on both sides since the expected values are worked out for colour
        // alone.
        EXPECT_TRUE(test::near(Rgba{have.r, have.g, have.b, 0}, Rgba{want[0], want[1], want[2], 0}, Tolerance))
            << have << " expected " << want[0] << ", " << want[1] << ", " << want[2];
    }
}

// --- Depth

TEST_F(GlPipelineTest, DepthTestWritesAndAlwaysFunction) {
    device->SetTexture(0, nullptr);
    clear(0);
    // Near red at z 0.3, then far green at z 0.6: hidden under LESSEQUAL.
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, argb(255, 255, 0, 0), 0, 0, 1, 1, 0.3f), S_OK);
    // The call still succeeds although no pixel passes the depth test; a hidden face is not an
    // error.
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, argb(255, 0, 255, 0), 0, 0, 1, 1, 0.6f), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{255, 0, 0, 255}, 0)) << centre();
    // The same far quad is drawn again with the comparison switched off in effect, so it covers
    // the nearer red one.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, argb(255, 0, 255, 0), 0, 0, 1, 1, 0.6f), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{0, 255, 0, 255}, 0)) << centre();
    // Without depth writes, a later near face does not stop a farther one.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    clear(0);
    // Red is still drawn but leaves no trace of its 0.3 in the depth buffer. Had it been stored,
    // blue at 0.6 would fail the test below.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, argb(255, 255, 0, 0), 0, 0, 1, 1, 0.3f), S_OK);
    // Depth writes are back on before blue is drawn, so the earlier red pass is the sole one made
    // without them.
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, argb(255, 0, 0, 255), 0, 0, 1, 1, 0.6f), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{0, 0, 255, 255}, 0)) << centre();
}

struct BiasCase {
    const char* name;
    float tilt;  // depth change of the quad from left to right edge, in world units
};

TEST_F(GlPipelineTest, DepthBiasLiftsCoplanarDecals) {
    setCamera();
    device->SetTexture(0, nullptr);
    // Under LESS a second face at the same depth loses, so just the bias can bring a decal to the
    // front.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    // A slanted face has a different depth in each column, so it shows whether the bias is large
    // enough across a range of depths as well as at a constant one.
    const BiasCase cases[] = {{"facing", 0.0f}, {"slanted", 6.0f}};
    for (const BiasCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Draws the same quad in a chosen colour, so successive calls have identical depths. With
        // a tilt of 6 its left edge lies at depth 2 and its right edge at 14.
        auto draw = [&](D3DCOLOR colour) {
            device->SetRenderState(D3DRS_TEXTUREFACTOR, colour);
            // Wider than the view, so that it covers every column sampled.
            return drawSceneQuad({-12, 9, 8 - c.tilt}, {12, 9, 8 + c.tilt}, {12, -9, 8 + c.tilt},
                                 {-12, -9, 8 - c.tilt}, {0, 0, -1});
        };
        // The scene quad takes its colour from the texture factor, which the lambda sets before
        // each draw.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        clear(0);
        device->SetRenderState(D3DRS_ZBIAS, 0);
        ASSERT_EQ(draw(argb(255, 255, 0, 0)), S_OK);
        ASSERT_EQ(draw(argb(255, 0, 255, 0)), S_OK);
        // Equal depths fail LESS: the second face stays hidden.
        int hidden = 0, shown = 0;
        // Counts the columns that are still red: x runs from 8 to 52 in steps of 4, which makes
        // 12. This has to happen before the biased quad covers them.
        for (int x = 8; x < 56; x += 4) hidden += pixel(x, 24).r == 255 ? 1 : 0;
        // 16 is the largest bias Direct3D 8 defines, and larger values bring a face closer to the
        // viewer.
        device->SetRenderState(D3DRS_ZBIAS, 16);
        ASSERT_EQ(draw(argb(255, 0, 0, 255)), S_OK);
        for (int x = 8; x < 56; x += 4) shown += pixel(x, 24).b == 255 ? 1 : 0;
        // All 12 columns must agree in both counts, so coplanar faces that flicker in part of the
        // picture fail the test.
        EXPECT_EQ(hidden, 12);
        EXPECT_EQ(shown, 12);
        device->SetRenderState(D3DRS_ZBIAS, 0);
    }
}

// --- Culling

TEST_F(GlPipelineTest, CounterClockwiseFacesAreCulledByDefault) {
    // Set outright, so the result does not depend on what the fixture or an earlier draw left
    // behind.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetTexture(0, nullptr);
    clear(0);
    ASSERT_EQ(drawScreenQuad(0, 0, Width, Height, argb(255, 255, 0, 0)), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{255, 0, 0, 255}, 0)) << "clockwise drawn: " << centre();
    // The same quad mirrored left to right turns counter-clockwise.
    clear(0);
    // Swapping the left and right edges reverses the order of the corners while covering the same
    // pixels, so winding is the one thing that changes.
    ASSERT_EQ(drawScreenQuad(Width, 0, 0, Height, argb(255, 255, 0, 0)), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{0, 0, 0, 0}, 0)) << "counter-clockwise culled: " << centre();
    // Culling the other direction makes the mirrored quad appear, which shows that it was culled
    // before and not drawn wrongly.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    ASSERT_EQ(drawScreenQuad(Width, 0, 0, Height, argb(255, 255, 0, 0)), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{255, 0, 0, 255}, 0)) << centre();
}


// --- Lighting

struct LightCase {
    const char* name;
    D3DLIGHTTYPE type;
    float rho;    // cosine between the light's axis and the square's corners seen from the light
    // Compared with the distance to the corners, which is the square's depth divided by rho: about
    // 10.5 for a depth of 10 and rho of 0.95.
    float range;
    bool specular;
};

// The fixed-function lighting of one vertex at P (camera space) with normal N, lit by one
// light at the origin pointing along +z: emissive + Ma (Ga + f La) + Md f Ld (N.L), and the
// specular Ms f Ls (N.H)^p added after the stages when enabled.
Rgba referenceLighting(const LightCase& c, Vec3 P, Vec3 N, const D3DLIGHT8& light, const D3DMATERIAL8& m,
                       const float* global) {
    // Points from the vertex towards the light, the reverse of the direction in which the light
    // shines.
    Vec3 L;
    // Combines distance attenuation and the spot cone. It stays 1 for a directional light and may
    // exceed 1, since just the final sums are clamped.
    float f = 1.0f;
    float dist = D3DXVec3Length(&P);
    if (c.type == D3DLIGHT_DIRECTIONAL) {
        L = Vec3{0.0f, 0.0f, -1.0f};
    } else {
        L = Vec3{-P.x / dist, -P.y / dist, -P.z / dist};
        // At a distance of 12.5, with the factors 0.5 and 0.02 used below, this is 1 / (0.5 +
        // 0.25) = 1.33.
        f = 1.0f / (light.Attenuation0 + light.Attenuation1 * dist + light.Attenuation2 * dist * dist);
        if (dist > light.Range) f = 0.0f;
        if (c.type == D3DLIGHT_SPOT && dist <= light.Range) {
            // The light's axis is +z, so the cosine of the angle off the axis is simply the depth
            // over the distance.
            const float rho = P.z / dist;
            // Theta and Phi are full cone angles, hence the halves. With 1 and 2 radians the
            // cosines are 0.878 and 0.540, so a rho of 0.7 lies between the cones: ((0.7 - 0.540)
            // / 0.338) squared is about 0.22 with a falloff of 2.
            const float cosTheta = std::cos(light.Theta / 2.0f), cosPhi = std::cos(light.Phi / 2.0f);
            if (rho <= cosPhi)
                f = 0.0f;
            else if (rho <= cosTheta)
                f *= std::pow((rho - cosPhi) / (cosTheta - cosPhi), light.Falloff);
        }
    }
    // A light beyond its range adds nothing at all, so its ambient and specular parts are dropped
    // along with the diffuse one.
    const bool inRange = c.type == D3DLIGHT_DIRECTIONAL || dist <= light.Range;
    const float ndl = std::max(0.0f, D3DXVec3Dot(&N, &L));
    float spec = 0.0f;
    // A face turned away from the light gets no highlight, even where the half vector would still
    // give a positive value.
    if (c.specular && ndl > 0.0f && inRange) {
        // The eye is at the origin of camera space, so this direction varies from corner to
        // corner. For spot and point lights at the origin it equals L.
        Vec3 toEye{-P.x / dist, -P.y / dist, -P.z / dist};
        Vec3 h = toEye + L;
        D3DXVec3Normalize(&h, &h);
        spec = std::pow(std::max(0.0f, D3DXVec3Dot(&N, &h)), m.Power) * f;
    }
    auto channel = [&](float ma, float md, float ms, float ga, float la, float ld, float ls) {
        float lit = ma * (ga + (inRange ? la * f : 0.0f)) + md * ld * ndl * f;
        // The diffuse sum is clamped before the highlight is added, as the highlight joins after
        // the texture stages. Clamping once at the end would give darker or brighter results for
        // saturated colours.
        lit = std::min(std::max(lit, 0.0f), 1.0f);
        const float added = std::min(std::max(ms * ls * spec, 0.0f), 1.0f);
        return byteOf(lit + added);
    };
    // Alpha comes from the material's diffuse alone; lights do not alter it. A value of 0.5
    // becomes 128.
    return Rgba{channel(m.Ambient.r, m.Diffuse.r, m.Specular.r, global[0], light.Ambient.r, light.Diffuse.r,
                        light.Specular.r),
                channel(m.Ambient.g, m.Diffuse.g, m.Specular.g, global[1], light.Ambient.g, light.Diffuse.g,
                        light.Specular.g),
                channel(m.Ambient.b, m.Diffuse.b, m.Specular.b, global[2], light.Ambient.b, light.Diffuse.b,
                        light.Specular.b),
                byteOf(m.Diffuse.a)};
}

TEST_F(GlPipelineTest, DirectionalSpotAndPointLightsFollowTheLightingEquation) {
    // The spot cones below put 0.95 in the inner cone, 0.7 in the penumbra and 0.4 outside. The
    // range of 5 is shorter than the distance of about 10.5, so that spot leaves just the global
    // ambient.
    const LightCase cases[] = {
        {"directional", D3DLIGHT_DIRECTIONAL, 0.9f, 1000.0f, false},
        {"directional with specular", D3DLIGHT_DIRECTIONAL, 0.9f, 1000.0f, true},
        {"spot inside the cone", D3DLIGHT_SPOT, 0.95f, 1000.0f, false},
        {"spot in the penumbra", D3DLIGHT_SPOT, 0.7f, 1000.0f, false},
        {"spot outside", D3DLIGHT_SPOT, 0.4f, 1000.0f, false},
        {"spot beyond range", D3DLIGHT_SPOT, 0.95f, 5.0f, false},
        {"point with specular", D3DLIGHT_POINT, 0.8f, 1000.0f, true},
    };
    setCamera(1.2f);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x00202020u);
    // The same grey as the render state above: 0x20 is 32.
    const float global[3] = {32.0f / 255.0f, 32.0f / 255.0f, 32.0f / 255.0f};
    D3DMATERIAL8 material;
    material.Diffuse = D3DCOLORVALUE{0.8f, 0.6f, 0.4f, 0.5f};
    material.Ambient = D3DCOLORVALUE{1.0f, 0.5f, 0.25f, 1.0f};
    material.Specular = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1.0f};
    material.Power = 8.0f;
    device->SetMaterial(&material);
    // For a rho of 0.8 the corner offset works out as 10 * 0.75 / 1.414 = 5.3, and the distance to
    // each corner as 10 / 0.8 = 12.5.
    const float depth = 10.0f;
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        D3DLIGHT8 light;
        light.Type = c.type;
        light.Diffuse = D3DCOLORVALUE{0.9f, 0.8f, 1.0f, 1.0f};
        light.Specular = D3DCOLORVALUE{0.6f, 0.6f, 0.6f, 1.0f};
        light.Ambient = D3DCOLORVALUE{0.1f, 0.2f, 0.3f, 1.0f};
        light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
        light.Range = c.range;
        // A falloff other than 1 makes the penumbra curved, so a shader that ignores the exponent
        // is caught.
        light.Falloff = 2.0f;
        light.Attenuation0 = 0.5f;
        light.Attenuation1 = 0.02f;
        light.Theta = 1.0f;
        light.Phi = 2.0f;
        ASSERT_EQ(device->SetLight(0, &light), S_OK);
        ASSERT_EQ(device->LightEnable(0, TRUE), S_OK);
        // Set in both directions, because the state would otherwise remain from the case before.
        device->SetRenderState(D3DRS_SPECULARENABLE, c.specular ? TRUE : FALSE);
        // All four corners sit at the same angle and distance from the light, so the
        // interpolated centre shows exactly their colour.
        const float s = depth * std::tan(std::acos(c.rho)) / std::sqrt(2.0f);
        clear(0);
        ASSERT_EQ(drawFacingSquare(s, depth), S_OK);
        // One corner is enough for the reference, since the other three differ from it just in the
        // signs of x and y. The normal points back at the eye and the light.
        const Rgba want = referenceLighting(c, Vec3{s, s, depth}, Vec3{0.0f, 0.0f, -1.0f}, light, material, global);
        EXPECT_TRUE(test::near(centre(), want, Tolerance)) << centre() << " expected " << want;
    }
}

// The program holds code for the enabled lights only, packed in slot order: a light lights
// the same from any slot, and two lights add up whichever slots they are in.
TEST_F(GlPipelineTest, LightsAddUpWhateverSlotsTheyAreEnabledIn) {
    setCamera(1.2f);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x00101010u);
    const float global[3] = {16.0f / 255.0f, 16.0f / 255.0f, 16.0f / 255.0f};
    // Global ambient belongs in the sum once. It is counted with the spot, so the directional
    // light's share is worked out without it.
    const float none[3] = {0.0f, 0.0f, 0.0f};
    D3DMATERIAL8 material;
    material.Diffuse = D3DCOLORVALUE{0.5f, 0.4f, 0.3f, 1.0f};
    material.Ambient = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1.0f};
    device->SetMaterial(&material);
    // Starting from the default light gives known values to the fields not set here, such as the
    // specular colour.
    D3DLIGHT8 spot = DeviceStateBlock::defaultLight();
    spot.Type = D3DLIGHT_SPOT;
    spot.Diffuse = D3DCOLORVALUE{0.5f, 0.4f, 0.6f, 1.0f};
    spot.Ambient = D3DCOLORVALUE{0.1f, 0.2f, 0.1f, 1.0f};
    spot.Range = 1000.0f;
    spot.Falloff = 1.0f;
    // The default is not relied on here: with all three attenuation factors at zero the formula
    // would divide by zero.
    spot.Attenuation0 = 1.0f;
    spot.Theta = 1.0f;
    spot.Phi = 2.0f;
    D3DLIGHT8 directional = DeviceStateBlock::defaultLight();
    directional.Diffuse = D3DCOLORVALUE{0.3f, 0.4f, 0.2f, 1.0f};
    directional.Ambient = D3DCOLORVALUE{0.1f, 0.0f, 0.2f, 1.0f};
    const LightCase spotCase{"spot", D3DLIGHT_SPOT, 0.95f, 1000.0f, false};
    const LightCase directionalCase{"directional", D3DLIGHT_DIRECTIONAL, 0.95f, 1000.0f, false};
    const float depth = 10.0f;
    const float s = depth * std::tan(std::acos(spotCase.rho)) / std::sqrt(2.0f);
    const Vec3 corner{s, s, depth}, normal{0.0f, 0.0f, -1.0f};
    // Adding two separately clamped results equals the lit sum just as long as no channel
    // saturates, so the colours are kept low. The directional light adds 0.5 * 0.1 + 0.5 * 0.3 =
    // 0.2 to red, or 51. Raising the colours here could break the expected values.
    const Rgba spotAlone = referenceLighting(spotCase, corner, normal, spot, material, global);
    const Rgba directionalAdded = referenceLighting(directionalCase, corner, normal, directional, material, none);
    // Alpha is the material's own and is not added up, so it is written as 255.
    const Rgba both{spotAlone.r + directionalAdded.r, spotAlone.g + directionalAdded.g,
                    spotAlone.b + directionalAdded.b, 255};

    struct SlotCase {
        const char* name;
        int spotSlot, directionalSlot;  // -1: off
        Rgba want;
    };
    // The cases cover gaps before and between enabled slots and both orders of the two types, so a
    // light read from the wrong slot or treated as the other type changes the colour.
    const SlotCase cases[] = {
        {"spot in the first slot", 0, -1, spotAlone}, {"spot in the sixth slot", 5, -1, spotAlone},
        {"directional, then spot", 6, 1, both},       {"spot, then directional", 0, 3, both},
        {"the last two slots", 7, 6, both},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Lights stay enabled from case to case, so all slots are switched off before this case's
        // own are set.
        for (DWORD i = 0; i < GlShaderProgram::MaxLights; ++i) ASSERT_EQ(device->LightEnable(i, FALSE), S_OK);
        if (c.spotSlot >= 0) {
            ASSERT_EQ(device->SetLight(static_cast<DWORD>(c.spotSlot), &spot), S_OK);
            ASSERT_EQ(device->LightEnable(static_cast<DWORD>(c.spotSlot), TRUE), S_OK);
        }
        if (c.directionalSlot >= 0) {
            ASSERT_EQ(device->SetLight(static_cast<DWORD>(c.directionalSlot), &directional), S_OK);
            ASSERT_EQ(device->LightEnable(static_cast<DWORD>(c.directionalSlot), TRUE), S_OK);
        }
        clear(0);
        ASSERT_EQ(drawFacingSquare(s, depth), S_OK);
        EXPECT_TRUE(test::near(centre(), c.want, Tolerance)) << centre() << " expected " << c.want;
    }
}

// The three parts share one material and light, and just the two render states change between
// them.
TEST_F(GlPipelineTest, SpecularStaysOffWhileDisabledAndUnlitGeometryIsWhite) {
    setCamera();
    device->SetTexture(0, nullptr);
    D3DMATERIAL8 material;
    material.Diffuse = D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1.0f};
    material.Specular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    material.Power = 4.0f;
    device->SetMaterial(&material);
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    light.Specular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
    // The light faces the square head-on, so N.L is 1 and the diffuse part is 0.2 * 255 = 51.
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // The material and light both have a full white highlight, so a highlight added by mistake
    // would turn the square white.
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    clear(0);
    ASSERT_EQ(drawFacingSquare(1.0f, 10.0f), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{51, 51, 51, 255}, Tolerance)) << centre();
    // The square is small and far off, so the half vector nearly matches the normal and the
    // highlight is close to 1. Added to 0.2 it saturates to white.
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    clear(0);
    ASSERT_EQ(drawFacingSquare(1.0f, 10.0f), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{255, 255, 255, 255}, Tolerance)) << centre();
    // Lighting off: a vertex without a colour is white.
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // The grey material must have no effect now: 51 here would mean that it is still being
    // applied.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    clear(0);
    ASSERT_EQ(drawFacingSquare(1.0f, 10.0f), S_OK);
    EXPECT_TRUE(test::near(centre(), Rgba{255, 255, 255, 255}, 0)) << centre();
}

// --- Reflection on a cube map

struct ReflectionCase {
    const char* name;
    int axis;  // -1 none, 0 rotation about x, 1 about y
    // The face that the centre of the square should show once the matrix has turned the reflection
    // vector.
    D3DCUBEMAP_FACES face;
};

TEST_F(GlPipelineTest, ReflectionVectorLooksUpTheCubeMapThroughTheTextureMatrix) {
    // In Direct3D's face order, +X, -X, +Y, -Y, +Z, -Z, so the enumeration value can be used as
    // the index. Each face has its own colour, which identifies it from a single pixel.
    const D3DCOLOR faces[6] = {argb(255, 255, 0, 0),   argb(255, 0, 255, 0),   argb(255, 0, 0, 255),
                               argb(255, 255, 255, 0), argb(255, 255, 0, 255), argb(255, 0, 255, 255)};
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), S_OK);
    for (UINT f = 0; f < 6; ++f) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &locked, nullptr, 0), S_OK);
        // Rows are located by the locked pitch, which may be wider than the 16 bytes of a row.
        for (UINT y = 0; y < 4; ++y)
            for (UINT x = 0; x < 4; ++x)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * static_cast<UINT>(locked.Pitch) + x * 4, &faces[f], 4);
        ASSERT_EQ(cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0), S_OK);
    }
    setCamera();
    // The reflective hull's pass.
    device->SetTexture(0, cube);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // The coordinates are generated from the normal and the direction of view in camera space, in
    // place of any the vertices carry.
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    // All three components must pass through the matrix, because a cube map is looked up by
    // direction.
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    for (DWORD address : {D3DTSS_ADDRESSU, D3DTSS_ADDRESSV, D3DTSS_ADDRESSW})
        device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(address), D3DTADDRESS_CLAMP);
    const ReflectionCase cases[] = {
        // A face looking at the eye reflects the view back: -z.
        {"identity", -1, D3DCUBEMAP_FACE_NEGATIVE_Z},
        // (0, 0, -1) x rotation about y by 90 degrees is (-1, 0, 0).
        {"turned about y", 1, D3DCUBEMAP_FACE_NEGATIVE_X},
        // (0, 0, -1) x rotation about x by 90 degrees is (0, 1, 0).
        {"turned about x", 0, D3DCUBEMAP_FACE_POSITIVE_Y},
    };
    for (const ReflectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mat44 rotation;
        if (c.axis == 0)
            D3DXMatrixRotationX(&rotation, 1.5707964f);
        else if (c.axis == 1)
            D3DXMatrixRotationY(&rotation, 1.5707964f);
        else
            D3DXMatrixIdentity(&rotation);
        // The matrix is set for each case, including the identity, so no earlier rotation remains
        // in force.
        device->SetTransform(D3DTS_TEXTURE0, &rotation);
        clear(0);
        // At the centre the view direction is (0, 0, 1) and the normal (0, 0, -1), so the
        // reflection is exactly (0, 0, -1) before the matrix. A small, distant square keeps its
        // corners close to that as well.
        ASSERT_EQ(drawFacingSquare(1.0f, 10.0f), S_OK);
        const D3DCOLOR w = faces[c.face];
        // Unpacks the face's colour from alpha-first order. The face -Z has index 5, so the
        // identity case expects 0, 255, 255.
        const Rgba want{static_cast<int>((w >> 16) & 0xFF), static_cast<int>((w >> 8) & 0xFF),
                        static_cast<int>(w & 0xFF), 255};
        EXPECT_TRUE(test::near(centre(), want, 0)) << centre() << " expected " << want;
    }
    // The stage lets go of the cube map before the test gives up its own reference.
    device->SetTexture(0, nullptr);
    cube->Release();
}

}  // namespace
}  // namespace zarnith
