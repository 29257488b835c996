// The _CB accessors: each frame kind over the link raises its event and serves its values inside
// the callback; accessors refuse other events and bad arguments with their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/device.h"
#include "link/frame_store.h"
#include "sdk/link/frames_link.h"
#include "sdk/link/frames_packets.h"
#include "support/sdk_harness.h"

// Fields of the packed public records (points, solid-ROI results) are compared as copies (+x):
// an assertion takes its arguments by reference, and a reference to a packed field may be
// misaligned.

using namespace kor3d;
using namespace kor3d::test;
using namespace std::chrono_literals;

namespace {

// Logged by an accessor whose events do not include the device's last event. It is compared whole,
// newline included.
const std::string kMismatch = "This access does not match the notification event!\n";

// Results of the accessors called inside one callback.
struct Seen {
    // The event seen by the probe. It stays 0 if the probe never ran.
    uint8_t event = 0;
    std::vector<uint8_t> codes;       // result codes in call order
    std::vector<uint16_t> values;     // 16-bit outputs in call order
    std::vector<uint16_t> image;      // distance or amplitude image
    std::vector<uint8_t> gray;
    // Sized for one point per pixel, the largest cloud a full depth frame gives.
    std::vector<KOR3D_Point3D> points = std::vector<KOR3D_Point3D>(kImagePixels);
    uint32_t pointCount = 0;
    // Sized for a whole image, so an ROI of any size fits and the tests can check where copying
    // stopped.
    std::vector<uint16_t> roiPixels = std::vector<uint16_t>(kImagePixels);
    uint16_t rect[4] = {};
    // ROI group, ROI count and up to eight ROI ids, as KOR3D_GetOutRoiParam_CB writes them.
    uint8_t group = 0, count = 0, ids[8] = {};
    // Indexed by ROI id, with one record for each id 0 to 7.
    KOR3D_SolidRoiParam solid[8] = {};
};

// Rows of 640 pixels alternate between 1000 (even rows) and 1001 (odd rows). Pixel 640 starts row
// 1, so it reads 1001, and with the point cloud on its z is 1.001.
std::vector<uint16_t> stripes() {
    std::vector<uint16_t> img(kImagePixels);
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint16_t(1000 + (i / 640) % 2);  // flat to the filter
    return img;
}

class Accessors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(link.ok());
        // The device record keeps the point-cloud mode from one link to the next.
        ASSERT_EQ(KOR3D_SetPointCloudMode(link.handle, 0, 0), KOR3D_OK);
        // Frames raise events from here on. With announceFrames(false) they only land in the
        // store, as the standby test shows.
        link.announceFrames(true);
    }
    // Sends a frame, runs `probe` inside its callback and returns what it saw.
    Seen frame(const std::vector<uint8_t>& packet, const std::function<void(uint8_t, Seen&)>& probe) {
        Seen seen;
        // The probe captures seen by reference. It is cleared after the wait so that no later
        // frame calls it after seen has been returned.
        link.setProbe([&](uint8_t h, uint8_t event) {
            seen.event = event;
            probe(h, seen);
        });
        const uint8_t event = link.sendAndWait(packet);
        link.setProbe(nullptr);
        // Equal events show that the probe ran inside the callback of this very frame.
        EXPECT_EQ(event, seen.event);
        return seen;
    }
    FrameLink link;
};

}  // namespace

TEST_F(Accessors, SimpleDepthServesTheStatisticsOnly) {
    // In the expectations these header values come back as average 1111, valid average amplitude
    // 222, all-average amplitude 333, max 4444 and min 555.
    DepthHeader h{1111, 222, 333, 1, 2, 4444, 555};
    const Seen s = frame(simpleDepthPacket(h), [](uint8_t id, Seen& s) {
        uint16_t v = 0;
        for (auto get : {KOR3D_GetAverageDistance_CB, KOR3D_GetMaxDistance_CB, KOR3D_GetMinDistance_CB,
                         KOR3D_GetValidAverAmplitude_CB, KOR3D_GetAllAverAmplitude_CB}) {
            s.codes.push_back(get(id, &v));
            s.values.push_back(v);
        }
        s.image.resize(kImagePixels);
        s.codes.push_back(KOR3D_GetDistanceData_CB(id, s.image.data()));
    });
    EXPECT_EQ(s.event, EVENT_SIMPLE_DEPTH);
    // The five statistics are served, and the distance image is refused on this event (the last
    // code, 2).
    EXPECT_EQ(s.codes, (std::vector<uint8_t>{1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(s.values, (std::vector<uint16_t>{1111, 4444, 555, 222, 333}));
}

// Without point-cloud mode the frame raises EVENT_FULL_DEPTH and the cloud is refused. With mode 1
// the same packet raises EVENT_DEPTH_POINT_CLOUD and yields one point per pixel, z being the
// distance in millimetres over 1000.
TEST_F(Accessors, FullDepthWithAndWithoutPointCloud) {
    const auto img = stripes();
    const auto packet = fullDepthPacket(img);
    auto probe = [](uint8_t id, Seen& s) {
        s.image.resize(kImagePixels);
        s.codes.push_back(KOR3D_GetDistanceData_CB(id, s.image.data()));
        s.codes.push_back(KOR3D_GetPointCloudData_CB(id, s.points.data(), &s.pointCount));
    };
    const Seen off = frame(packet, probe);
    EXPECT_EQ(off.event, EVENT_FULL_DEPTH);
    EXPECT_EQ(off.codes, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(off.image, img);

    ASSERT_EQ(KOR3D_SetPointCloudMode(link.handle, 1, 0), KOR3D_OK);
    const Seen on = frame(packet, probe);
    EXPECT_EQ(on.event, EVENT_DEPTH_POINT_CLOUD);
    EXPECT_EQ(on.codes, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(on.image, img);
    EXPECT_EQ(on.pointCount, kImagePixels);
    EXPECT_EQ(+on.points[0].z, 1.0);
    // Pixel 640 is the first of row 1, at distance 1001, so its z is 1.001.
    EXPECT_EQ(+on.points[640].z, 1.001);
}

// A full depth frame is filtered and converted row by row while it arrives. One that then fails
// its CRC is dropped whole: the accessors still serve the frame before it, and the next sound
// frame is served whole.
TEST_F(Accessors, FrameFailingItsChecksumAfterItsRowsWereProcessedLeavesThePreviousFrame) {
    ASSERT_EQ(KOR3D_SetPointCloudMode(link.handle, 1, 0), KOR3D_OK);
    auto probe = [](uint8_t id, Seen& s) {
        s.image.resize(kImagePixels);
        s.codes.push_back(KOR3D_GetDistanceData_CB(id, s.image.data()));
        s.codes.push_back(KOR3D_GetPointCloudData_CB(id, s.points.data(), &s.pointCount));
    };
    const auto first = stripes();
    const Seen before = frame(fullDepthPacket(first), probe);
    ASSERT_EQ(before.event, EVENT_DEPTH_POINT_CLOUD);
    ASSERT_EQ(before.image, first);

    // Other distances everywhere, so that a row of it leaking into the served images shows.
    auto bad = fullDepthPacket(std::vector<uint16_t>(kImagePixels, 3000));
    // Flips a byte four from the end, after every pixel row, so the rows arrive intact and only
    // the frame's check fails.
    bad[bad.size() - 4] ^= 0xFF;
    // The drop count before the bad frame. The wait below ends when it moves.
    const uint64_t drops = link.dev().stats.droppedBadChecksum.load();
    // In pieces with pauses, so that its rows are processed before its last bytes come.
    constexpr size_t kPieces = 8;
    // The +1 lets eight pieces cover the whole packet. For 800 bytes a piece is 101, starting at
    // 0, 101, ... up to 707, and the last piece is 93 bytes long.
    const size_t piece = bad.size() / kPieces + 1;
    for (size_t off = 0; off < bad.size(); off += piece) {
        const size_t end = std::min(bad.size(), off + piece);
        ASSERT_TRUE(link.camera->sendRaw(std::vector<uint8_t>(bad.begin() + long(off), bad.begin() + long(end))));
        std::this_thread::sleep_for(5ms);
    }
    // Waits up to about five seconds for the drop to be counted.
    for (int i = 0; i < 5000 && link.dev().stats.droppedBadChecksum.load() == drops; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(link.dev().stats.droppedBadChecksum.load(), drops + 1);
    // Only the first frame's event was raised.
    EXPECT_EQ(link.events().size(), 1u) << "the bad frame raised no event";

    // The stream thread is idle now (the frame before was announced and the bad one dropped), so
    // the store is read here, outside any callback, without a race.
    Seen after;
    // lastEvent still holds the first frame's event, so the accessors accept the call.
    probe(link.handle, after);
    EXPECT_EQ(after.codes, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(after.image, first);
    EXPECT_EQ(after.pointCount, before.pointCount);
    // The packed points are compared byte for byte over the first frame's point count.
    EXPECT_EQ(std::memcmp(after.points.data(), before.points.data(), before.pointCount * sizeof(KOR3D_Point3D)), 0);

    // The next sound frame is served whole: its last pixel, at 2000 mm, gives z = 2.0.
    const Seen next = frame(fullDepthPacket(std::vector<uint16_t>(kImagePixels, 2000)), probe);
    EXPECT_EQ(next.event, EVENT_DEPTH_POINT_CLOUD);
    EXPECT_EQ(next.image, std::vector<uint16_t>(kImagePixels, 2000));
    EXPECT_EQ(next.pointCount, kImagePixels);
    EXPECT_EQ(+next.points[kImagePixels - 1].z, 2.0);
}

TEST_F(Accessors, AmplitudeServesImageGrayscaleAndItsStatistics) {
    // Amplitude is 100 everywhere, 10 at pixel 7 and 900 at pixels 1000 to 1009, matching the
    // minimum 10 and maximum 900 passed with the packet.
    std::vector<uint16_t> amp(kImagePixels, 100);
    amp[7] = 10;
    for (int k = 0; k < 10; ++k) amp[size_t(1000 + k)] = 900;
    const Seen s = frame(amplitudePacket(amp, 150, 10, 900), [](uint8_t id, Seen& s) {
        s.image.resize(kImagePixels);
        s.gray.resize(kImagePixels);
        s.codes.push_back(KOR3D_GetAmplitudeData_CB(id, s.image.data()));
        s.codes.push_back(KOR3D_GetGrayscaleData_CB(id, s.gray.data()));
        uint16_t v = 0;
        for (auto get : {KOR3D_GetMaxAmplitudeData_CB, KOR3D_GetMinAmplitudeData_CB, KOR3D_GetValidAverAmplitude_CB,
                         KOR3D_GetAverageDistance_CB}) {
            s.codes.push_back(get(id, &v));
            s.values.push_back(v);
        }
    });
    EXPECT_EQ(s.event, EVENT_AMPLITUDE);
    // The image, grayscale and three amplitude statistics are served, and the average distance is
    // refused on this event.
    EXPECT_EQ(s.codes, (std::vector<uint8_t>{1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(s.image, amp);
    EXPECT_EQ(std::vector<uint16_t>(s.values.begin(), s.values.begin() + 3), (std::vector<uint16_t>{900, 10, 150}));
    EXPECT_EQ(s.gray[7], 0);
    EXPECT_EQ(s.gray[1005], 255);
    // Grayscale scales each amplitude between min and max to 0..255 in integer arithmetic. Pixel 7
    // (10) gives 0 and pixel 1005 (900) gives 255. Pixel 0 gives (100 - 10) * 255 / 890 = 22950 /
    // 890 = 25.
    EXPECT_EQ(s.gray[0], (100 - 10) * 255 / (900 - 10));
}

TEST_F(Accessors, FullRoiServesListPixelsRectangleStatisticsAndRoiPoints) {
    // ROI 6 covers columns 100 to 109 and rows 50 to 59, 10 by 10 = 100 pixels.
    FullRoiBlock a;
    a.id = 6;
    a.left = 100, a.top = 50, a.right = 109, a.bottom = 59;
    a.pixels.assign(100, 1200);
    a.pixels[0] = 0;  // skipped by the ROI point cloud
    a.average = 1234, a.maxDistance = 1300, a.minDistance = 1100, a.allAver = 77, a.validAver = 88;
    // ROI 1 spans 0 to 5 in both directions, 6 by 6 = 36 pixels. It gives the list a second id.
    FullRoiBlock b;
    b.id = 1;
    b.left = 0, b.top = 0, b.right = 5, b.bottom = 5;
    const auto packet = fullRoiPacket(1, {a, b});
    // The edge filter flag is cleared in the device record, and the served ROI pixels and values
    // then equal those sent.
    link.dev().edgeFilterOn = 0;
    auto probe = [](uint8_t id, Seen& s) {
        s.codes.push_back(KOR3D_GetOutRoiParam_CB(id, &s.group, &s.count, s.ids));
        s.codes.push_back(KOR3D_GetOutRoiDistanceData_CB(id, 6, s.roiPixels.data(), s.rect));
        uint16_t v = 0;
        for (auto get : {KOR3D_GetOutRoiAverageDistance_CB, KOR3D_GetOutRoiMaxDistance_CB, KOR3D_GetOutRoiMinDistance_CB,
                         KOR3D_GetOutRoiAllAverAmplitude_CB, KOR3D_GetOutRoiValidAverAmplitude_CB}) {
            s.codes.push_back(get(id, 6, &v));
            s.values.push_back(v);
        }
        s.codes.push_back(KOR3D_GetOutRoiPointCloudData_CB(id, 6, s.points.data(), &s.pointCount));
        s.codes.push_back(KOR3D_GetOutRoiAverageDistance_CB(id, 3, &s.rect[0]));  // not in this frame
    };
    const Seen off = frame(packet, probe);
    EXPECT_EQ(off.event, EVENT_FULL_ROI);
    // Seven codes are served. Then the ROI cloud is refused because point-cloud mode is off, and
    // the absent ROI 3 is refused.
    EXPECT_EQ(off.codes, (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(off.group, 1);
    EXPECT_EQ(off.count, 2);
    EXPECT_EQ(off.ids[0], 6);
    // Ids are listed in the order the blocks were packed, 6 before 1.
    EXPECT_EQ(off.ids[1], 1);
    EXPECT_EQ(std::vector<uint16_t>(off.roiPixels.begin(), off.roiPixels.begin() + 100), a.pixels);
    EXPECT_EQ(off.roiPixels[100], 0) << "only the ROI's own pixel count is copied";
    EXPECT_EQ(off.values, (std::vector<uint16_t>{1234, 1300, 1100, 77, 88}));

    ASSERT_EQ(KOR3D_SetPointCloudMode(link.handle, 1, 0), KOR3D_OK);
    const Seen on = frame(packet, [](uint8_t id, Seen& s) {
        s.codes.push_back(KOR3D_GetOutRoiPointCloudData_CB(id, 6, s.points.data(), &s.pointCount));
        uint32_t total = 0;
        // The whole-frame cloud is written from element 1000 on, so it does not overwrite the 99
        // ROI points at the start.
        s.codes.push_back(KOR3D_GetPointCloudData_CB(id, s.points.data() + 1000, &total));
        s.values.push_back(uint16_t(total));
    });
    EXPECT_EQ(on.event, EVENT_ROI_POINT_CLOUD);
    EXPECT_EQ(on.codes, (std::vector<uint8_t>{1, 1}));
    // 100 pixels minus the one at distance 0 leave 99 points. The first point, at 1200 mm, gives z
    // = 1.2.
    EXPECT_EQ(on.pointCount, 99u);
    EXPECT_EQ(+on.points[0].z, 1.2);
    EXPECT_EQ(on.values[0], 99 + 36) << "the frame's cloud holds every ROI's points";
}

TEST_F(Accessors, SimpleRoiServesListAndStatisticsButNoPixels) {
    SimpleRoiEntry e;
    e.id = 4;
    // Each entry has eleven values, and the average distance comes from the third, 33.
    e.values = {31, 32, 33, 34, 35, 0, 0, 0, 0, 0, 0};
    const Seen s = frame(simpleRoiPacket(0, {e}), [](uint8_t id, Seen& s) {
        s.codes.push_back(KOR3D_GetOutRoiParam_CB(id, &s.group, &s.count, s.ids));
        uint16_t v = 0;
        s.codes.push_back(KOR3D_GetOutRoiAverageDistance_CB(id, 4, &v));
        s.values.push_back(v);
        s.codes.push_back(KOR3D_GetOutRoiDistanceData_CB(id, 4, s.roiPixels.data(), s.rect));
    });
    EXPECT_EQ(s.event, EVENT_SIMPLE_ROI);
    // A simple ROI frame carries no pixels, so the distance data accessor is refused.
    EXPECT_EQ(s.codes, (std::vector<uint8_t>{1, 1, 2}));
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.ids[0], 4);
    EXPECT_EQ(s.values[0], 33);
}

TEST_F(Accessors, SolidRoiServesRecordsAndTheSparseImage) {
    link.dev().edgeFilterOn = 0;
    SolidRoiBlock b;
    b.id = 5;
    // The first of the eleven values is not exported, so values[0] reads 2 and values[9] reads 11.
    b.values = {0xDEAD, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Pixels are given as (index, distance): row 10 columns 10 and 11, and row 11 column 10 at
    // distance 0.
    b.pixels = {{640 * 10 + 10, 1500}, {640 * 10 + 11, 1600}, {640 * 11 + 10, 0}};
    const auto packet = solidRoiPacket(3, {b});
    auto probe = [](uint8_t id, Seen& s) {
        s.codes.push_back(KOR3D_GetOutSolidRoiParam_CB(id, s.solid));
        s.image.resize(kImagePixels);
        s.codes.push_back(KOR3D_GetDistanceData_CB(id, s.image.data()));
        s.codes.push_back(KOR3D_GetPointCloudData_CB(id, s.points.data(), &s.pointCount));
    };
    const Seen off = frame(packet, probe);
    EXPECT_EQ(off.event, EVENT_SOLID_ROI);
    EXPECT_EQ(off.codes, (std::vector<uint8_t>{1, 1, 2}));
    // Records are indexed by ROI id, so ROI 5's record is solid[5].
    EXPECT_EQ(off.solid[5].group, 3);
    EXPECT_EQ(off.solid[5].count, 1);
    EXPECT_EQ(+off.solid[5].pixelCount, 3u);
    EXPECT_EQ(+off.solid[5].values[0], 2) << "the first of the eleven values is not exported";
    EXPECT_EQ(+off.solid[5].values[9], 11);
    EXPECT_EQ(off.solid[0].count, 1) << "the count is in every record";
    EXPECT_EQ(+off.solid[0].pixelCount, 0u);
    EXPECT_EQ(off.image[640 * 10 + 11], 1600);
    // The sparse image holds only the two nonzero pixels. Every other pixel, the zero-distance one
    // included, is 0.
    EXPECT_EQ(std::count(off.image.begin(), off.image.end(), 0), long(kImagePixels - 2));

    ASSERT_EQ(KOR3D_SetPointCloudMode(link.handle, 1, 0), KOR3D_OK);
    const Seen on = frame(packet, probe);
    EXPECT_EQ(on.event, EVENT_DEPTH_POINT_CLOUD);
    EXPECT_EQ(on.codes, (std::vector<uint8_t>{1, 1, 1}));
    // The zero-distance pixel yields no point, which leaves 2.
    EXPECT_EQ(on.pointCount, 2u);
}

TEST_F(Accessors, FramesInStandbyLandInTheStoreButRaiseNoEvent) {
    DebugCapture debug;
    // Frames now reach the store without an event, as in standby.
    link.announceFrames(false);
    ASSERT_TRUE(link.camera->sendRaw(simpleDepthPacket()));
    // A malformed frame behind it: its drop line shows that the stream thread got past both.
    ASSERT_TRUE(link.camera->sendRaw(simpleRoiPacket(0, {SimpleRoiEntry{9, {}}})));
    // Id 9 is beyond the ids 0 to 7, so this frame is dropped with this line.
    const std::string drop = "Frame 0x16 dropped: ROI id above 7\n";
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!debug.contains(drop) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(debug.contains(drop));
    link.announceFrames(true);
    // The frame sent before is not announced late: the next event is the next frame's.
    EXPECT_EQ(link.sendAndWait(amplitudePacket({})), EVENT_AMPLITUDE);
    // The event list holds only the amplitude event and nothing from the depth frame sent earlier.
    EXPECT_EQ(link.events(), (std::vector<uint8_t>{EVENT_AMPLITUDE}));
}

// --- Without a link: the last event and the store set by hand -----------------------------------

namespace {

// A device slot no test connects; its store is made here when no connect made it yet.
constexpr uint8_t kSlot = 3;
// Slot 3's store is the same object for every test below, so values one test sets stay for the
// next unless reset.
FrameStore& slotStore() {
    Device& dev = device(kSlot);
    if (!dev.frames) dev.frames = std::make_unique<FrameStore>();
    return *dev.frames;
}

// served lists the last-event values the accessor accepts. call runs it on a handle and returns
// its result code.
struct AccessorCase {
    const char* name;
    std::vector<uint8_t> served;
    std::function<uint8_t(uint8_t)> call;
};

std::vector<AccessorCase> accessorCases() {
    // The outputs are static so the captureless lambdas below can reach them.
    static uint16_t v;
    static std::vector<uint16_t> image(kImagePixels);
    static std::vector<uint8_t> gray(kImagePixels);
    static std::vector<KOR3D_Point3D> points(kImagePixels);
    static uint32_t n;
    static uint8_t g, c, ids[8];
    static KOR3D_SolidRoiParam solid[8];
    static uint16_t rect[4];
    return {
        {"AverageDistance", {2, 3, 5}, [](uint8_t h) { return KOR3D_GetAverageDistance_CB(h, &v); }},
        {"MaxDistance", {2, 3, 5}, [](uint8_t h) { return KOR3D_GetMaxDistance_CB(h, &v); }},
        {"MinDistance", {2, 3, 5}, [](uint8_t h) { return KOR3D_GetMinDistance_CB(h, &v); }},
        {"ValidAverAmplitude", {2, 3, 4, 5}, [](uint8_t h) { return KOR3D_GetValidAverAmplitude_CB(h, &v); }},
        {"AllAverAmplitude", {2, 3, 5}, [](uint8_t h) { return KOR3D_GetAllAverAmplitude_CB(h, &v); }},
        {"DistanceData", {3, 5, 9}, [](uint8_t h) { return KOR3D_GetDistanceData_CB(h, image.data()); }},
        {"AmplitudeData", {4}, [](uint8_t h) { return KOR3D_GetAmplitudeData_CB(h, image.data()); }},
        {"GrayscaleData", {4}, [](uint8_t h) { return KOR3D_GetGrayscaleData_CB(h, gray.data()); }},
        {"MaxAmplitude", {4}, [](uint8_t h) { return KOR3D_GetMaxAmplitudeData_CB(h, &v); }},
        {"MinAmplitude", {4}, [](uint8_t h) { return KOR3D_GetMinAmplitudeData_CB(h, &v); }},
        {"PointCloud", {5, 6}, [](uint8_t h) { return KOR3D_GetPointCloudData_CB(h, points.data(), &n); }},
        {"RoiParam", {6, 7, 8}, [](uint8_t h) { return KOR3D_GetOutRoiParam_CB(h, &g, &c, ids); }},
        {"SolidRoiParam", {5, 9}, [](uint8_t h) { return KOR3D_GetOutSolidRoiParam_CB(h, solid); }},
        {"RoiPointCloud", {6}, [](uint8_t h) { return KOR3D_GetOutRoiPointCloudData_CB(h, 0, points.data(), &n); }},
        {"RoiDistanceData", {6, 7}, [](uint8_t h) { return KOR3D_GetOutRoiDistanceData_CB(h, 0, image.data(), rect); }},
        {"RoiAverageDistance", {6, 7, 8}, [](uint8_t h) { return KOR3D_GetOutRoiAverageDistance_CB(h, 0, &v); }},
        {"RoiMaxDistance", {6, 7, 8}, [](uint8_t h) { return KOR3D_GetOutRoiMaxDistance_CB(h, 0, &v); }},
        {"RoiMinDistance", {6, 7, 8}, [](uint8_t h) { return KOR3D_GetOutRoiMinDistance_CB(h, 0, &v); }},
        {"RoiAllAverAmplitude", {6, 7, 8}, [](uint8_t h) { return KOR3D_GetOutRoiAllAverAmplitude_CB(h, 0, &v); }},
        {"RoiValidAverAmplitude", {6, 7, 8}, [](uint8_t h) { return KOR3D_GetOutRoiValidAverAmplitude_CB(h, 0, &v); }},
    };
}

}  // namespace

TEST(AccessorEvents, EachAccessorServesExactlyItsEvents) {
    DebugCapture debug;
    FrameStore& store = slotStore();
    // One ROI, id 0, is listed so that the ROI accessors called with id 0 find data once their
    // event matches.
    store.roiList.count = 1;
    store.roiList.ids[0] = 0;
    store.roiList.group = 0;
    // Every accessor is tried with each event 0 to 9 set directly as the last event. Listed events
    // succeed with no debug line, and the others fail with exactly the mismatch line.
    for (const auto& a : accessorCases())
        for (uint8_t event = 0; event <= 9; ++event) {
            device(kSlot).lastEvent = event;
            // Cleared every round so each call's own lines are checked.
            debug.clear();
            const bool serves = std::find(a.served.begin(), a.served.end(), event) != a.served.end();
            EXPECT_EQ(a.call(kSlot), serves ? KOR3D_OK : KOR3D_FAILED) << a.name << " event " << int(event);
            EXPECT_EQ(debug.lines(), serves ? std::vector<std::string>{} : std::vector<std::string>{kMismatch})
                << a.name << " event " << int(event);
        }
}

TEST(AccessorEvents, PointCloudWithoutPointsWritesCountZeroAndCopiesNothing) {
    // With no points the accessor still succeeds. It writes a count of 0 and leaves the caller's
    // point untouched.
    slotStore().pointCount = 0;
    device(kSlot).lastEvent = EVENT_DEPTH_POINT_CLOUD;
    KOR3D_Point3D p{-7, -7, -7};
    uint32_t n = 99;
    EXPECT_EQ(KOR3D_GetPointCloudData_CB(kSlot, &p, &n), KOR3D_OK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(+p.z, -7.0);
}

struct ArgumentCase {
    const char* name;
    std::function<uint8_t()> call;
    std::string message;
};

TEST(AccessorArguments, RefusedInArgumentOrderWithTheirMessages) {
    FrameStore& store = slotStore();
    store.roiList.count = 1;
    // The slot lists ROI 1 only, so id 2 reaches the no-data refusal.
    store.roiList.ids[0] = 1;
    // Static so the captureless lambdas below can use them.
    static uint16_t v, pixels[16];
    static KOR3D_Point3D pts[4];
    static uint32_t n;
    static uint8_t g, c, ids[8];
    const std::string allowable = "The first parameter exceeds the maximum allowable value!\n";
    const std::string limit = "The first parameter exceeds the maximum limit!\n";
    // Each case carries one bad argument, or a bad earlier one among several. RoiHandle passes a
    // bad handle, id 9 and a null pointer, and only the handle is reported, so arguments are
    // checked in order and the first failure is the one logged. Handle 4 is refused where handles
    // 0 to 3 are accepted.
    const std::vector<ArgumentCase> cases = {
        {"StatisticHandle", [] { return KOR3D_GetAverageDistance_CB(4, &v); }, allowable},
        {"StatisticNull", [] { return KOR3D_GetMaxDistance_CB(kSlot, nullptr); }, "The second parameter is not allowed to be NULL!\n"},
        {"ImageHandle", [] { return KOR3D_GetDistanceData_CB(200, nullptr); }, allowable},
        {"ImageNull", [] { return KOR3D_GetGrayscaleData_CB(kSlot, nullptr); }, "The second parameter is not allowed to be NULL!\n"},
        {"PointsCountNull", [] { return KOR3D_GetPointCloudData_CB(kSlot, pts, nullptr); }, "The third parameter is not allowed to be NULL!\n"},
        {"RoiHandle", [] { return KOR3D_GetOutRoiAverageDistance_CB(4, 9, nullptr); }, limit},
        {"RoiId", [] { return KOR3D_GetOutRoiAverageDistance_CB(kSlot, 8, nullptr); }, "The second parameter exceeds the maximum limit!\n"},
        {"RoiValueNull", [] { return KOR3D_GetOutRoiMinDistance_CB(kSlot, 1, nullptr); }, "The third parameter is not allowed to be NULL!\n"},
        {"RoiRectNull", [] { return KOR3D_GetOutRoiDistanceData_CB(kSlot, 1, pixels, nullptr); }, "The fourth parameter is not allowed to be NULL!\n"},
        {"RoiPointsNull", [] { return KOR3D_GetOutRoiPointCloudData_CB(kSlot, 1, nullptr, &n); }, "The third parameter is not allowed to be NULL!\n"},
        {"RoiParamHandle", [] { return KOR3D_GetOutRoiParam_CB(4, &g, &c, ids); }, limit},
        {"RoiParamIdsNull", [] { return KOR3D_GetOutRoiParam_CB(kSlot, &g, &c, nullptr); }, "The fourth parameter is not allowed to be NULL!\n"},
        {"SolidHandle", [] { return KOR3D_GetOutSolidRoiParam_CB(4, nullptr); }, limit},
        {"OutputCallbackHandle", [] { return KOR3D_SetOutputCallBack(nullptr, 4, nullptr); }, allowable},
        {"StopHeartbeatHandle", [] { return KOR3D_StopHeartbeat(4); }, limit},
        {"RecoverHeartbeatHandle", [] { return KOR3D_RecoverHeartbeat(255); }, limit},
        {"WrongEvent", [] { return KOR3D_GetAmplitudeData_CB(kSlot, pixels); }, kMismatch},
        {"RoiNotInTheFrame", [] { return KOR3D_GetOutRoiValidAverAmplitude_CB(kSlot, 2, &v); },
         "The ROI has no data,Please check the ROI ID!\n"},
    };
    // With FULL_ROI as the last event the ROI accessors pass the event check and fail only on
    // their arguments, while the amplitude accessor fails on the event.
    device(kSlot).lastEvent = EVENT_FULL_ROI;
    for (const auto& c : cases) {
        // A fresh capture for each case, so each case sees only its own message.
        DebugCapture debug;
        EXPECT_EQ(c.call(), KOR3D_FAILED) << c.name;
        EXPECT_EQ(debug.lines(), std::vector<std::string>{c.message}) << c.name;
    }
    // Without a debug callback the refusals stand, silently.
    KOR3D_SetDebugCallBack(nullptr, nullptr);
    for (const auto& c : cases) EXPECT_EQ(c.call(), KOR3D_FAILED) << c.name;
}

TEST(AccessorArguments, HeartbeatSwitchesAcceptEveryHandle) {
    // Stop and recover set the device's heartbeat flag to 0 and 1 for each handle 0 to 3.
    for (uint8_t h = 0; h < 4; ++h) {
        EXPECT_EQ(KOR3D_StopHeartbeat(h), KOR3D_OK);
        EXPECT_EQ(device(h).heartbeatEnabled.load(), 0);
        EXPECT_EQ(KOR3D_RecoverHeartbeat(h), KOR3D_OK);
        EXPECT_EQ(device(h).heartbeatEnabled.load(), 1);
    }
}

TEST(OutputCallback, RegisteredBeforeConnectingIsLost) {
    auto camera = startCamera();
    ASSERT_TRUE(camera);
    int calls = 0;
    const auto count = [](uint8_t, uint8_t, void* user) { ++*static_cast<int*>(user); };
    // Registered on all four slots before connecting, yet no call follows for the connected
    // device.
    for (uint8_t h = 0; h < 4; ++h) KOR3D_SetOutputCallBack(count, h, &calls);
    const uint8_t handle = connectTo(*camera);
    ASSERT_NE(handle, KOR3D_NO_DEVICE);
    Device& dev = device(handle);
    // Set directly so the library treats the frame as streamed and decodes it into an event.
    dev.runMode = uint8_t(RunMode::Continuous);
    ASSERT_TRUE(camera->sendRaw(simpleDepthPacket()));
    // The frame is decoded and its event stored, but nobody is called.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Polls lastEvent, since no callback signals the frame.
    while (dev.lastEvent.load() != EVENT_SIMPLE_DEPTH && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(dev.lastEvent.load(), EVENT_SIMPLE_DEPTH);
    EXPECT_EQ(calls, 0);
    KOR3D_DisConnect(handle);
}

// A calibration write changes the point cloud from the next frame on, without a new connect.
TEST_F(Accessors, PointCloudFollowsACameraParameterWrite) {
    ASSERT_EQ(KOR3D_SetPointCloudMode(link.handle, 1, 0), KOR3D_OK);
    const auto packet = fullDepthPacket(stripes());
    auto probe = [](uint8_t id, Seen& s) {
        s.codes.push_back(KOR3D_GetPointCloudData_CB(id, s.points.data(), &s.pointCount));
    };
    // Pixel (row 10, column 600): z = 1.0 m (even row of the stripes).
    const size_t pixel = 10 * 640 + 600;
    double before[8] = {};
    ASSERT_EQ(KOR3D_GetCameraParam(link.handle, before), KOR3D_OK);
    const Seen old = frame(packet, probe);
    ASSERT_EQ(old.pointCount, kImagePixels);
    // With z = 1.0, x follows (600 - p[0]) * z / p[2] over the camera parameters read before.
    EXPECT_DOUBLE_EQ(old.points[pixel].x, (600 - before[0]) * 1.0 / before[2]);

    // A write with the streaming camera would start real frames: the SDK believes it idle
    // for the write, as the viewer's run-mode bracket leaves it.
    link.announceFrames(false);
    // The third value has more digits than the camera keeps. Truncated to millionths it becomes
    // 1061.000001, and the trailing 9 is lost.
    const double written[8] = {300.5, 250.25, 1061.0000019, 2 * before[3], 0, 0, 0, 0};
    ASSERT_EQ(KOR3D_SetCameraParam(link.handle, written), KOR3D_OK);
    link.announceFrames(true);

    const Seen now = frame(packet, probe);
    ASSERT_EQ(now.pointCount, kImagePixels);
    // The library uses what the camera now holds: the value in millionths, truncated.
    EXPECT_DOUBLE_EQ(now.points[pixel].x, (600 - 300.5) * 1.0 / 1061.000001);
    // y follows (p[1] - row) * z / p[3], here (250.25 - 10) * 1.0 / (2 * before[3]).
    EXPECT_DOUBLE_EQ(now.points[pixel].y, (250.25 - 10) * 1.0 / (2 * before[3]));

    // A refused write (a value beyond 32-bit millionths) leaves the intrinsics as they are.
    link.announceFrames(false);
    // 1e9 in millionths is 1e15, beyond the 4294967295 a 32-bit value holds, so the write fails.
    const double refused[8] = {1e9, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(KOR3D_SetCameraParam(link.handle, refused), KOR3D_FAILED);
    link.announceFrames(true);
    const Seen after = frame(packet, probe);
    // A later frame's x is unchanged, so the refused write left the parameters as they were.
    EXPECT_DOUBLE_EQ(after.points[pixel].x, now.points[pixel].x);
}
