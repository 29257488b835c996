// Link health counters: what a clean stream, damaged packets and a skipped frame counter leave
// in KOR3D_GetLinkStats, and the checks of the two exports.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "KOR3D_SDK.h"
#include "link/link_stats.h"
#include "sdk/link/frames_link.h"
#include "sdk/link/frames_packets.h"
#include "support/sdk_harness.h"

using namespace kor3d;
using namespace kor3d::test;
using namespace std::chrono_literals;

namespace {

// Simple depth packet with frameValue1 set to the given number, which the tests below use as the
// frame counter.
std::vector<uint8_t> simpleDepthNumbered(uint32_t counter) {
    DepthHeader h;
    h.frameValue1 = counter;
    return simpleDepthPacket(h);
}

// A failing read is reported through EXPECT and the zeroed record is returned.
KOR3D_LinkStats statsOf(uint8_t handle) {
    KOR3D_LinkStats s{};
    EXPECT_EQ(KOR3D_GetLinkStats(handle, &s), KOR3D_OK);
    return s;
}

// A frame's latency is taken when its callback has returned, just after the test saw the event:
// waits (bounded) until n samples are in.
KOR3D_LinkStats statsAfterSamples(uint8_t handle, uint64_t n) {
    KOR3D_LinkStats s = statsOf(handle);
    // Polls up to 200 times at 10 ms, about 2 s, and returns the last reading even if n was not
    // reached, so the caller's checks show the shortfall.
    for (int i = 0; i < 200 && s.latencySamples < n; ++i) {
        std::this_thread::sleep_for(10ms);
        s = statsOf(handle);
    }
    return s;
}

// Adds one per-kind counter over all KOR3D_FRAME_KIND_COUNT kinds.
uint64_t sum(const uint64_t* v) { return std::accumulate(v, v + KOR3D_FRAME_KIND_COUNT, uint64_t(0)); }

}  // namespace

// next returns how many counters were skipped since the previous one, at the given width. Worked
// cases: 0, 1, 5, 7 skips 3 + 1 = 4; a wrap to 0 skips none, as does a counter that goes back or
// repeats; at 16 bits 0xFFFF to 0 is consecutive but 0 to 2 skips 1.
TEST(FrameCounterGaps, CountsTheFramesMissingBetweenCounters) {
    struct Case {
        const char* what;
        int bits;
        std::vector<uint32_t> counters;
        uint32_t lost;
    };
    const Case cases[] = {
        {"consecutive", 32, {0, 1, 2, 3}, 0},
        {"first frame is not 0", 32, {700, 701}, 0},
        {"two gaps", 32, {0, 1, 5, 7}, 4},
        {"32-bit wrap", 32, {0xFFFFFFFEu, 0xFFFFFFFFu, 0, 1}, 0},
        {"camera restarted (counter went back)", 32, {50, 51, 0, 1}, 0},
        {"repeated counter", 32, {3, 3, 4}, 0},
        {"16-bit wrap", 16, {0xFFFE, 0xFFFF, 0, 2}, 1},
    };
    for (const Case& c : cases) {
        FrameCounterGaps gaps;
        uint32_t lost = 0;
        for (uint32_t counter : c.counters) lost += gaps.next(counter, c.bits);
        EXPECT_EQ(lost, c.lost) << c.what;
    }
}

// Handles 0 to 3 are valid: 4 is out of range, a null record and KOR3D_NO_DEVICE are refused, and
// a valid handle with nothing connected fails too.
TEST(LinkStatsExports, RefuseBadArgumentsAndDevicesNotConnected) {
    KOR3D_LinkStats s{};
    EXPECT_EQ(KOR3D_GetLinkStats(4, &s), KOR3D_FAILED);
    EXPECT_EQ(KOR3D_GetLinkStats(0, nullptr), KOR3D_FAILED);
    EXPECT_EQ(KOR3D_ResetLinkStats(KOR3D_NO_DEVICE), KOR3D_FAILED);
    // No device is connected between tests.
    EXPECT_EQ(KOR3D_GetLinkStats(3, &s), KOR3D_FAILED);
    EXPECT_EQ(KOR3D_ResetLinkStats(3), KOR3D_FAILED);
}

// Streams full depth at 100 fps for at least 60 frames and one heartbeat period, then goes to
// standby; every frame the camera sent must be decoded, with none lost or dropped.
TEST(LinkStats, CleanStreamCountsEveryFrameAndLosesNone) {
    sim::Options o;
    o.fps = 100;
    auto camera = startCamera(o);
    ASSERT_TRUE(camera);
    const uint8_t handle = connectTo(*camera);
    ASSERT_NE(handle, KOR3D_NO_DEVICE);
    ASSERT_EQ(KOR3D_SetOutputDataType(handle, KOR3D_OUTPUT_FULL_DEPTH), KOR3D_OK);
    ASSERT_EQ(KOR3D_ResetLinkStats(handle), KOR3D_OK);
    // Frames sent before continuous mode are left out; the difference taken after standby is the
    // stream under test.
    const uint64_t sentBefore = camera->framesSent();
    ASSERT_EQ(KOR3D_SetRunMode(handle, KOR3D_RUN_CONTINUOUS), KOR3D_OK);
    ASSERT_TRUE(camera->waitForFrames(sentBefore + 60, 10s));
    std::this_thread::sleep_for(2200ms);  // at least one heartbeat
    ASSERT_EQ(KOR3D_SetRunMode(handle, KOR3D_RUN_STANDBY), KOR3D_OK);
    // Gives frames already on the wire at the switch time to arrive before the count is read.
    std::this_thread::sleep_for(300ms);
    const uint64_t sent = camera->framesSent() - sentBefore;
    KOR3D_LinkStats s = statsOf(handle);
    for (int i = 0; i < 500 && sum(s.framesDecoded) < sent; ++i) {  // the last frames through the stream thread
        std::this_thread::sleep_for(10ms);
        s = statsOf(handle);
    }
    EXPECT_EQ(s.framesDecoded[KOR3D_KIND_FULL_DEPTH], sent);
    EXPECT_EQ(sum(s.framesDecoded), sent);
    // Frames the stream thread takes after the standby command are stored, not announced.
    EXPECT_GT(s.framesAnnounced[KOR3D_KIND_FULL_DEPTH], 0u);
    EXPECT_LE(s.framesAnnounced[KOR3D_KIND_FULL_DEPTH], s.framesDecoded[KOR3D_KIND_FULL_DEPTH]);
    EXPECT_EQ(s.framesLost, 0u);
    EXPECT_EQ(s.droppedBadChecksum + s.droppedBadHead + s.droppedBadTail + s.droppedMalformed, 0u);
    // Only a lower bound: full depth frames are not the only bytes the link receives.
    EXPECT_GE(s.bytesReceived, sent * fl::depth::FullPacketSize);
    EXPECT_GE(s.heartbeatsSent, 1u);
    EXPECT_EQ(s.heartbeatsMissed, 0u);
    EXPECT_GE(s.streamRingHighWater, 1u);
    // Latency: one sample per announced frame, consistent figures.
    EXPECT_EQ(s.latencySamples, sum(s.framesAnnounced));
    EXPECT_GT(s.latencyMaxUs, 0u);
    EXPECT_LE(s.latencyMeanUs, s.latencyMaxUs);
    EXPECT_LE(s.latencyLastUs, s.latencyMaxUs);

    // A reset zeroes frame counts, latency and byte totals while the device stays connected.
    ASSERT_EQ(KOR3D_ResetLinkStats(handle), KOR3D_OK);
    const KOR3D_LinkStats zero = statsOf(handle);
    EXPECT_EQ(sum(zero.framesDecoded), 0u);
    EXPECT_EQ(zero.latencySamples, 0u);
    EXPECT_EQ(zero.bytesReceived, 0u);
    EXPECT_EQ(KOR3D_DisConnect(handle), KOR3D_OK);
}

// One stream of ten pieces: five sound frames (counters 0, 2, 4, 5, 7) and five damaged pieces,
// each dropped under its own reason.
TEST(LinkStats, DamagedPacketsAreDroppedByReasonAndTheNextFrameIsAnnounced) {
    FrameLink link;
    ASSERT_TRUE(link.ok());
    link.announceFrames(true);
    ASSERT_EQ(KOR3D_ResetLinkStats(link.handle), KOR3D_OK);

    auto badCrc = simpleDepthNumbered(1);
    // size - 4 is the CRC's first byte, since the last two bytes are the tail.
    badCrc[badCrc.size() - 4] ^= 0xFF;
    auto badTail = simpleDepthNumbered(3);
    // The last byte belongs to the tail, so the CRC still matches and only the tail check fails.
    badTail[badTail.size() - 1] = 0x00;
    // A sound envelope whose four payload bytes cannot hold a simple depth header: counted as
    // malformed.
    auto malformed = devicePacket(packet_code::SimpleDepth, std::vector<uint8_t>(4, 0));  // shorter than its header
    // Four bytes with no head; the parser must get past them to the next packet, and the test
    // expects a single bad-head drop for them.
    const std::vector<uint8_t> garbage = {0x01, 0x02, 0x03, 0x04};
    auto badCrc2 = simpleDepthNumbered(6);
    badCrc2[10] ^= 0x55;  // a body byte: the CRC no longer matches

    const std::vector<std::vector<uint8_t>> stream = {
        simpleDepthNumbered(0), badCrc, simpleDepthNumbered(2), badTail, simpleDepthNumbered(4),
        malformed, garbage, simpleDepthNumbered(5), badCrc2, simpleDepthNumbered(7)};
    std::vector<uint8_t> bytes;
    for (const auto& p : stream) bytes.insert(bytes.end(), p.begin(), p.end());
    ASSERT_TRUE(link.camera->sendRaw(bytes));
    // Waits until five events, one per sound frame, have been seen.
    ASSERT_TRUE(link.waitFor([](const std::vector<uint8_t>& e) { return e.size() >= 5; }, 5s));

    const KOR3D_LinkStats s = statsAfterSamples(link.handle, 5);
    EXPECT_EQ(s.latencySamples, 5u);
    EXPECT_EQ(s.droppedBadChecksum, 2u);
    EXPECT_EQ(s.droppedBadTail, 1u);
    EXPECT_EQ(s.droppedMalformed, 1u);
    EXPECT_EQ(s.droppedBadHead, 1u) << "one run of garbage is one dropped packet";
    EXPECT_EQ(s.framesDecoded[KOR3D_KIND_SIMPLE_DEPTH], 5u);
    EXPECT_EQ(s.framesAnnounced[KOR3D_KIND_SIMPLE_DEPTH], 5u) << "every sound frame after a dropped one";
    // Counters received: 0, 2, 4, 5, 7, so the gaps are 1 + 1 + 0 + 1 = 3.
    EXPECT_EQ(s.framesLost, 3u) << "counters 1, 3 and 6 never arrived whole";
    EXPECT_EQ(link.events(), std::vector<uint8_t>(5, EVENT_SIMPLE_DEPTH));
}

TEST(LinkStats, SkippedFrameCountersCountTheGap) {
    FrameLink link;
    ASSERT_TRUE(link.ok());
    link.announceFrames(true);
    ASSERT_EQ(KOR3D_ResetLinkStats(link.handle), KOR3D_OK);
    std::vector<uint8_t> bytes;
    // Counters 10, 11, 15, 16, 20 skip 12..14 and 17..19; the amplitude frame below adds 21
    // without a gap.
    for (uint32_t c : {10u, 11u, 15u, 16u, 20u}) {
        const auto p = simpleDepthNumbered(c);
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    // An amplitude frame carries the counter's low 16 bits: 21 follows 20.
    auto amplitude = amplitudePacket(flatImage(100));
    // Offset 8 is the first payload byte. Wrapping bytes 8 to size - 4 in a new device packet
    // gives a CRC that matches the changed counter.
    writeLe16(amplitude.data() + 8, 21);
    amplitude = devicePacket(packet_code::Amplitude, std::vector<uint8_t>(amplitude.begin() + 8, amplitude.end() - 4));
    bytes.insert(bytes.end(), amplitude.begin(), amplitude.end());
    ASSERT_TRUE(link.camera->sendRaw(bytes));
    ASSERT_TRUE(link.waitFor([](const std::vector<uint8_t>& e) { return e.size() >= 6; }, 5s));

    const KOR3D_LinkStats s = statsAfterSamples(link.handle, 6);
    EXPECT_EQ(s.framesLost, 6u) << "12..14 and 17..19";
    EXPECT_EQ(s.framesDecoded[KOR3D_KIND_AMPLITUDE], 1u);
    // Six frames were announced (five depth, one amplitude), so there are six latency samples.
    EXPECT_EQ(s.latencySamples, 6u);
}
