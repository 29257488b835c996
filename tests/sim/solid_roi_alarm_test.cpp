// Solid-ROI alarms: the rule over a ROI's reference, threshold and the average distance of the
// pixels in its volume, and the alarm state in the last value of a built solid-ROI frame.
#include <gtest/gtest.h>

#include "link/frame_layout.h"
#include "link/packet.h"
#include "sim/frames.h"
#include "sim/scene.h"

namespace kor3d::test {
namespace {

namespace fl = kor3d::frame_layout;

struct AlarmCase {
    const char* what;
    uint16_t reference, threshold;
    uint32_t pixels;
    uint16_t average;
    uint16_t alarm;
};

TEST(SolidRoiAlarm, AverageCrossingTheThresholdSeenFromTheReference) {
    const AlarmCase cases[] = {
        {"nearer than the threshold below the reference", 3600, 3000, 500, 2900, 1},
        {"farther than that threshold", 3600, 3000, 500, 3100, 0},
        {"on the threshold", 3600, 3000, 500, 3000, 0},
        {"farther than the threshold above the reference", 1000, 1500, 500, 1600, 1},
        {"nearer than that threshold", 1000, 1500, 500, 1400, 0},
        {"nothing in the volume", 3600, 3000, 0, 0, 0},
        {"threshold 0 never alarms", 3600, 0, 500, 1, 0},
        {"threshold and reference 0", 0, 0, 500, 1200, 0},
        {"reference 0, threshold set: above it alarms", 0, 1000, 500, 1200, 1},
    };
    for (const AlarmCase& c : cases) {
        sim::SolidRoiConfig cfg;
        cfg.referenceMm = c.reference;
        cfg.alarmThresholdMm = c.threshold;
        EXPECT_EQ(sim::solidRoiAlarm(cfg, c.pixels, c.average), c.alarm) << c.what;
    }
}

TEST(SolidRoiAlarm, BuiltFrameCarriesTheAlarmStateOfEachRoi) {
    const sim::Scene::Step& step = sim::Scene::instance().step(0);
    const sim::RoiRect wall{20, 20, 120, 100};
    const uint16_t average = sim::roiStats(step, wall).averageDistance;
    ASSERT_GT(average, 1000);

    sim::RoiSnapshot snap;
    snap.count = 2;
    snap.ids = {1, 6};
    snap.rois[0].enabled = snap.rois[1].enabled = true;
    snap.rois[0].rect = snap.rois[1].rect = wall;
    snap.rois[0].referenceMm = snap.rois[1].referenceMm = uint16_t(average + 500);
    snap.rois[0].alarmThresholdMm = uint16_t(average + 100);  // the wall is nearer: alarm
    snap.rois[1].alarmThresholdMm = uint16_t(average - 100);  // not nearer than this: none

    sim::FrameBuilder builder;
    const auto p = builder.build(sim::FrameKind::SolidRoi, step, 0, 0, snap).bytes();
    ASSERT_EQ(p[fl::solid::Count], 2);
    size_t at = fl::solid::Blocks;
    for (const uint16_t want : {uint16_t(1), uint16_t(0)}) {
        const size_t v = at + fl::solid::Values;
        EXPECT_EQ(readLe16(p.data() + v + 6), average);
        EXPECT_EQ(readLe16(p.data() + v + 20), want) << "ROI " << int(p[at]);
        at += fl::solid::BlockHead + fl::solid::EntrySize * size_t(readLe32(p.data() + at + fl::solid::PixelCount));
    }
}

// The ball passes in front of the back wall at the top of its hop: a solid ROI on that patch of
// wall, referenced to the empty wall, alarms while the ball is in it and only then.
TEST(SolidRoiAlarm, TheHoppingBallRaisesTheAlarmOfAWallRoi) {
    sim::RoiSnapshot snap;
    snap.count = 1;
    snap.ids = {2};
    snap.rois[0].enabled = true;
    snap.rois[0].rect = {260, 200, 380, 300};
    snap.rois[0].referenceMm = 3600;
    snap.rois[0].alarmThresholdMm = 3400;
    sim::FrameBuilder builder;
    int alarms = 0;
    for (int i = 0; i < sim::Scene::kSteps; ++i) {
        const sim::Scene::Step& step = sim::Scene::instance().step(i);
        const auto p = builder.build(sim::FrameKind::SolidRoi, step, uint32_t(i), 0, snap).bytes();
        const size_t v = fl::solid::Blocks + fl::solid::Values;
        const uint16_t average = readLe16(p.data() + v + 6);
        const uint16_t alarm = readLe16(p.data() + v + 20);
        EXPECT_EQ(alarm, average < 3400 ? 1 : 0) << "step " << i << ", average " << average;
        alarms += alarm;
    }
    EXPECT_GT(alarms, 0) << "the ball never entered";
    EXPECT_LT(alarms, sim::Scene::kSteps / 2) << "the wall alone alarms";
}

}  // namespace
}  // namespace kor3d::test
