// Multi-step commands: what reaches the camera, in which order and with which pauses, and the
// standby bracket around commands while the camera streams. Also reports what a bracketed
// command costs (test output, not an assertion on speed).
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "commands_fixture.h"
#include "link/packet.h"

using namespace kor3d;
using namespace kor3d::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

namespace {

// Counts frame events of the output callback.
struct FrameEvents {
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t frames = 0;  // guarded by mutex

    static void onEvent(uint8_t, uint8_t event, void* user) {
        if (event < EVENT_SIMPLE_DEPTH) return;
        auto* self = static_cast<FrameEvents*>(user);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            ++self->frames;
        }
        self->cv.notify_all();
    }
    uint64_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    // Waits for a frame after the count `after` (bounded).
    bool waitBeyond(uint64_t after, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, timeout, [&] { return frames > after; });
    }
};

class Sequences : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_EQ(KOR3D_SetOutputCallBack(&FrameEvents::onEvent, handle, &events), KOR3D_OK);
    }
    void TearDown() override {
        KOR3D_SetRunMode(handle, 0);
        CommandsTest::TearDown();
    }

    // Puts the camera in continuous measurement and waits until frames arrive.
    void stream() {
        ASSERT_EQ(KOR3D_SetRunMode(handle, 2), KOR3D_OK);
        ASSERT_TRUE(events.waitBeyond(events.count(), 5s)) << "no frame while streaming";
        camera->clearCommands();
    }

    static Bytes runMode(uint8_t a, uint8_t mode) { return {a, 0x01, mode}; }

    FrameEvents events;
};

std::vector<std::pair<uint8_t, Bytes>> codesAndPayloads(const std::vector<sim::ReceivedCommand>& cmds) {
    std::vector<std::pair<uint8_t, Bytes>> out;
    for (const auto& c : cmds) out.emplace_back(c.code, c.payload);
    return out;
}

Clock::duration gap(const std::vector<sim::ReceivedCommand>& c, size_t from, size_t to) { return c[to].at - c[from].at; }

TEST_F(Sequences, OutputDataTypeWhileStreamingIsBracketed) {
    stream();
    const uint8_t a = addr();
    const auto start = Clock::now();
    ASSERT_EQ(KOR3D_SetOutputDataType(handle, 1), KOR3D_OK);
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(waitForReceived(4));
    const auto got = received();
    const std::vector<std::pair<uint8_t, Bytes>> expected = {
        {0xA3, runMode(a, 0)}, {0xA2, {a, 0x01, 0x03}}, {0xBB, {a, 0x01, 0x00}}, {0xA3, runMode(a, 2)}};
    EXPECT_EQ(codesAndPayloads(got), expected);
    ASSERT_EQ(got.size(), 4u);
    // Standby, its own 200 ms settling and the bracket's 200 ms; then continuous and 200 ms.
    EXPECT_GE(gap(got, 0, 1), 390ms);
    EXPECT_GE(elapsed, 590ms);
    // The camera streams again afterwards.
    EXPECT_EQ(camera->runMode(), 2);
    EXPECT_TRUE(events.waitBeyond(events.count(), 5s));
}

TEST_F(Sequences, OutputDataTypeSteps) {
    const uint8_t a = addr();
    struct Case {
        uint8_t type;
        std::vector<std::pair<uint8_t, Bytes>> sent;
    };
    const Case cases[] = {
        {0, {{0xA2, {a, 0x01, 0x01}}}},
        {1, {{0xA2, {a, 0x01, 0x03}}, {0xBB, {a, 0x01, 0x00}}}},
        {2, {{0xA2, {a, 0x01, 0x03}}, {0xBB, {a, 0x01, 0x01}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        camera->clearCommands();
        ASSERT_EQ(KOR3D_SetOutputDataType(handle, c.type), KOR3D_OK);
        EXPECT_EQ(codesAndPayloads(received()), c.sent) << "no run-mode requests while the camera is idle";
    }
    // A refused kind stops the sequence: the form is not sent.
    camera->clearCommands();
    camera->injectBeforeNextReply(devicePacket(0xA0, {0x00}));
    EXPECT_EQ(KOR3D_SetOutputDataType(handle, 2), KOR3D_FAILED);
    EXPECT_EQ(codesAndPayloads(received()), (std::vector<std::pair<uint8_t, Bytes>>{{0xA2, {a, 0x01, 0x03}}}));
}

TEST_F(Sequences, KalmanSwitchThenParametersTwentyMillisecondsLater) {
    const uint8_t a = addr();
    ASSERT_EQ(KOR3D_SetSimpleKalmanFilter(handle, 1, 0.35, 5, 20), KOR3D_OK);
    auto got = received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload, (Bytes{a, 0xA1, 0x01}));
    EXPECT_EQ(got[1].payload, (Bytes{a, 0xA2, 0x5E, 0x01, 0, 0, 5, 0, 0, 0, 20, 0, 0, 0}));
    EXPECT_GE(gap(got, 0, 1), 20ms);

    camera->clearCommands();
    ASSERT_EQ(KOR3D_SetSimpleKalmanFilter(handle, 0, 0.35, 5, 20), KOR3D_OK);
    got = received();
    ASSERT_EQ(got.size(), 1u) << "switching off sends the switch alone";
    EXPECT_EQ(got[0].payload, (Bytes{a, 0xA1, 0x00}));
}

TEST_F(Sequences, FactoryRestoreRestoresSmoothsAndSaves) {
    const uint8_t a = addr();
    ASSERT_EQ(KOR3D_ProfileRestoreFactory(handle), KOR3D_OK);
    const auto got = received();
    const std::vector<std::pair<uint8_t, Bytes>> expected = {
        {0xAB, {a, 0xF0, 0x1F}}, {0xAF, {a, 0x01, 0x01, 0x02, 0x00, 0x00, 0x00}}, {0xA9, {a, 0xFE, 0x3F}}};
    EXPECT_EQ(codesAndPayloads(got), expected);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_GE(gap(got, 0, 1), 200ms);
    EXPECT_GE(gap(got, 1, 2), 200ms);
}

TEST_F(Sequences, InvalidPointSwitchTakesTheBracketAlone) {
    stream();
    const uint8_t a = addr();
    ASSERT_EQ(KOR3D_SetInvalidPointEnable(handle, 1), KOR3D_OK);
    ASSERT_TRUE(waitForReceived(2));
    EXPECT_EQ(codesAndPayloads(received()),
              (std::vector<std::pair<uint8_t, Bytes>>{{0xA3, runMode(a, 0)}, {0xA3, runMode(a, 2)}}));
    // The edge filter is held by the library and takes no bracket: the next thing the camera
    // hears is the bracket of the read that follows.
    camera->clearCommands();
    ASSERT_EQ(KOR3D_SetEdgeFilter(handle, 1, 300), KOR3D_OK);
    uint32_t us = 0;
    ASSERT_EQ(KOR3D_GetIntegTime(handle, &us), KOR3D_OK);
    ASSERT_TRUE(waitForReceived(3));
    EXPECT_EQ(codesAndPayloads(received()),
              (std::vector<std::pair<uint8_t, Bytes>>{{0xA3, runMode(a, 0)}, {0xA4, {a, 0x02}}, {0xA3, runMode(a, 2)}}));
}

TEST_F(Sequences, WhatABracketedCommandCosts) {
    // Median of a few calls of a short command, idle and while streaming.
    auto median = [&](int runs) {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            const auto start = Clock::now();
            EXPECT_EQ(KOR3D_SetIntegTime(handle, 1000 + uint32_t(i)), KOR3D_OK);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    };
    const double idle = median(5);
    stream();
    const double streaming = median(5);
    std::printf("SetIntegTime: %.1f ms idle, %.1f ms while streaming (bracket pauses: 600 ms)\n", idle, streaming);
    RecordProperty("idle_ms", std::to_string(idle));
    RecordProperty("streaming_ms", std::to_string(streaming));
    EXPECT_GE(streaming, 600.0) << "the bracket's pauses";
}

}  // namespace
