// Frames: which kind goes out, their counters and checksums, and that their statistics agree
// with their pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>

#include "link/frame_layout.h"
#include "sim/frames.h"
#include "sim/scene.h"
#include "sim/sim_fixture.h"

namespace kor3d::test {
namespace {

namespace fl = kor3d::frame_layout;

// Little-endian reads at a byte offset from the start of the whole packet, matching the
// frame_layout offsets.
uint16_t at16(const std::vector<uint8_t>& p, size_t off) { return readLe16(p.data() + off); }
uint32_t at32(const std::vector<uint8_t>& p, size_t off) { return readLe32(p.data() + off); }

// A distance is valid only when nonzero and below 65300. Only valid pixels enter the distance
// statistics and the valid-amplitude average, while every pixel enters the overall amplitude
// average.
bool valid(uint16_t d) { return d != 0 && d < 65300; }

// Reference statistics, computed here the plain way.
struct Expected {
    uint32_t pixels = 0, validCount = 0;
    uint64_t distSum = 0, ampSum = 0, validAmpSum = 0;
    uint16_t dMin = 0xFFFF, dMax = 0;
    void add(uint16_t d, uint16_t a) {
        ++pixels;
        ampSum += a;
        if (!valid(d)) return;
        ++validCount;
        distSum += d;
        validAmpSum += a;
        dMin = std::min(dMin, d);
        dMax = std::max(dMax, d);
    }
    // Rounds to the nearest by adding half the count before dividing: a sum of 7 over 2 gives (7 +
    // 1) / 2 = 4. A count of zero gives 0 instead of dividing by zero.
    static uint16_t avg(uint64_t sum, uint32_t n) { return n ? uint16_t((sum + n / 2) / n) : 0; }
    uint16_t avgDist() const { return avg(distSum, validCount); }
    uint16_t avgAmp() const { return avg(ampSum, pixels); }
    uint16_t avgValidAmp() const { return avg(validAmpSum, validCount); }
    // With no valid pixel, min and max report 0 rather than their starting values 0xFFFF and 0.
    uint16_t minDist() const { return validCount ? dMin : 0; }
    uint16_t maxDist() const { return validCount ? dMax : 0; }
};

// The fixture freezes the scene at kStep, so every frame the camera sends must match this one
// step.
const sim::Scene::Step& sceneStep() { return sim::Scene::instance().step(SimFixture::kStep); }

void expectDepthHeader(const std::vector<uint8_t>& p, const Expected& e) {
    EXPECT_EQ(at16(p, fl::depth::AverageDistance), e.avgDist());
    EXPECT_EQ(at16(p, fl::depth::MaxDistance), e.maxDist());
    EXPECT_EQ(at16(p, fl::depth::MinDistance), e.minDist());
    EXPECT_EQ(at16(p, fl::depth::ValidAverAmplitude), e.avgValidAmp());
    EXPECT_EQ(at16(p, fl::depth::AllAverAmplitude), e.avgAmp());
}

Expected wholeScene() {
    Expected e;
    for (size_t i = 0; i < fl::kPixels; ++i) e.add(sceneStep().distance[i], sceneStep().amplitude[i]);
    return e;
}

// RoiRect bounds are inclusive on both ends and rows are 640 pixels wide, so pixel (x, y) is at y
// * 640 + x. For example {600, 440, 639, 479} covers 40 by 40 pixels. The rectangle must already
// lie inside the image.
Expected overRect(const sim::RoiRect& r) {
    Expected e;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            const size_t i = size_t(y) * 640 + size_t(x);
            e.add(sceneStep().distance[i], sceneStep().amplitude[i]);
        }
    return e;
}

using Streaming = SimFixture;

TEST_F(Streaming, ContinuousFramesCountUpCarryValidChecksumsAndStopInStandby) {
    setRunMode(2);
    const Expected scene = wholeScene();
    std::optional<uint32_t> previous;
    // Each frame's counter at FrameValue1 must be exactly one more than the one before, so no
    // frame is dropped or repeated.
    for (int k = 0; k < 8; ++k) {
        const auto frame = client->packetWithCode(0x18);
        ASSERT_TRUE(frame.has_value());
        ASSERT_EQ(frame->size(), fl::depth::FullPacketSize);
        EXPECT_EQ(checkDevicePacket(frame->data(), frame->size()), Result::Ok);
        const uint32_t counter = at32(*frame, fl::depth::FrameValue1);
        if (previous) {
            EXPECT_EQ(counter, *previous + 1);
        }
        previous = counter;
        // The header describes the pixels of this very frame.
        Expected e;
        // Distances come from the frame itself and amplitudes from the scene, so the header is
        // checked against this frame's pixels. Matching the scene's average distance then ties the
        // frame to the frozen step.
        for (size_t i = 0; i < fl::kPixels; ++i) e.add(at16(*frame, fl::depth::Pixels + 2 * i), sceneStep().amplitude[i]);
        expectDepthHeader(*frame, e);
        EXPECT_EQ(e.avgDist(), scene.avgDist());
    }
    EXPECT_GT(scene.validCount, 250000u);                // mostly a valid picture
    EXPECT_LT(scene.validCount, uint32_t(fl::kPixels));  // with some invalid pixels in it
    EXPECT_GE(scene.minDist(), 500);
    EXPECT_LE(scene.maxDist(), 4000);

    // Standby: no frame follows its answer.
    ASSERT_TRUE(client->sendCommand(0xA3, {0x01, 0x01, 0x00}));
    // packetWithCode counts what arrives before the 0xBA answer. Zero means no frame followed the
    // standby answer.
    ASSERT_TRUE(client->packetWithCode(0xA3).has_value());
    size_t frames = 0;
    ASSERT_TRUE(client->sendCommand(0xBA, {0xFF, 0x02}));
    ASSERT_TRUE(client->packetWithCode(0xBA, 5s, &frames).has_value());
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(camera->runMode(), 0);
}

TEST_F(Streaming, SingleMeasurementSendsExactlyOneFrameAndReturnsToStandby) {
    // A new camera's counter starts at 0 and grows by one per frame, so the count sent so far is
    // the counter the next frame must carry.
    const uint64_t before = camera->framesSent();
    const auto frame = singleShot();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ((*frame)[7], 0x18);
    EXPECT_EQ(at32(*frame, fl::depth::FrameValue1), uint32_t(before));
    ASSERT_TRUE(client->sendCommand(0xBA, {0xFF, 0x02}));
    const auto next = client->packet();
    ASSERT_TRUE(next.has_value());
    // Both the client side and the camera's own count must show exactly one frame.
    EXPECT_EQ((*next)[7], 0xBA) << "a second frame followed the single measurement";
    EXPECT_EQ(camera->runMode(), 0);
    EXPECT_TRUE(camera->waitForFrames(before + 1, 5s));
    EXPECT_EQ(camera->framesSent(), before + 1);
}

// Each output selection and ROI configuration, one single measurement each.
TEST_F(Streaming, FrameKindFollowsOutputSelectionAndRoisWithConsistentContents) {
    // The corner reaches past the image and is clipped to 639, 479. The inverted rectangle is not
    // measured, and ROI 7 is disabled, so only ROIs 2 and 5 appear, in that order.
    const sim::RoiRect ball{180, 300, 360, 470};
    const sim::RoiRect corner{600, 440, 700, 500};    // reaches past the image: clipped
    const sim::RoiRect inverted{100, 100, 50, 150};   // right < left: not measured
    auto withRois = [&](sim::CameraState& s) {
        auto& g = s.roiGroups[1];
        s.roiGroup = 1;
        g.rois[2] = {0, true, ball, {}};
        g.rois[5] = {0, true, corner, {}};
        g.rois[6] = {0, true, inverted, {}};
        g.rois[7] = {0, false, ball, {}};
    };
    auto withSolid = [&](sim::CameraState& s) {
        withRois(s);
        auto& solid = s.roiGroups[1].solid[3];
        solid.enabled = true;
        solid.rect = ball;
        solid.rangeMinMm = 1000;
        solid.rangeMaxMm = 1500;
        solid.referenceMm = 1400;
        solid.alarmThresholdMm = 100;
    };
    const sim::RoiRect cornerClipped{600, 440, 639, 479};

    // In the full form each block holds its bounds, five statistics at offsets 10..18, then its
    // rectangle's distances, so the next block starts right after them. The simple form puts the
    // statistics at 2..10 and uses a fixed entry size. Either way the blocks end exactly at the
    // last 4 bytes.
    auto checkRoiEntries = [&](const std::vector<uint8_t>& p, bool full) {
        ASSERT_EQ(p[fl::roi::Count], 2);
        EXPECT_EQ(p[fl::roi::Group], 1);
        size_t at = fl::roi::Blocks;
        const std::pair<uint8_t, sim::RoiRect> expected[] = {{2, ball}, {5, cornerClipped}};
        for (const auto& [id, rect] : expected) {
            SCOPED_TRACE(int(id));
            // Keeps every read of this entry ahead of the final 4 bytes.
            ASSERT_LE(at + 32, p.size() - 4);
            EXPECT_EQ(p[at], id);
            const Expected e = overRect(rect);
            std::vector<uint16_t> values;
            if (full) {
                EXPECT_EQ(at16(p, at + fl::roi::Left), rect.left);
                EXPECT_EQ(at16(p, at + fl::roi::Top), rect.top);
                EXPECT_EQ(at16(p, at + fl::roi::Right), rect.right);
                EXPECT_EQ(at16(p, at + fl::roi::Bottom), rect.bottom);
                for (size_t off = 10; off <= 18; off += 2) values.push_back(at16(p, at + off));
                // The block's pixels are the rectangle's distances, row by row.
                size_t px = at + fl::roi::BlockHead;
                for (int y = rect.top; y <= rect.bottom; ++y)
                    for (int x = rect.left; x <= rect.right; ++x, px += 2)
                        ASSERT_EQ(at16(p, px), sceneStep().distance[size_t(y) * 640 + size_t(x)]) << x << "," << y;
                at = px;
            } else {
                for (size_t off = 2; off <= 10; off += 2) values.push_back(at16(p, at + off));
                at += fl::roi::EntrySize;
            }
            // Statistics order: average amplitude, average valid amplitude, average distance, max,
            // min.
            EXPECT_EQ(values, (std::vector<uint16_t>{e.avgAmp(), e.avgValidAmp(), e.avgDist(), e.maxDist(), e.minDist()}));
        }
        EXPECT_EQ(at, p.size() - 4);
    };

    struct Row {
        const char* what;
        std::function<void(sim::CameraState&)> setup;
        uint8_t code;
        // The simple ROI packet has a fixed length for two entries: 32 + 2 * 32 + 4 = 100 bytes.
        // Full and solid ROI packets grow with their pixels, so their size is 0 and goes
        // unchecked.
        size_t size;  // 0: varies
        std::function<void(const std::vector<uint8_t>&)> check;
    };
    const Row rows[] = {
        {"full depth", [](sim::CameraState&) {}, 0x18, fl::depth::FullPacketSize,
         [&](const std::vector<uint8_t>& p) { expectDepthHeader(p, wholeScene()); }},
        {"simple depth", [](sim::CameraState& s) { s.depthForm = 1; }, 0x19, fl::depth::SimplePacketSize,
         [&](const std::vector<uint8_t>& p) { expectDepthHeader(p, wholeScene()); }},
        {"amplitude", [](sim::CameraState& s) { s.outputKind = 1; }, 0x10, fl::amplitude::PacketSize,
         [&](const std::vector<uint8_t>& p) {
             // Validity comes from the scene's distances and amplitudes from the frame. aMin below
             // aMax shows the amplitude image is not flat.
             Expected e;
             uint16_t aMin = 0xFFFF, aMax = 0;
             for (size_t i = 0; i < fl::kPixels; ++i) {
                 const uint16_t a = at16(p, fl::amplitude::Pixels + 2 * i);
                 e.add(sceneStep().distance[i], a);
                 aMin = std::min(aMin, a);
                 aMax = std::max(aMax, a);
             }
             EXPECT_EQ(at16(p, fl::amplitude::ValidAverAmplitude), e.avgValidAmp());
             EXPECT_EQ(at16(p, fl::amplitude::MinAmplitude), aMin);
             EXPECT_EQ(at16(p, fl::amplitude::MaxAmplitude), aMax);
             EXPECT_LT(aMin, aMax);
         }},
        {"full ROI", withRois, 0x17, 0, [&](const std::vector<uint8_t>& p) { checkRoiEntries(p, true); }},
        {"simple ROI",
         [&](sim::CameraState& s) {
             withRois(s);
             s.depthForm = 1;
         },
         0x16, 32 + 2 * 32 + 4, [&](const std::vector<uint8_t>& p) { checkRoiEntries(p, false); }},
        {"solid ROI", withSolid, 0x21, 0,
         [&](const std::vector<uint8_t>& p) {
             expectDepthHeader(p, wholeScene());
             ASSERT_EQ(p[fl::solid::Count], 1);
             EXPECT_EQ(p[fl::solid::Group], 1);
             const size_t b = fl::solid::Blocks;
             EXPECT_EQ(p[b + fl::solid::Id], 3);
             // Exactly the rectangle's pixels within 1000..1500 mm, in image order.
             std::vector<std::pair<uint32_t, uint16_t>> want;
             // Lists the index and distance of each valid pixel within the 1000..1500 range. Every
             // entry in the packet is 6 bytes, a 32-bit index then a 16-bit distance, which fixes
             // the packet size at Blocks + BlockHead + 6 * count + 4.
             for (int y = ball.top; y <= ball.bottom; ++y)
                 for (int x = ball.left; x <= ball.right; ++x) {
                     const uint32_t i = uint32_t(y * 640 + x);
                     const uint16_t d = sceneStep().distance[i];
                     if (valid(d) && d >= 1000 && d <= 1500) want.emplace_back(i, d);
                 }
             ASSERT_GT(want.size(), 1000u);  // the ball
             const uint32_t count = at32(p, b + fl::solid::PixelCount);
             ASSERT_EQ(count, want.size());
             ASSERT_EQ(p.size(), b + fl::solid::BlockHead + 6 * size_t(count) + 4);
             Expected e;
             for (size_t k = 0; k < count; ++k) {
                 const size_t at = b + fl::solid::BlockHead + 6 * k;
                 ASSERT_EQ(at32(p, at), want[k].first);
                 ASSERT_EQ(at16(p, at + 4), want[k].second);
                 e.add(want[k].second, sceneStep().amplitude[want[k].first]);
             }
             // Offsets 6, 8 and 10 of the values hold the average, max and min distance over the
             // selected pixels only.
             const size_t v = b + fl::solid::Values;
             EXPECT_EQ(at16(p, v + 6), e.avgDist());
             EXPECT_EQ(at16(p, v + 8), e.maxDist());
             EXPECT_EQ(at16(p, v + 10), e.minDist());
         }},
    };

    uint32_t counter = 0;  // a new camera's first frame carries 0; each frame one more
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from the same base, output kind 3 and full depth form with no ROIs, so
        // no row inherits the previous row's settings.
        camera->updateState([&](sim::CameraState& s) {
            s.outputKind = 3;
            s.depthForm = 0;
            s.roiGroups = {};
            s.roiGroup = 0;
            row.setup(s);
        });
        const auto frame = singleShot();
        ASSERT_TRUE(frame.has_value());
        ASSERT_EQ((*frame)[7], row.code);
        EXPECT_EQ(checkDevicePacket(frame->data(), frame->size()), Result::Ok);
        if (row.size != 0) {
            EXPECT_EQ(frame->size(), row.size);
        }
        // The amplitude frame carries a 16-bit counter at offset 8; the others carry a 32-bit
        // counter at 16. One camera serves all rows, so the counter runs on across kinds.
        if (row.code == 0x10) {
            EXPECT_EQ(at16(*frame, 8), uint16_t(counter));
        } else {
            EXPECT_EQ(at32(*frame, 16), counter);
        }
        ++counter;
        row.check(*frame);
    }
}

TEST_F(Streaming, StopReturnsWhileASendIsBlockedOnAClientThatDoesNotRead) {
    // The shrunken receive buffer makes continuous frames fill both sockets' buffers until the
    // camera's send blocks.
    client->stopReading();
    ASSERT_TRUE(client->sendCommand(0xA3, {0x01, 0x01, 0x02}));
    // Frames pile up in the socket buffers until the camera's send blocks.
    ASSERT_TRUE(camera->waitForFrames(3, 10s));
    // stop runs on its own thread so that a hang fails the test after 10 seconds instead of
    // hanging it. Afterwards the client must be gone.
    auto stopped = std::async(std::launch::async, [&] { camera->stop(); });
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(camera->clientConnected());
}

}  // namespace
}  // namespace kor3d::test
