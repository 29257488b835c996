// Frame decoding fed directly with crafted packets, and the packet search in the stream ring.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "link/byte_ring.h"
#include "link/frame_decode.h"
#include "link/frame_store.h"
#include "sdk/link/frames_packets.h"
#include "support/sdk_harness.h"

using namespace kor3d;
using namespace kor3d::test;

namespace {

// Pixel values cycle from 500 to 3499, so no pixel is zero and neighbouring pixels differ; a copy
// that is shifted or cut short fails the comparison.
std::vector<uint16_t> rampImage() {
    std::vector<uint16_t> img(kImagePixels);
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint16_t(500 + i % 3000);
    return img;
}

// Checks the envelope first so that a packet builder that produced a bad packet fails here, before
// the decoder's verdict is read.
DecodeResult decode(const std::vector<uint8_t>& packet, FrameStore& store) {
    EXPECT_EQ(checkDevicePacket(packet.data(), packet.size()), Result::Ok);
    return decodePacket(packet.data(), packet.size(), store);
}

// The same packet with its last n body bytes cut off, sealed again with a sound CRC.
std::vector<uint8_t> cutBody(const std::vector<uint8_t>& packet, size_t n) {
    // The body runs from the end of the head to just before the 4-byte trailer, less n more bytes;
    // devicePacket seals it again under the same code byte (offset 7), so only the decoder's own
    // length checks can reject it.
    std::vector<uint8_t> body(packet.begin() + kDeviceHeadSize, packet.end() - 4 - n);
    return devicePacket(packet[7], body);
}

// The store holds full images and per-ROI pixel arrays, so it lives on the heap rather than the
// stack.
class FrameDecode : public ::testing::Test {
protected:
    std::unique_ptr<FrameStore> store = std::make_unique<FrameStore>();
};

}  // namespace

TEST_F(FrameDecode, SimpleDepthFillsTheStatistics) {
    // Every field gets a distinct value, so two swapped fields in the decoder would show up in the
    // expectations below.
    DepthHeader h{1234, 55, 44, 7, 8, 3000, 100};
    const DecodeResult r = decode(simpleDepthPacket(h), *store);
    EXPECT_EQ(r.kind, PacketKind::SimpleDepth);
    EXPECT_EQ(r.dropReason, nullptr);
    EXPECT_EQ(store->stats.averageDistance, 1234);
    EXPECT_EQ(store->stats.validAverAmplitude, 55);
    EXPECT_EQ(store->stats.allAverAmplitude, 44);
    EXPECT_EQ(store->stats.frameValue1, 7u);
    EXPECT_EQ(store->stats.frameValue2, 8u);
    EXPECT_EQ(store->stats.maxDistance, 3000);
    EXPECT_EQ(store->stats.minDistance, 100);
}

TEST_F(FrameDecode, FullDepthFillsStatisticsAndTheDistanceImage) {
    const auto img = rampImage();
    const auto packet = fullDepthPacket(img);
    // 307200 pixels at 2 bytes each are 614400 bytes; the other 52 are head, depth header and
    // trailer.
    ASSERT_EQ(packet.size(), 614452u);
    EXPECT_EQ(decode(packet, *store).kind, PacketKind::FullDepth);
    EXPECT_EQ(store->stats.averageDistance, 1500);
    EXPECT_TRUE(std::equal(img.begin(), img.end(), store->distance.begin()));
}

TEST_F(FrameDecode, AmplitudeFillsTheImageAndItsThreeStatistics) {
    std::vector<uint16_t> amp(kImagePixels);
    // i * 7 wraps modulo 65536 in the uint16_t cast, so the image still has no repeating short
    // pattern for the comparison to miss.
    for (size_t i = 0; i < amp.size(); ++i) amp[i] = uint16_t(i * 7);
    EXPECT_EQ(decode(amplitudePacket(amp, 321, 12, 4000), *store).kind, PacketKind::Amplitude);
    EXPECT_TRUE(std::equal(amp.begin(), amp.end(), store->amplitude.begin()));
    EXPECT_EQ(store->stats.validAverAmplitude, 321);
    EXPECT_EQ(store->stats.minAmplitude, 12);
    EXPECT_EQ(store->stats.maxAmplitude, 4000);
}

TEST_F(FrameDecode, FullRoiFillsListRecordsAndPixelsByGroupAndId) {
    FullRoiBlock a;
    a.id = 5;
    // Right and bottom are inclusive: 13 - 10 + 1 = 4 columns and 21 - 20 + 1 = 2 rows give the 8
    // pixels listed.
    a.left = 10, a.top = 20, a.right = 13, a.bottom = 21;  // 4 x 2
    a.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    a.further = {11, 12, 13, 14, 15};
    a.further8 = 0x7E;
    FullRoiBlock b;
    b.id = 2;
    // 640 x 480 inclusive corners give 307200 pixels, the largest rectangle that still fits.
    b.left = 0, b.top = 0, b.right = 639, b.bottom = 479;  // the whole image
    b.average = 999;
    EXPECT_EQ(decode(fullRoiPacket(1, {a, b}), *store).kind, PacketKind::FullRoi);

    EXPECT_EQ(store->roiList.group, 1);
    EXPECT_EQ(store->roiList.count, 2);
    EXPECT_EQ(store->roiList.ids[0], 5);
    EXPECT_EQ(store->roiList.ids[1], 2);
    EXPECT_EQ(store->roiList.pixelCount[0], 8u);
    EXPECT_EQ(store->roiList.pixelCount[1], 307200u);

    // Results are indexed by group * 8 + id, so group 1 and id 5 land at slot 13.
    const RoiResult& ra = store->roi[1 * 8 + 5];
    EXPECT_EQ(ra.left, 10);
    EXPECT_EQ(ra.top, 20);
    EXPECT_EQ(ra.right, 13);
    EXPECT_EQ(ra.bottom, 21);
    // These statistics were not set on block a; they are the builder's fill values, checked to
    // prove each field is read from its own offset.
    EXPECT_EQ(ra.allAverAmplitude, 100);
    EXPECT_EQ(ra.validAverAmplitude, 110);
    EXPECT_EQ(ra.averageDistance, 1200);
    EXPECT_EQ(ra.maxDistance, 1300);
    EXPECT_EQ(ra.minDistance, 1100);
    EXPECT_EQ(ra.further[0], 11);
    EXPECT_EQ(ra.further[4], 15);
    EXPECT_EQ(ra.further8, 0x7E);
    EXPECT_EQ(ra.pixelCount, 8u);
    // roiPixels is indexed by position in the list, not by id: a came first (position 0), b second
    // (position 1).
    for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(store->roiPixels[0][i], i + 1);
    EXPECT_EQ(store->roiPixels[1][307199], 999);
    // roiPosition maps an id to its list position; id 2 is b at position 1, and id 3 was not sent,
    // so it gives -1.
    EXPECT_EQ(store->roiPosition(2), 1);
    EXPECT_EQ(store->roiPosition(3), -1);
}

TEST_F(FrameDecode, SimpleRoiReadsElevenValuesWithTheWideSixthInPlaceOfTheByte) {
    SimpleRoiEntry e;
    e.id = 7;
    // Values 0 to 4 fill the five statistics, values[5] goes to further[0], the wide values[6]
    // goes to further[5], and values[7..10] go to further[1..4], as the checks below show.
    e.values = {10, 11, 12, 13, 14, 15, 0x1616, 17, 18, 19, 20};
    EXPECT_EQ(decode(simpleRoiPacket(0, {e}), *store).kind, PacketKind::SimpleRoi);
    EXPECT_EQ(store->roiList.count, 1);
    EXPECT_EQ(store->roiList.ids[0], 7);
    // Group 0 and id 7 give slot 0 * 8 + 7.
    const RoiResult& r = store->roi[7];
    EXPECT_EQ(r.allAverAmplitude, 10);
    EXPECT_EQ(r.validAverAmplitude, 11);
    EXPECT_EQ(r.averageDistance, 12);
    EXPECT_EQ(r.maxDistance, 13);
    EXPECT_EQ(r.minDistance, 14);
    EXPECT_EQ(r.further[0], 15);
    EXPECT_EQ(r.further[5], 0x1616);
    EXPECT_EQ(r.further[1], 17);
    EXPECT_EQ(r.further[4], 20);
}

TEST_F(FrameDecode, SolidRoiClearsTheImageSetsListedPixelsAndZeroesAbsentIds) {
    // The image and a solid slot are filled beforehand, so the test can prove the decoder clears
    // both rather than leaving them as they were.
    store->distance.fill(4321);
    store->solid[6].pixelCount = 77;  // from an earlier frame
    SolidRoiBlock s;
    s.id = 3;
    s.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Indices are row-major over 640 columns: 640 * 100 + 50 is row 100, column 50, and 307199 is
    // the last pixel.
    s.pixels = {{0, 1000}, {640 * 100 + 50, 2000}, {307199, 3000}};
    DepthHeader h;
    h.averageDistance = 1999;
    EXPECT_EQ(decode(solidRoiPacket(4, {s}, h, 0xBEEF), *store).kind, PacketKind::SolidRoi);
    EXPECT_EQ(store->stats.averageDistance, 1999);
    EXPECT_EQ(store->distance[0], 1000);
    EXPECT_EQ(store->distance[640 * 100 + 50], 2000);
    EXPECT_EQ(store->distance[307199], 3000);
    EXPECT_EQ(store->distance[1], 0) << "pixels outside the solid ROIs read 0";
    EXPECT_EQ(store->solidList.group, 4);
    EXPECT_EQ(store->solidList.count, 1);
    EXPECT_EQ(store->solidList.frameValue, 0xBEEFu);
    EXPECT_EQ(store->solid[3].pixelCount, 3u);
    EXPECT_EQ(store->solid[3].values[0], 1);
    EXPECT_EQ(store->solid[3].values[10], 11);
    EXPECT_EQ(store->solid[6].pixelCount, 0u) << "an id the frame did not carry holds nothing stale";
}

TEST_F(FrameDecode, SolidRoiPixelOutsideTheImageIsReportedAndSkipped) {
    DebugCapture debug;
    SolidRoiBlock s;
    s.id = 0;
    // 307200 is one past the last pixel and 0xFFFFFFFF is far past it; both are logged and
    // skipped, while the frame as a whole is still decoded.
    s.pixels = {{307200, 1}, {5, 2222}, {0xFFFFFFFF, 3}};
    EXPECT_EQ(decode(solidRoiPacket(0, {s}), *store).kind, PacketKind::SolidRoi);
    EXPECT_EQ(store->distance[5], 2222);
    EXPECT_TRUE(debug.contains("pixel_index error:307200\n"));
    // The index prints as unsigned decimal; the formatter's %d handles the full 32-bit value.
    EXPECT_TRUE(debug.contains("pixel_index error:4294967295\n"));
}

TEST_F(FrameDecode, HeartbeatReplyAndOtherCodes) {
    EXPECT_EQ(decode(heartbeatReplyPacket(), *store).kind, PacketKind::Heartbeat);
    // 0xA3 is not a code the decoder handles, yet the packet is not counted as a drop.
    const DecodeResult other = decode(devicePacket(0xA3, {0x01, 0x01}), *store);
    EXPECT_EQ(other.kind, PacketKind::None);
    EXPECT_EQ(other.dropReason, nullptr) << "a packet of another code is consumed without effect";
}

// Every malformed frame is dropped whole: the store keeps the previous frame byte for byte.
struct MalformedCase {
    const char* name;
    // The packet is built lazily through a function, so each case makes its own packet only when
    // its test runs.
    std::function<std::vector<uint8_t>()> packet;
};

class MalformedFrame : public ::testing::TestWithParam<MalformedCase> {};

// Builds a full-ROI block from inclusive corners, leaving its other fields at the builder's
// defaults.
FullRoiBlock block(uint8_t id, uint16_t l, uint16_t t, uint16_t r, uint16_t b) {
    FullRoiBlock s;
    s.id = id;
    s.left = l, s.top = t, s.right = r, s.bottom = b;
    return s;
}

TEST_P(MalformedFrame, IsDroppedWholeAndTheStoreKeepsThePreviousFrame) {
    // A full depth, a full ROI and a solid ROI frame are decoded first, so that every part of the
    // store holds data a faulty partial write would change.
    auto store = std::make_unique<FrameStore>();
    // A previous frame of every kind.
    decodePacket(fullDepthPacket(rampImage()).data(), 614452, *store);
    const auto roi = fullRoiPacket(0, {block(1, 0, 0, 9, 9)});
    decodePacket(roi.data(), roi.size(), *store);
    SolidRoiBlock s;
    s.id = 2;
    s.pixels = {{10, 10}};
    const auto solid = solidRoiPacket(0, {s});
    decodePacket(solid.data(), solid.size(), *store);
    auto before = std::make_unique<FrameStore>();
    // A byte-for-byte snapshot; the memcmp below therefore also catches writes to fields no
    // individual expectation looks at.
    std::memcpy(static_cast<void*>(before.get()), store.get(), sizeof(FrameStore));

    const auto packet = GetParam().packet();
    // With CRC and markers intact, the rejection can only come from the decoder's checks on the
    // body.
    ASSERT_EQ(checkDevicePacket(packet.data(), packet.size()), Result::Ok) << "the envelope itself is sound";
    const DecodeResult r = decodePacket(packet.data(), packet.size(), *store);
    EXPECT_EQ(r.kind, PacketKind::None);
    EXPECT_NE(r.dropReason, nullptr);
    EXPECT_EQ(std::memcmp(before.get(), store.get(), sizeof(FrameStore)), 0) << "nothing written";
}

// The cases cover bodies that are too short, rectangles that are inverted or reach column 640 or
// row 480, counts above 8, ids above 7, repeated ids, groups outside the store and counts that
// would wrap; the last lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedFrame,
    ::testing::Values(
        MalformedCase{"SimpleDepthShorterThanItsHeader", [] { return cutBody(simpleDepthPacket(), 1); }},
        MalformedCase{"FullDepthOneByteShort", [] { return cutBody(fullDepthPacket(rampImage()), 1); }},
        MalformedCase{"FullDepthHeaderOnly", [] { return cutBody(fullDepthPacket(rampImage()), 614400); }},
        MalformedCase{"AmplitudeOneByteShort", [] { return cutBody(amplitudePacket(rampImage()), 1); }},
        MalformedCase{"FullRoiShorterThanItsHead", [] { return devicePacket(0x17, {1, 0}); }},
        MalformedCase{"FullRoiRectangleInvertedHorizontally", [] { return fullRoiPacket(0, {block(0, 10, 0, 9, 5)}); }},
        MalformedCase{"FullRoiRectangleInvertedVertically", [] { return fullRoiPacket(0, {block(0, 0, 6, 5, 5)}); }},
        MalformedCase{"FullRoiWiderThanTheImage", [] { return fullRoiPacket(0, {block(0, 600, 0, 640, 1)}); }},
        MalformedCase{"FullRoiTallerThanTheImage", [] { return fullRoiPacket(0, {block(0, 0, 470, 1, 480)}); }},
        MalformedCase{"FullRoiHugeRectangle",
                      [] {
                          // A rectangle of 65536 x 65536 pixels overflows a 32-bit pixel count, so
                          // the decoder must reject it before it sizes or reads anything from it.
                          auto b = block(0, 0, 0, 65535, 65535);
                          b.pixels = {1, 2};  // what the packet holds is far less than the rectangle
                          return fullRoiPacket(0, {b});
                      }},
        MalformedCase{"FullRoiPixelsBeyondThePacket",
                      [] { return cutBody(fullRoiPacket(0, {block(0, 0, 0, 9, 9)}), 2); }},
        MalformedCase{"FullRoiCountsMoreBlocksThanSent",
                      [] { return fullRoiPacket(0, {block(0, 0, 0, 1, 1)}, 2); }},
        MalformedCase{"FullRoiMoreThanEight", [] { return fullRoiPacket(0, {block(0, 0, 0, 1, 1)}, 9); }},
        MalformedCase{"FullRoiIdAboveSeven", [] { return fullRoiPacket(0, {block(8, 0, 0, 1, 1)}); }},
        MalformedCase{"FullRoiSameIdTwice",
                      [] { return fullRoiPacket(0, {block(3, 0, 0, 1, 1), block(3, 5, 5, 6, 6)}); }},
        MalformedCase{"FullRoiGroupBeyondTheStore", [] { return fullRoiPacket(uint8_t(kRoiGroups), {block(0, 0, 0, 1, 1)}); }},
        MalformedCase{"SimpleRoiMoreThanEight", [] { return simpleRoiPacket(0, {SimpleRoiEntry{}}, 9); }},
        MalformedCase{"SimpleRoiEntriesBeyondThePacket", [] { return simpleRoiPacket(0, {SimpleRoiEntry{}}, 2); }},
        MalformedCase{"SimpleRoiIdAboveSeven", [] { return simpleRoiPacket(0, {SimpleRoiEntry{200, {}}}); }},
        MalformedCase{"SimpleRoiGroupBeyondTheStore", [] { return simpleRoiPacket(255, {SimpleRoiEntry{}}); }},
        MalformedCase{"SolidRoiShorterThanItsHead", [] { return cutBody(solidRoiPacket(0, {}), 1); }},
        MalformedCase{"SolidRoiMoreThanEight",
                      [] {
                          auto p = solidRoiPacket(0, {});
                          // Byte 40 of the whole packet is overwritten with a count of 9, which
                          // breaks the CRC.
                          p[40] = 9;
                          // The 8 head bytes and 4 trailer bytes are stripped and the body is
                          // sealed again under code 0x21, so only the count is wrong.
                          return devicePacket(0x21, std::vector<uint8_t>(p.begin() + 8, p.end() - 4));
                      }},
        MalformedCase{"SolidRoiIdAboveSeven", [] { return solidRoiPacket(0, {SolidRoiBlock{8, {}, {{1, 1}}, -1}}); }},
        MalformedCase{"SolidRoiPixelCountBeyondThePacket",
                      [] { return solidRoiPacket(0, {SolidRoiBlock{1, {}, {{1, 1}, {2, 2}}, 3}}); }},
        MalformedCase{"SolidRoiPixelCountThatWouldWrap",
                      [] { return solidRoiPacket(0, {SolidRoiBlock{1, {}, {{1, 1}}, 0xFFFFFFFF}}); }},
        MalformedCase{"SolidRoiBlockBeyondThePacket",
                      [] { return cutBody(solidRoiPacket(0, {SolidRoiBlock{1, {}, {}, -1}}), 1); }},
        MalformedCase{"SolidRoiSameIdTwice",
                      [] {
                          // The first block alone would be valid; the repeated id must still drop
                          // the whole frame, including that first block.
                          return solidRoiPacket(0, {SolidRoiBlock{1, {}, {{1, 1}}, -1}, SolidRoiBlock{1, {}, {}, -1}});
                      }}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(FrameDrop, StreamThreadReportsTheDropWithItsReason) {
    // The reason is a plain text, fit for the debug line the stream thread emits.
    auto store = std::make_unique<FrameStore>();
    const auto p = fullRoiPacket(0, {block(9, 0, 0, 1, 1)});
    // Id 9 fails the id check before anything else in the block, and the reason comes back as a
    // fixed string.
    EXPECT_STREQ(decodePacket(p.data(), p.size(), *store).dropReason, "ROI id above 7");
}

TEST(ByteReaderTest, RecordsAnOverflowOnceAndReadsZeroPastTheEnd) {
    const uint8_t data[] = {1, 2, 3, 4, 5};
    ByteReader r(data, sizeof data);
    // Little-endian read of bytes 1 to 4: 02 03 04 05 reads as 0x05040302.
    EXPECT_EQ(r.u32(1), 0x05040302u);
    EXPECT_FALSE(r.overflowed());
    // Offset 4 plus 2 bytes needs index 5, which is past the 5-byte view, so the read yields 0 and
    // sets the flag.
    EXPECT_EQ(r.u16(4), 0) << "straddles the end";
    EXPECT_TRUE(r.overflowed());
    EXPECT_EQ(r.u8(0), 1) << "reads inside the view still work";
    EXPECT_TRUE(r.overflowed()) << "and the overflow stays recorded";
    // An offset plus a length that would wrap past SIZE_MAX must be refused rather than wrap to a
    // small, in-range end.
    EXPECT_EQ(r.bytes(0, SIZE_MAX), nullptr) << "a length that would wrap is refused";
    EXPECT_EQ(r.bytes(SIZE_MAX, 1), nullptr);
}

// --- Packet search in the stream ring ---------------------------------------------------------

class StreamRing : public ::testing::Test {
protected:
    // 2 MiB holds a whole 614452-byte depth packet with room to spare.
    ByteRing ring{size_t(1) << 21};
    std::vector<uint8_t> buf = std::vector<uint8_t>(kPacketBufferSize);

    void put(const std::vector<uint8_t>& bytes) { ring.put(bytes.data(), bytes.size()); }
    PacketAssembly assembly;
    TakeResult take() { return takePacket(ring, buf.data(), buf.size(), assembly, 0); }
    void reset() {
        ring.discardAll();
        assembly = PacketAssembly{};
    }
    // Takes until the ring yields nothing more; returns the codes of the packets found.
    std::vector<uint8_t> drain() {
        std::vector<uint8_t> codes;
        // The guard bounds the loop if take never settles; fewer than 2 bytes cannot hold the
        // two-byte start marker.
        for (int guard = 0; guard < 1000 && ring.buffered() >= 2; ++guard) {
            const TakeResult t = take();
            if (t.status == TakeStatus::Packet) codes.push_back(buf[7]);
            // No more bytes will arrive in this test, so a partial packet ends the drain.
            if (t.status == TakeStatus::Incomplete) break;
        }
        return codes;
    }
};

// 614452 bytes in 1460-byte segments arrive in 421 puts; only the final put completes the packet.
TEST_F(StreamRing, FrameSplitIntoManySegmentsIsTakenOnceAfterItsLastByte) {
    const auto packet = fullDepthPacket(rampImage());
    constexpr size_t kSegment = 1460;
    size_t sent = 0;
    int taken = 0;
    while (sent < packet.size()) {
        const size_t n = std::min(kSegment, packet.size() - sent);
        ring.put(packet.data() + sent, n);
        sent += n;
        const TakeResult t = take();
        if (sent < packet.size()) {
            ASSERT_EQ(t.status, TakeStatus::Incomplete) << "at " << sent;
            // needed is the total byte count the packet requires, known once its length field has
            // arrived, so it is above what has been sent and at most the packet size.
            EXPECT_GT(t.needed, sent);
            EXPECT_LE(t.needed, packet.size());
            EXPECT_EQ(ring.buffered(), sent) << "nothing consumed before the packet is whole";
        } else {
            ASSERT_EQ(t.status, TakeStatus::Packet);
            ++taken;
        }
    }
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(std::memcmp(buf.data(), packet.data(), packet.size()), 0);
    EXPECT_EQ(ring.buffered(), 0u);
    // With the ring empty, take reports Nothing rather than Incomplete.
    EXPECT_EQ(take().status, TakeStatus::Nothing);
}

TEST_F(StreamRing, StrayBytesSkipTwoAtATime) {
    struct Case {
        size_t stray;
        bool firstFound;
    };
    // The search steps two bytes at a time, so an even run of stray bytes keeps it in step with
    // the first packet's marker, while an odd run makes it miss that packet.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, false}, Case{6, true}}) {
        SCOPED_TRACE(c.stray);
        reset();
        put(std::vector<uint8_t>(c.stray, 0x00));
        put(simpleDepthPacket());
        // An odd count throws the search off by one byte: one more stray byte puts it back in step.
        if (c.stray % 2 == 1) put({0x00});
        put(amplitudePacket({}));
        const auto codes = drain();
        const std::vector<uint8_t> expected =
            c.firstFound ? std::vector<uint8_t>{0x19, 0x10} : std::vector<uint8_t>{0x10};
        EXPECT_EQ(codes, expected);
    }
}

TEST_F(StreamRing, PacketWithBadChecksumOrTailIsDroppedAndTheNextOneTaken) {
    auto badCrc = simpleDepthPacket();
    // Flipping the first checksum byte keeps the length and markers valid, so only the CRC check
    // fails.
    badCrc[badCrc.size() - 4] ^= 0xFF;
    auto badTail = simpleDepthPacket();
    // The last byte is the end marker; 0x5F makes it wrong while the CRC still matches.
    badTail[badTail.size() - 1] = 0x5F;
    for (const auto& [bad, verdict] : {std::pair{badCrc, Result::BadChecksum}, std::pair{badTail, Result::BadMarkers}}) {
        reset();
        put(bad);
        put(heartbeatReplyPacket());
        const TakeResult t = take();
        // One take call drops the bad packet and returns the heartbeat after it, reporting the
        // dropped packet's verdict in lastCheck.
        ASSERT_EQ(t.status, TakeStatus::Packet);
        EXPECT_EQ(buf[7], packet_code::Heartbeat);
        EXPECT_EQ(t.lastCheck, verdict);
        EXPECT_EQ(ring.buffered(), 0u);
    }
}

TEST_F(StreamRing, ImpossibleLengthCostsOneByte) {
    // Lengths of 0 and 5 are too short to hold a packet, kPacketBufferSize does not fit the
    // buffer, and 0xFFFFFFFF would overflow.
    for (const uint32_t L : {0u, 5u, uint32_t(kPacketBufferSize), 0xFFFFFFFFu}) {
        reset();
        std::vector<uint8_t> head = {0xF5, 0x5F, 0, 0, 0, 0};
        writeLe32(head.data() + 2, L);
        put(head);
        const TakeResult t = take();
        EXPECT_EQ(t.status, TakeStatus::Nothing);
        // Only the first marker byte is consumed, 6 - 1 = 5 bytes remain, and no marker pair
        // follows, so take reports Nothing.
        EXPECT_EQ(ring.buffered(), 5u) << "L = " << L;
    }
}

TEST_F(StreamRing, HeadWithoutItsLengthYetWaitsForMore) {
    put({0xF5, 0x5F, 0x06});
    const TakeResult t = take();
    EXPECT_EQ(t.status, TakeStatus::Nothing);
    // The marker plus the 4-byte length make 6 bytes, which must arrive before the length can be
    // read.
    EXPECT_EQ(t.needed, 6u);
    EXPECT_EQ(ring.buffered(), 3u) << "nothing consumed";
}
