// A connected simulated camera for the command tests, and what they look at: the commands the
// camera received (heartbeats left out) and the debug lines of the SDK.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "KOR3D_SDK.h"
#include "support/sdk_harness.h"

namespace kor3d::test {

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override { connect(sim::Options{}); }
    void TearDown() override {
        if (handle != KOR3D_NO_DEVICE) KOR3D_DisConnect(handle);
    }

    void connect(sim::Options options) {
        camera = startCamera(options);
        ASSERT_TRUE(camera);
        handle = connectTo(*camera);
        ASSERT_EQ(handle, 0);
        camera->clearCommands();
        debug.clear();
    }

    // Commands received since the last clear, heartbeats (0xBF 0x04) left out.
    std::vector<sim::ReceivedCommand> received() const {
        std::vector<sim::ReceivedCommand> out;
        for (auto& c : camera->commands())
            if (!(c.code == 0xBF && c.payload.size() > 1 && c.payload[1] == 0x04)) out.push_back(c);
        return out;
    }

    // True when the next command the camera receives is the harmless read that this sends now:
    // anything an earlier call had sent would have arrived before it.
    bool nothingSentBefore() {
        uint32_t us = 0;
        if (KOR3D_GetIntegTime(handle, &us) != KOR3D_OK) return false;
        const auto got = received();
        return !got.empty() && got.front().code == 0xA4 && got.front().payload == std::vector<uint8_t>{addr(), 0x02};
    }

    uint8_t addr() const { return camera->state().addressByte; }

    // Waits until the camera has received n commands besides heartbeats (bounded).
    bool waitForReceived(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        size_t all = camera->commands().size();
        while (received().size() < n) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::milliseconds(0)) return false;
            camera->waitForCommands(++all, std::chrono::duration_cast<std::chrono::milliseconds>(left));
            all = camera->commands().size();
        }
        return true;
    }

    DebugCapture debug;
    std::unique_ptr<sim::Camera> camera;
    uint8_t handle = KOR3D_NO_DEVICE;
};

}  // namespace kor3d::test
