// A fresh process state for each shell test: an empty message queue and window table, the
// generator at its start, the fake host installed, and a shell made on demand.
#pragma once

#include "platform/random.h"
#include "shell_fakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace zarnith::fakes {

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetWindowing();
        Random::reset();
        events().clear();
        installHost(&host);
    }

    void TearDown() override {
        shell.reset();
        installHost(nullptr);
        resetWindowing();
    }

    TestShell& makeShell() {
        shell = std::make_unique<TestShell>();
        shell->preferredMode = D3DDISPLAYMODE{640, 480, 0, D3DFMT_R5G6B5};
        return *shell;
    }

    // A shell through create, windowed or full screen from the start.
    TestShell& createdShell(bool windowedStart = true) {
        makeShell();
        shell->startWindowed = windowedStart ? 1 : 0;
        EXPECT_EQ(S_OK, shell->create(nullptr));
        return *shell;
    }

    FakeWindowSystem& windows() { return host.windowSystem; }
    FakeDirect3D& display() { return *host.direct3d; }
    DeviceRecord& lastDevice() { return *host.direct3d->devices.back(); }

    FakeHost host;
    std::unique_ptr<TestShell> shell;
};

}  // namespace zarnith::fakes
