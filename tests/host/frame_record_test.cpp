#include "host/recording/frame_record.h"

#include "host/headless/headless_display.h"
#include "host/headless/headless_host.h"
#include "host/recording/recording_device.h"
#include "host/recording/resource_link.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarnith {
namespace {

D3DPRESENT_PARAMETERS windowedParams() {
    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    return params;
}

// A device of a display that keeps its frames in record_.
class FrameRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = new HeadlessDisplay();
        display_->setFrameRecord(&record_);
        device_ = makeDevice();
        ASSERT_NE(device_, nullptr);
    }
    void TearDown() override {
        if (device_ != nullptr) {
            EXPECT_EQ(device_->Release(), 0u) << "a test left a resource alive";
        }
        display_->Release();
    }

    RecordingDevice* makeDevice() {
        D3DPRESENT_PARAMETERS params = windowedParams();
        IDirect3DDevice8* made = nullptr;
        EXPECT_EQ(display_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                         &made),
                  S_OK);
        return static_cast<RecordingDevice*>(made);
    }

    void present() { device_->Present(nullptr, nullptr, nullptr, nullptr); }

    // The index in the record's frame of the first call of op.
    size_t firstOf(DeviceOp op) const {
        for (size_t i = 0; i < record_.calls().size(); ++i)
            if (record_.calls()[i].op == op) return i;
        ADD_FAILURE() << "no " << deviceOpName(op) << " in the frame";
        return 0;
    }

    FrameRecord record_;
    HeadlessDisplay* display_ = nullptr;
    RecordingDevice* device_ = nullptr;
};

TEST_F(FrameRecordTest, EachPresentHandsOverTheFrameItEnds) {
    EXPECT_EQ(record_.presents(), 0u);
    present();  // whatever the device did since it was made is the first frame
    for (int frame = 0; frame < 3; ++frame) {
        device_->BeginScene();
        for (int i = 0; i <= frame; ++i) device_->SetRenderState(D3DRS_AMBIENT, static_cast<DWORD>(i));
        device_->EndScene();
        const DeviceCall* logged = device_->calls().data();
        present();

        ASSERT_EQ(record_.calls().size(), static_cast<size_t>(frame) + 4);
        EXPECT_EQ(record_.calls().front().op, DeviceOp::BeginScene);
        EXPECT_EQ(record_.calls().back().op, DeviceOp::Present);
        EXPECT_EQ(record_.calls().data(), logged) << "the frame moves over without a copy";
        EXPECT_TRUE(device_->calls().empty()) << "the device starts the next frame afresh";
        EXPECT_EQ(record_.presents(), static_cast<uint64_t>(frame) + 2);
    }
    EXPECT_EQ(record_.droppedCalls(), 0u);

    // A frame longer than the log's limit says how much of it is missing.
    device_->setLogLimit(2);
    for (int i = 0; i < 5; ++i) device_->SetRenderState(D3DRS_AMBIENT, 1);
    present();
    EXPECT_EQ(record_.calls().size(), 2u);
    EXPECT_EQ(record_.droppedCalls(), 4u);
}

TEST_F(FrameRecordTest, NamesTheResourcesOfTheFrameAsTheyWereWhenCalled) {
    HeadlessHost host;  // names resources as the loaders report them
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(64, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    host.resourceLoaded(texture, "rock.png");
    IDirect3DVertexBuffer8* vertices = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(96, 0, D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &vertices), S_OK);
    IDirect3DVertexBuffer8* copy = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(48, 0, D3DFVF_XYZ, D3DPOOL_SYSTEMMEM, &copy), S_OK);
    host.resourceLoaded(vertices, "rock.x");
    host.resourceCopied(copy, vertices);

    // Another device's texture is not one the record can describe.
    RecordingDevice* other = nullptr;
    {
        D3DPRESENT_PARAMETERS params = windowedParams();
        IDirect3DDevice8* made = nullptr;
        HeadlessDisplay* plain = new HeadlessDisplay();
        ASSERT_EQ(plain->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &made),
                  S_OK);
        plain->Release();
        other = static_cast<RecordingDevice*>(made);
    }
    IDirect3DTexture8* foreign = nullptr;
    ASSERT_EQ(other->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &foreign), S_OK);
    present();

    device_->SetTexture(0, texture);
    device_->SetStreamSource(0, vertices, 24);
    device_->SetStreamSource(0, copy, 12);
    EXPECT_EQ(device_->SetTexture(1, foreign), D3DERR_INVALIDCALL);
    device_->SetTexture(0, nullptr);
    present();
    texture->Release();  // after the frame: still described, as released

    const ResourceDescription named = record_.resourceOf(firstOf(DeviceOp::SetTexture));
    EXPECT_EQ(named.type, D3DRTYPE_TEXTURE);
    EXPECT_EQ(named.origin, "rock.png");
    EXPECT_EQ(named.width, 64u);
    EXPECT_EQ(named.height, 32u);
    EXPECT_EQ(named.levels, 7u);
    EXPECT_EQ(named.format, D3DFMT_A8R8G8B8);
    EXPECT_TRUE(named.released);

    const ResourceDescription buffer = record_.resourceOf(firstOf(DeviceOp::SetStreamSource));
    EXPECT_EQ(buffer.type, D3DRTYPE_VERTEXBUFFER);
    EXPECT_EQ(buffer.origin, "rock.x");
    EXPECT_EQ(buffer.length, 96u);
    EXPECT_EQ(buffer.fvf, D3DFVF_XYZ | D3DFVF_NORMAL);
    EXPECT_FALSE(buffer.released);
    const ResourceDescription copied = record_.resourceOf(firstOf(DeviceOp::SetStreamSource) + 1);
    EXPECT_EQ(copied.origin, "rock.x") << "a copy of a mesh's buffer comes from the mesh's file";
    EXPECT_EQ(copied.length, 48u);

    EXPECT_FALSE(record_.resourceOf(firstOf(DeviceOp::SetStreamSource) + 2).known()) << "another device's";
    EXPECT_FALSE(record_.resourceOf(firstOf(DeviceOp::SetStreamSource) + 3).known()) << "none";
    EXPECT_FALSE(record_.resourceOf(record_.calls().size()).known()) << "past the frame";

    // When the device and all it made are gone, the frame still reads as it was.
    foreign->Release();
    EXPECT_EQ(other->Release(), 0u);
    vertices->Release();
    copy->Release();
    EXPECT_EQ(device_->Release(), 0u);
    device_ = nullptr;
    EXPECT_EQ(record_.resourceOf(firstOf(DeviceOp::SetStreamSource)).origin, "rock.x");
    EXPECT_TRUE(record_.resourceOf(firstOf(DeviceOp::SetStreamSource)).released);
}

TEST_F(FrameRecordTest, AnAddressUsedAgainKeepsEachCallWithItsOwnResource) {
    // A texture released in the middle of a frame, and another resource that the
    // allocator happens to place at the same address: each call keeps its own.
    IDirect3DTexture8* first = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &first), S_OK);
    IDirect3DResource8* address = first;
    present();
    device_->SetTexture(0, first);
    device_->SetTexture(0, nullptr);
    first->Release();
    {
        // Stands for the new resource: a link at the old address, never read through it.
        ResourceLink reused(device_, address, D3DPOOL_MANAGED, ResourceDescription::vertexBuffer(240, D3DFVF_XYZ));
        device_->logLock(DeviceOp::LockVertexBuffer, address, 0, 0, 0, 0, S_OK);
        present();
        const ResourceDescription before = record_.resourceOf(0);
        EXPECT_EQ(before.type, D3DRTYPE_TEXTURE);
        EXPECT_EQ(before.width, 16u);
        EXPECT_TRUE(before.released);
        const ResourceDescription after = record_.resourceOf(2);
        EXPECT_EQ(after.type, D3DRTYPE_VERTEXBUFFER);
        EXPECT_EQ(after.length, 240u);
        EXPECT_FALSE(after.released);
    }
    // Gone after the frame too: both calls still read as they were.
    EXPECT_EQ(record_.resourceOf(0).type, D3DRTYPE_TEXTURE);
    EXPECT_EQ(record_.resourceOf(2).type, D3DRTYPE_VERTEXBUFFER);
    EXPECT_TRUE(record_.resourceOf(2).released);
}

}  // namespace
}  // namespace zarnith
