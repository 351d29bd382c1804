// Device resources of the HUD objects and the font: where the radar and the gauge sit, and
// that missing files leave every object empty and releasable.
#include "render/bitmap_font.h"
#include "render/health_gauge.h"
#include "render/message_board.h"
#include "render/radar.h"
#include "render/recording_fixture.h"

#include <gtest/gtest.h>

namespace zarnith {
namespace {

using HudResourcesTest = test::RecordingFixture;

// The disc's centre lies 72 units in from the right and top edges of a screen whose origin is its
// middle, so x = width / 2 - 72 and y = height / 2 - 72: 640 by 480 gives 248 and 168. A zero size
// is not refused and gives -72, -72.
TEST_F(HudResourcesTest, RadarDiscSitsInTheTopRightCorner) {
    struct Case {
        float width, height, x, y;
    };
    const Case cases[] = {{640, 480, 248, 168}, {1920, 1080, 888, 468}, {0, 0, -72, -72}};
    for (const Case& c : cases) {
        Radar radar;
        radar.device = device;
        radar.load(c.width, c.height);
        EXPECT_EQ(radar.world.m[0][0], 128.0f);
        EXPECT_EQ(radar.world.m[1][1], 128.0f);
        EXPECT_EQ(radar.world.m[2][2], 128.0f);
        EXPECT_EQ(radar.world.m[3][0], c.x);
        EXPECT_EQ(radar.world.m[3][1], c.y);
        EXPECT_EQ(radar.world.m[3][2], 0.0f);
        EXPECT_EQ(radar.mesh, nullptr);
        EXPECT_EQ(radar.discTexture, nullptr);
        for (IDirect3DTexture8* dot : radar.dotTextures) EXPECT_EQ(dot, nullptr);
        // The second call shows that releasing an object which holds nothing is harmless.
        radar.release();
        radar.release();
    }
}

// Half of 640 less 72 gives 248, negated for the left side; half of 480 less 76 gives 164. The
// blink phase and the last sample start at nonzero values, so the test can tell which of them load
// clears and which it keeps.
TEST_F(HudResourcesTest, HealthGaugeSitsInTheTopLeftCornerAndRestartsItsBlink) {
    HealthGauge gauge;
    gauge.device = device;
    gauge.blinkPhase = 0.4f;
    gauge.samples[49] = 0.7f;
    gauge.load(640.0f, 480.0f);
    EXPECT_EQ(gauge.translation.m[3][0], -248.0f);
    EXPECT_EQ(gauge.translation.m[3][1], 164.0f);
    EXPECT_EQ(gauge.translation.m[0][0], 1.0f);
    EXPECT_EQ(gauge.blinkPhase, 0.0f);
    EXPECT_EQ(gauge.samples[49], 0.7f);  // the history survives a device reset
    EXPECT_EQ(gauge.outlineTexture, nullptr);
    gauge.release();
    gauge.release();
}

// Numbered images follow a fixed offset: wave n is at index 4 + n (wave 8 at 12) and lives n at 13
// + n (lives 3 at 16). Inserting a name in the middle shifts every image after it.
TEST_F(HudResourcesTest, MessageBoardNamesItsImagesInIndexOrder) {
    EXPECT_STREQ(MessageBoard::imageFiles[0], "title.png");
    EXPECT_STREQ(MessageBoard::imageFiles[5], "wave1.png");
    EXPECT_STREQ(MessageBoard::imageFiles[12], "wave8.png");
    EXPECT_STREQ(MessageBoard::imageFiles[13], "lives0.png");
    EXPECT_STREQ(MessageBoard::imageFiles[16], "lives3.png");
    EXPECT_STREQ(MessageBoard::imageFiles[22], "qoxgame.png");
    EXPECT_STREQ(MessageBoard::imageFiles[27], "timeremaining.png");
    MessageBoard board;
    board.device = device;
    board.load();
    for (IDirect3DTexture8* image : board.images) EXPECT_EQ(image, nullptr);
    EXPECT_EQ(board.mesh, nullptr);
    board.release();
    board.release();
}

TEST_F(HudResourcesTest, FontWithoutItsImageHasNoTextureWidthsOrBuffer) {
    BitmapFont font;
    // These leftovers stand for an earlier load. A load that fails has to wipe them as well, or
    // the font would keep widths and a ready flag for a texture it does not have.
    font.widths[65] = 9;
    font.proportional = 1;
    font.bufferReady = 1;
    device->clearLog();
    font.load(device);
    EXPECT_EQ(font.texture, nullptr);
    EXPECT_EQ(font.vertexBuffer, nullptr);
    EXPECT_EQ(font.bufferReady, 0);
    EXPECT_EQ(font.proportional, 0);
    EXPECT_EQ(font.widths[65], 0);
    EXPECT_EQ(font.textureWidth, 0u);
    EXPECT_EQ(device->countOf(DeviceOp::CreateVertexBuffer), 0u);
    font.release();
    font.release();
}

// The resources are made by hand because load creates neither of them without an image. The buffer
// is in the default pool, and Direct3D 8 cannot reset a device while such a resource is still
// alive.
TEST_F(HudResourcesTest, FontReleaseFreesTextureAndBuffer) {
    BitmapFont font;
    font.device = device;
    ASSERT_EQ(device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &font.texture), S_OK);
    ASSERT_EQ(device->CreateVertexBuffer(BitmapFont::VertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                         BitmapFont::VertexFormat, D3DPOOL_DEFAULT, &font.vertexBuffer),
              S_OK);
    font.bufferReady = 1;
    EXPECT_EQ(BitmapFont::VertexBufferBytes, 481u * BitmapFont::VertexSize);
    font.release();
    EXPECT_EQ(font.texture, nullptr);
    EXPECT_EQ(font.vertexBuffer, nullptr);
    EXPECT_EQ(font.bufferReady, 0);
    EXPECT_EQ(device->liveResourceCount(), 0u);
}

}  // namespace
}  // namespace zarnith
