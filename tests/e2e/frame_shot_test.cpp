/*
 * Checks the conversion of locked surface bits to tightly packed RGB bytes, and the saving of a
 * device's back buffer as a PNG. The first test needs no device: it builds pixel rows in memory
 * and passes them to surfaceToRgb. The second runs saveFramePng on a RecordingDevice, reads the
 * written file back, then tries a path that cannot be written and a null device.
 */
#include "sim/frame_shot.h"

#include "e2e/sim_runner.h"
#include "host/recording/recording_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zarnith {
namespace {

TEST(FrameShot, BackBufferFormatsBecomeRgb) {
    struct Case {
        D3DFORMAT format;
        uint32_t pixel;
        uint8_t r, g, b;
    };
    // In R5G6B5, 0x8410 holds 16, 32 and 16: 16 of 31 scales to 132 and 32 of 63 to 130, so a
    // plain shift giving 128 fails.
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, 0xFF112233u, 0x11, 0x22, 0x33}, {D3DFMT_A8R8G8B8, 0x80FEDCBAu, 0xFE, 0xDC, 0xBA},
        {D3DFMT_R5G6B5, 0xF800u, 255, 0, 0},              {D3DFMT_R5G6B5, 0x07E0u, 0, 255, 0},
        {D3DFMT_R5G6B5, 0x001Fu, 0, 0, 255},              {D3DFMT_R5G6B5, 0x8410u, 132, 130, 132},
        {D3DFMT_X1R5G5B5, 0x7C00u, 255, 0, 0},            {D3DFMT_X1R5G5B5, 0x03E0u, 0, 255, 0},
        {D3DFMT_A1R5G5B5, 0x801Fu, 0, 0, 255},
    };
    for (const Case& c : cases) {
        const size_t bytes = c.format == D3DFMT_X8R8G8B8 || c.format == D3DFMT_A8R8G8B8 ? 4 : 2;
        // Two rows of three pixels, each row padded: the pitch is larger than the pixels.
        const int32_t pitch = static_cast<int32_t>(3 * bytes + 5);
        std::vector<uint8_t> bits(static_cast<size_t>(pitch) * 2, 0);
        // The filler is nonzero so that padding taken for pixels breaks the zero check below.
        for (size_t row = 0; row < 2; ++row)
            std::memset(&bits[row * static_cast<size_t>(pitch) + 3 * bytes], 0xEE, 5);
        // Copies the low bytes first, which relies on a little-endian host for the 16-bit formats.
        std::memcpy(&bits[static_cast<size_t>(pitch) + 2 * bytes], &c.pixel, bytes);  // row 1, pixel 2

        D3DLOCKED_RECT locked;
        locked.Pitch = pitch;
        locked.pBits = bits.data();
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(surfaceToRgb(c.format, 3, 2, locked, &rgb)) << c.format;
        ASSERT_EQ(rgb.size(), 18u);
        // Row 1, pixel 2 of a three-pixel row starts at (1 * 3 + 2) * 3 = 15.
        EXPECT_EQ(rgb[15], c.r) << std::hex << c.pixel;
        EXPECT_EQ(rgb[16], c.g) << std::hex << c.pixel;
        EXPECT_EQ(rgb[17], c.b) << std::hex << c.pixel;
        for (size_t i = 0; i < 15; ++i) ASSERT_EQ(rgb[i], 0) << "padding read as pixels, byte " << i;
    }

    uint8_t bits[16] = {};
    D3DLOCKED_RECT locked;
    // Four bytes hold one X8R8G8B8 pixel, so width 2 needs 8 and must fail; the null case goes
    // back to width 1 to leave the pointer as the only fault.
    locked.Pitch = 4;
    locked.pBits = bits;
    std::vector<uint8_t> rgb;
    EXPECT_FALSE(surfaceToRgb(D3DFMT_DXT1, 1, 1, locked, &rgb));
    EXPECT_FALSE(surfaceToRgb(D3DFMT_X8R8G8B8, 2, 1, locked, &rgb)) << "a pitch shorter than a row";
    locked.pBits = nullptr;
    EXPECT_FALSE(surfaceToRgb(D3DFMT_X8R8G8B8, 1, 1, locked, &rgb));
}

TEST(FrameShot, WritesTheBackBufferAndLetsItGo) {
    RecordingDeviceSetup setup;
    D3DPRESENT_PARAMETERS params;
    params.BackBufferWidth = 320;
    params.BackBufferHeight = 200;
    params.BackBufferFormat = D3DFMT_R5G6B5;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    RecordingDevice* device = nullptr;
    ASSERT_EQ(RecordingDevice::create(setup, &params, &device), S_OK);

    test::SimFolder folder;
    const std::string path = (folder.path() / "shot.png").string();
    std::string error;
    ASSERT_TRUE(saveFramePng(device, path, &error)) << error;
    // A back buffer still held would make the next device reset fail.
    EXPECT_EQ(device->liveDefaultPoolCount(), 0u);

    const std::string png = test::readFile(path);
    // The height field read below ends at byte 23.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
    // PNG integers are big-endian; the uint8_t cast stops a signed char from extending its sign
    // into the higher bytes.
    const auto big32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    // The width follows the 8-byte signature and the header chunk's 4-byte length and 4-byte type.
    EXPECT_EQ(big32(16), 320u);
    EXPECT_EQ(big32(20), 200u);

    // The "missing" folder is never created, so writing fails, and the back buffer must be
    // released on that path too.
    EXPECT_FALSE(saveFramePng(device, (folder.path() / "missing" / "shot.png").string(), &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(device->liveDefaultPoolCount(), 0u);
    device->Release();

    EXPECT_FALSE(saveFramePng(nullptr, path, &error));
    EXPECT_EQ(error, "there is no graphics device");
}

}  // namespace
}  // namespace zarnith
