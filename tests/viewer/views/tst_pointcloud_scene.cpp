// The point-cloud window's scene logic: colour entries at and between the range limits, bounds
// under each mirror mode, a frame of no points, the arrays the renderer gets, the display divider,
// the newest-frame slot, and the camera presets and furniture geometry.
#include "NewestFrameSlot.h"
#include "PointCloudScene.h"
#include "PointCloudTexts.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace kor910;
using namespace kor910::pointcloud;

namespace {

// The colour entry written out the long way, in 64-bit integers.
int64_t mm16(double d) { return int64_t(std::trunc(d * 1000.0)) % 65536; }
uint32_t referenceIndex(double v, double min, double max) {
    if (v <= min) return 0;
    if (v >= max) return 65534;
    const int64_t span = mm16(max - min);
    if (span == 0) return 0;
    const int64_t i = (mm16(v - min) * 65534 / span) % 65536;
    return uint32_t(std::min<int64_t>(i, 65534));
}

std::vector<KOR3D_Point3D> sampleFrame() {
    // x from 0.5 to 1.5, y from -2 to 1, z from 1 to 3.
    return {{0.5, 1.0, 1.0}, {1.5, -2.0, 3.0}, {1.0, 0.0, 2.0}, {0.75, -0.5, 1.5}};
}

bool sameColor(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 4) == 0; }

}  // namespace

Q_DECLARE_METATYPE(kor910::pointcloud::Bounds)

class PointCloudSceneTest : public QObject {
    Q_OBJECT

private slots:
    void colorIndexAtLimits_data();
    void colorIndexAtLimits();
    void colorIndexMatchesIntegerRule();
    void boundsUnderEachMirror_data();
    void boundsUnderEachMirror();
    void mirrorChangeRebasesBounds();
    void emptyFrameClearsEveryPoint();
    void updateWritesPositionsAndColours();
    void manualRangeAndItsText();
    void everyPointTakesItsEntry();
    void dividerDrawsEveryNthFrame_data();
    void dividerDrawsEveryNthFrame();
    void newestFrameWins();
    void newestFrameSlotUnderAProducerThread();
    void presetsAndFurniture();
    void textsBuiltInCode();
};

void PointCloudSceneTest::colorIndexAtLimits_data() {
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<uint>("index");
    QTest::newRow("exact minimum") << 1.0 << 1.0 << 3.0 << 0u;
    QTest::newRow("exact maximum") << 3.0 << 1.0 << 3.0 << 65534u;
    QTest::newRow("below") << -7.0 << 1.0 << 3.0 << 0u;
    QTest::newRow("above") << 9.0 << 1.0 << 3.0 << 65534u;
    QTest::newRow("middle") << 2.0 << 1.0 << 3.0 << 32767u;
    QTest::newRow("negative range") << -1.5 << -2.0 << -1.0 << 32767u;
    QTest::newRow("one millimetre in") << 1.0015 << 1.0 << 3.0 << 32u;  // 1 x 65534 / 2000
    // Whole millimetres are truncated: 1.001 - 1.0 is 0.99999… mm.
    QTest::newRow("just under a millimetre") << 1.001 << 1.0 << 3.0 << 0u;
    QTest::newRow("wrong way round, low") << 0.5 << 3.0 << 1.0 << 0u;
    QTest::newRow("wrong way round, high") << 3.5 << 3.0 << 1.0 << 65534u;
    // Left open by the rule: a span under 1 mm divides by 0; such a range gives entry 0.
    QTest::newRow("span under a millimetre") << 1.0002 << 1.0 << 1.0005 << 0u;
    // A span of 70 m wraps to 4.464 m in 16 bits: 60000 x 65534 / 4464 taken modulo 65536.
    QTest::newRow("wrapped span") << 60.0 << 0.0 << 70.0 << 28865u;
}

void PointCloudSceneTest::colorIndexAtLimits() {
    QFETCH(double, v);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(uint, index);
    QCOMPARE(colorIndex(v, min, max), index);
    QCOMPARE(colorIndex(v, min, max), referenceIndex(v, min, max));
}

// The per-point rule avoids a division; it must agree with integer division everywhere, including
// quotients that are whole numbers.
void PointCloudSceneTest::colorIndexMatchesIntegerRule() {
    // 70000 and 131071 mm wrap in 16 bits to 4464 and 65535 mm.
    for (const double spanMm : {1.0, 2.0, 3.0, 7.0, 999.0, 1000.0, 4464.0, 6000.0, 32767.0, 65535.0, 70000.0, 131071.0}) {
        const double min = 0.25;
        const double max = min + spanMm / 1000.0;
        const int steps = int(std::min(spanMm, 20000.0));
        for (int k = 0; k <= steps; ++k) {
            for (const double frac : {0.0, 0.0004, 0.0009999}) {
                const double v = min + (spanMm * k / steps + frac) / 1000.0;
                if (colorIndex(v, min, max) != referenceIndex(v, min, max))
                    QFAIL(qPrintable(QString("span %1 mm, v %2").arg(spanMm).arg(v, 0, 'g', 17)));
            }
        }
    }
}

void PointCloudSceneTest::boundsUnderEachMirror_data() {
    QTest::addColumn<int>("mirror");
    QTest::addColumn<Bounds>("expected");
    // Order: x max, x min, y max, y min, z max, z min.
    QTest::newRow("none") << 0 << Bounds{1.5, 0.5, 1.0, -2.0, 3.0, 1.0};
    QTest::newRow("horizontal") << 1 << Bounds{-0.5, -1.5, 1.0, -2.0, 3.0, 1.0};
    QTest::newRow("vertical") << 2 << Bounds{1.5, 0.5, 2.0, -1.0, 3.0, 1.0};
    QTest::newRow("rotation") << 3 << Bounds{-0.5, -1.5, 2.0, -1.0, 3.0, 1.0};
}

void PointCloudSceneTest::boundsUnderEachMirror() {
    QFETCH(int, mirror);
    QFETCH(Bounds, expected);
    PointCloudScene scene;
    const auto frame = sampleFrame();
    scene.takeFrame(frame.data(), uint32_t(frame.size()), Mirror(mirror));
    QVERIFY(scene.displayed() == expected);

    // The drawn points are mirrored the same way, and lie inside the displayed bounds.
    scene.update(SceneSettings{});
    const float* p = scene.positions().data();
    const bool nx = negatesX(Mirror(mirror)), ny = negatesY(Mirror(mirror));
    for (size_t i = 0; i < frame.size(); ++i) {
        QCOMPARE(p[3 * i + 0], float(nx ? -frame[i].x : frame[i].x));
        QCOMPARE(p[3 * i + 1], float(ny ? -frame[i].y : frame[i].y));
        QCOMPARE(p[3 * i + 2], float(frame[i].z));
        QVERIFY(p[3 * i] >= expected.xMin && p[3 * i] <= expected.xMax);
        QVERIFY(p[3 * i + 1] >= expected.yMin && p[3 * i + 1] <= expected.yMax);
    }
}

void PointCloudSceneTest::mirrorChangeRebasesBounds() {
    PointCloudScene scene;
    const auto frame = sampleFrame();
    scene.takeFrame(frame.data(), uint32_t(frame.size()), Mirror::Horizontal);
    for (const Mirror to : {Mirror::Rotation, Mirror::Vertical, Mirror::None, Mirror::Horizontal}) {
        scene.setMirror(to);
        QVERIFY(scene.displayed() == displayedBounds(rawBounds(frame.data(), uint32_t(frame.size())), to));
    }
    // A point (1, 2, 3) in rotation mirroring is drawn at (-1, -2, 3).
    const KOR3D_Point3D one{1, 2, 3};
    scene.takeFrame(&one, 1, Mirror::Rotation);
    scene.update(SceneSettings{});
    QCOMPARE(scene.positions()[0], -1.0f);
    QCOMPARE(scene.positions()[1], -2.0f);
    QCOMPARE(scene.positions()[2], 3.0f);
}

void PointCloudSceneTest::emptyFrameClearsEveryPoint() {
    PointCloudScene scene;
    SceneSettings s;
    s.coloring = true;
    // A full frame first, so the empty one has something to clear.
    std::vector<KOR3D_Point3D> full(kMaxPoints, KOR3D_Point3D{0.1, 0.2, 1.0});
    full[5].z = 2.0;
    scene.takeFrame(full.data(), kMaxPoints, Mirror::None);
    scene.update(s);

    QCOMPARE(scene.takeFrame(nullptr, 0, Mirror::None), 0u);
    const Bounds& b = scene.displayed();
    QCOMPARE(b.xMax, -65535.0);
    QCOMPARE(b.zMax, -65535.0);
    QCOMPARE(b.xMin, 65535.0);
    QCOMPARE(b.zMin, 65535.0);
    scene.update(s);
    const auto& pos = scene.positions();
    const auto& rgba = scene.colors();
    QCOMPARE(pos.size(), size_t(kMaxPoints) * 3);
    QVERIFY(std::all_of(pos.begin(), pos.end(), [](float v) { return v == 0.0f; }));
    for (size_t i = 0; i < kMaxPoints; ++i) {
        const uint8_t black[4] = {0, 0, 0, 255};
        if (!sameColor(&rgba[4 * i], black)) QFAIL(qPrintable(QString("point %1 is not black").arg(i)));
    }
}

void PointCloudSceneTest::updateWritesPositionsAndColours() {
    PointCloudScene scene;
    const auto frame = sampleFrame();
    scene.takeFrame(frame.data(), uint32_t(frame.size()), Mirror::None);

    // Off: white, the rest black.
    SceneSettings s;
    std::vector<float> pos(size_t(kMaxPoints) * 3, 9.0f);
    std::vector<uint8_t> rgba(size_t(kMaxPoints) * 4, 7);
    scene.update(s, pos.data(), rgba.data());
    const uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
    QVERIFY(sameColor(&rgba[0], white));
    QVERIFY(sameColor(&rgba[4 * 3], white));
    QVERIFY(sameColor(&rgba[4 * 4], black));
    QVERIFY(sameColor(&rgba[4 * (kMaxPoints - 1)], black));
    QCOMPARE(pos[3 * 4], 0.0f);
    QCOMPARE(pos[3 * kMaxPoints - 1], 0.0f);

    // On, by Z from the frame's bounds: z = 1 (minimum) gets entry 0, z = 3 (maximum) the top entry.
    s.coloring = true;
    scene.update(s, pos.data(), rgba.data());
    QVERIFY(sameColor(&rgba[0], scene.tableEntry(0)));
    QVERIFY(sameColor(&rgba[4], scene.tableEntry(kTopColorIndex)));
    QVERIFY(sameColor(&rgba[8], scene.tableEntry(32767)));
    QVERIFY(!sameColor(scene.tableEntry(0), scene.tableEntry(kTopColorIndex)));

    // By X in horizontal mirroring: drawn x runs -1.5 … -0.5, so the point at x = 1.5 is the minimum.
    s.axis = Axis::X;
    scene.setMirror(Mirror::Horizontal);
    scene.update(s, pos.data(), rgba.data());
    QVERIFY(sameColor(&rgba[4], scene.tableEntry(0)));
    QVERIFY(sameColor(&rgba[0], scene.tableEntry(kTopColorIndex)));
}

void PointCloudSceneTest::manualRangeAndItsText() {
    PointCloudScene scene;
    const auto frame = sampleFrame();
    scene.takeFrame(frame.data(), uint32_t(frame.size()), Mirror::None);
    SceneSettings s;
    s.coloring = true;
    s.manual = true;
    s.manualMin = parseRangeText("1.5");
    s.manualMax = parseRangeText("2.5");
    scene.update(s);
    QVERIFY(sameColor(&scene.colors()[0], scene.tableEntry(0)));            // z = 1 below
    QVERIFY(sameColor(&scene.colors()[4], scene.tableEntry(kTopColorIndex))); // z = 3 above
    QVERIFY(sameColor(&scene.colors()[8], scene.tableEntry(32767)));        // z = 2 halfway
    QCOMPARE(parseRangeText("abc"), 0.0);
    QCOMPARE(parseRangeText(""), 0.0);
    QCOMPARE(parseRangeText("-12.5"), -12.5);
    QCOMPARE(parseRangeText("12/5"), 0.0);
}

// The scene update colours a whole frame at once; each point must get the entry of its own value.
void PointCloudSceneTest::everyPointTakesItsEntry() {
    std::vector<KOR3D_Point3D> cloud(kMaxPoints);
    for (uint32_t i = 0; i < kMaxPoints; ++i) {
        const double z = 0.3 + (i * 7919 % 100003) * 0.0000731;
        cloud[i] = {((i % 640) - 324.4) * z / 533.7, (240.4 - i / 640.0) * z / 533.7, z};
    }
    PointCloudScene scene;
    for (const Mirror m : {Mirror::None, Mirror::Rotation}) {
        scene.takeFrame(cloud.data(), kMaxPoints - 17, m);
        for (const Axis a : {Axis::X, Axis::Y, Axis::Z}) {
            for (const bool manual : {false, true}) {
                SceneSettings s;
                s.coloring = true;
                s.axis = a;
                s.manual = manual;
                s.manualMin = -0.4;
                s.manualMax = 1.3;
                scene.update(s);
                double lo = 0, hi = 0;
                scene.colorRange(s, &lo, &hi);
                const double sign = (a == Axis::X && negatesX(m)) || (a == Axis::Y && negatesY(m)) ? -1.0 : 1.0;
                for (uint32_t i = 0; i < scene.pointCount(); ++i) {
                    const double v = sign * (a == Axis::X ? cloud[i].x : a == Axis::Y ? cloud[i].y : cloud[i].z);
                    if (!sameColor(&scene.colors()[4 * i], scene.tableEntry(colorIndex(v, lo, hi))))
                        QFAIL(qPrintable(QString("point %1, axis %2, manual %3").arg(i).arg(int(a)).arg(manual)));
                }
            }
        }
    }
    // Far points: a range of 70 m wraps in 16 bits to the span of 4.4645 m, then short ranges again.
    for (uint32_t i = 0; i < kMaxPoints; ++i) cloud[i].z = (i * 7919 % 100003) * 0.0008;  // 0 … 80 m
    scene.takeFrame(cloud.data(), kMaxPoints, Mirror::None);
    for (const double hi : {4.4645, 70.0, 3.0, 80.0, 0.5}) {
        SceneSettings s;
        s.coloring = true;
        s.manual = true;
        s.manualMin = 0.0;
        s.manualMax = hi;
        scene.update(s);
        for (uint32_t i = 0; i < kMaxPoints; ++i)
            if (!sameColor(&scene.colors()[4 * i], scene.tableEntry(colorIndex(cloud[i].z, 0.0, hi))))
                QFAIL(qPrintable(QString("point %1, range 0 … %2").arg(i).arg(hi)));
    }
}

void PointCloudSceneTest::dividerDrawsEveryNthFrame_data() {
    QTest::addColumn<uint>("divider");
    QTest::addColumn<QList<int>>("drawn");
    QTest::newRow("1") << 1u << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("3") << 3u << QList<int>{3, 6, 9};
    QTest::newRow("10") << 10u << QList<int>{10};
    QTest::newRow("0 acts as 1") << 0u << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
}

void PointCloudSceneTest::dividerDrawsEveryNthFrame() {
    QFETCH(uint, divider);
    QFETCH(QList<int>, drawn);
    FrameDivider d;
    QList<int> got;
    for (int frame = 1; frame <= 10; ++frame)
        if (d.accept(divider)) got.append(frame);
    QCOMPARE(got, drawn);
}

void PointCloudSceneTest::newestFrameWins() {
    NewestFrameSlot<int> slot;
    QVERIFY(!slot.take().has_value());
    QVERIFY(slot.offer(1));   // schedules a draw
    QVERIFY(!slot.offer(2));  // a draw is already scheduled
    QVERIFY(!slot.offer(3));
    QCOMPARE(*slot.take(), 3);
    QCOMPARE(slot.skipped(), 2u);
    QVERIFY(!slot.pending());
    QVERIFY(slot.offer(4));
    QCOMPARE(*slot.take(), 4);
}

// A fast producer and a slow consumer: nothing is lost track of, at most one frame is held, and
// the consumer always gets the newest one.
void PointCloudSceneTest::newestFrameSlotUnderAProducerThread() {
    NewestFrameSlot<std::shared_ptr<const int>> slot;
    std::weak_ptr<const int> oldest;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 1; i <= 20000; ++i) {
            auto frame = std::make_shared<const int>(i);
            if (i == 1) oldest = frame;
            slot.offer(std::move(frame));
        }
        done = true;
    });
    uint64_t taken = 0;
    int last = 0;
    while (!done.load() || slot.pending()) {
        if (auto f = slot.take()) {
            QVERIFY(**f > last);
            last = **f;
            ++taken;
        }
    }
    producer.join();
    QCOMPARE(last, 20000);
    QCOMPARE(taken + slot.skipped(), slot.offered());
    QVERIFY(oldest.expired());  // skipped frames are released, not queued
}

void PointCloudSceneTest::presetsAndFurniture() {
    const auto& presets = cameraPresets();
    QCOMPARE(presets.size(), size_t(12));
    QCOMPARE(presets[0].position, (Vec3{0, 0, 1}));
    QCOMPARE(QString::fromUtf8(presets[3].chinese), QString::fromUtf8("后视"));
    QCOMPARE(presets[8].position, (Vec3{-1, -1, 0}));
    QCOMPARE(presets[11].position, (Vec3{1, -1, 0}));
    QCOMPARE(QString(presets[11].english), QString::fromUtf8("Right And Down 45°"));
    QCOMPARE(kPresetViewUp, (Vec3{0, 1, 0}));

    // Rays at 5 m: corner (0, 0) is left and up, corner (640, 480) right and down.
    const Intrinsics in{320.0, 240.0, 500.0, 400.0};
    const auto rays = viewRayEnds(in);
    QCOMPARE(rays[0], (Vec3{-3.2, 3.0, 5.0}));
    QCOMPARE(rays[3], (Vec3{3.2, -3.0, 5.0}));

    // ROI from (220, 140) to (420, 340) at 2 m, between 1.5 m and 2.5 m: centred on the axis.
    const Box box = roiBox(220, 140, 420, 340, 2000.0, 1500.0, 2500.0, in);
    QCOMPARE(box.center, (Vec3{0.0, 0.0, 2.0}));
    QCOMPARE(box.lengths, (Vec3{0.8, 1.0, 1.0}));
}

void PointCloudSceneTest::textsBuiltInCode() {
    for (const char* language : {"ZH", "EN"}) {
        const QString help = QString::fromStdString(helpText(language));
        // Heading, three section titles and 5 + 4 + 7 items, each line followed by two breaks.
        QCOMPARE(help.count("\n\n"), 20);
        QCOMPARE(help.count("\t"), 16);
        QVERIFY(help.endsWith("\n\n"));
    }
    const QString zh = QString::fromStdString(helpText("ZH"));
    QVERIFY(zh.startsWith(QString::fromUtf8("三维点云操作简单说明：\n\n点云手动上色操作说明：\n\n\t1、打开点云颜色;\n\n")));
    QVERIFY(zh.contains(QString::fromUtf8("\t5、系统将依据手动设定的最大最小值进行上色\n\n点捕获操作说明：")));
    QVERIFY(zh.endsWith(QString::fromUtf8("\t7、按键i：开关参考坐标系;\n\n")));
    const QString en = QString::fromStdString(helpText("EN"));
    QVERIFY(en.contains(QString::fromUtf8("Click to capture instructions\n\n\t1、Click capture and select on (default on);")));

    QCOMPARE(QString::fromStdString(readoutText(1.23456, -0.25, 2.0)), QString("X:1.235 Y:-0.250 Z:2.000"));
    QVERIFY(qFuzzyCompare(markerScale("20"), 0.2));
    QVERIFY(qFuzzyCompare(markerScale("0.1"), 0.001));
    QVERIFY(qFuzzyCompare(markerScale("x"), 0.01));
    QCOMPARE(QString::fromStdString(recordingStatus(3, 1, "ZH")), QString::fromUtf8("已采集:3 已记录:1"));
    QCOMPARE(QString::fromStdString(recordingStatus(3, 1, "EN")), QString("Collected:3 Recoeded:1"));
}

QTEST_GUILESS_MAIN(PointCloudSceneTest)
#include "tst_pointcloud_scene.moc"
