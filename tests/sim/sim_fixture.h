// A simulated camera on a free loopback port with one raw client connected to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/packet.h"
#include "sim/camera.h"
#include "sim/raw_client.h"

namespace kor3d::test {

class SimFixture : public ::testing::Test {
public:
    static constexpr int kStep = 5;  // the scene's motion step, frozen

protected:
    // Standby, no announcement, frames as fast as the client reads, and a scene that stands
    // still so that every frame can be compared with the scene.
    virtual sim::Options options() {
        sim::Options o;
        o.port = 0;
        o.announce = false;
        o.fps = 0;
        o.sceneStep = kStep;
        return o;
    }

    void SetUp() override {
        camera = std::make_unique<sim::Camera>(options());
        std::string error;
        ASSERT_TRUE(camera->start(&error)) << error;
        client = std::make_unique<RawClient>(camera->port());
        ASSERT_TRUE(client->connected());
    }

    // Sends a command and returns the next packet that carries its code.
    std::optional<std::vector<uint8_t>> ask(uint8_t code, const std::vector<uint8_t>& payload) {
        if (!client->sendCommand(code, payload)) return std::nullopt;
        return client->packetWithCode(code);
    }

    // Sends a command and proves it got no answer: the answer to an address query sent right
    // after it is the next packet the camera sends.
    void expectNoReplyTo(uint8_t code, const std::vector<uint8_t>& payload) {
        ASSERT_TRUE(client->sendCommand(code, payload));
        ASSERT_TRUE(client->sendCommand(0xBA, {0xFF, 0x02}));
        const auto next = client->packet();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ((*next)[7], 0xBA) << "command " << int(code) << " was answered";
    }

    // Sets the run mode (the camera answers 0xA3 although the SDK does not wait for it).
    void setRunMode(uint8_t mode) {
        const auto reply = ask(0xA3, {0x01, 0x01, mode});
        ASSERT_TRUE(reply.has_value());
    }

    // One single measurement: its frame. The answer to the run-mode command and the frame may
    // arrive in either order; both must.
    std::optional<std::vector<uint8_t>> singleShot() {
        if (!client->sendCommand(0xA3, {0x01, 0x01, 0x01})) return std::nullopt;
        std::optional<std::vector<uint8_t>> frame;
        bool answered = false;
        while (!answered || !frame) {
            auto p = client->packet();
            if (!p) return std::nullopt;
            if ((*p)[7] == 0xA3 && !answered) {
                answered = true;
            } else if (!frame) {
                frame = std::move(p);
            } else {
                ADD_FAILURE() << "a second packet besides the frame: code " << int((*p)[7]);
                return std::nullopt;
            }
        }
        return frame;
    }

    std::unique_ptr<sim::Camera> camera;
    std::unique_ptr<RawClient> client;
};

}  // namespace kor3d::test
