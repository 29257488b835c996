// Colour mapping: the base palette, the colour table built from a palette range, the pixel rule
// in its three modes, the whole-image mapper against the pixel rule, and the colour widgets'
// handle and marker limits.
#include "views/ColorMap.h"
#include "views/MyColorSlide.h"
#include "views/MyColorStrip.h"
#include "views/MyView.h"

#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <vector>

using namespace kor910::color;

namespace {

// Flattens an Rgb8 into the same uint32 form as the table slots, so palette colours compare
// directly with table entries.
uint32_t packed(const Rgb8& c) { return pack(c.r, c.g, c.b); }

// The below-range and above-range colours differ in every channel, including alpha, so a swap of
// the two shows in any comparison.
const Rgba kBelow{10, 20, 30, 200};
const Rgba kAbove{40, 50, 60, 100};

}  // namespace

class ColorMapTest : public QObject {
    Q_OBJECT

private slots:
    void paletteAnchors_data();
    void paletteAnchors();
    void paletteStepsByOneChannelAtATime();
    void fullRangeTable();
    void narrowedRangeTables_data();
    void narrowedRangeTables();
    void emptyOrOversizedRangeKeepsTable();
    void specialValuesInEveryMode();
    void fullDepthBoundsAndThresholds();
    void amplitudeRule();
    void roiWithZeroBoundIsBlack();
    void imageMapperAgreesWithPixelRule();
    void sliderKeepsHandleGap();
    void sliderReportsReleaseOnce();
    void stripCapsUpperMarker();
    void viewReportsImagePixel();
};

// The rows sit at each section boundary of the palette and on the entry just after it, so an
// off-by-one at a boundary shows.
void ColorMapTest::paletteAnchors_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::newRow("0 dark red") << 0 << 170 << 0 << 0;
    QTest::newRow("1 green first") << 1 << 170 << 1 << 0;
    QTest::newRow("170 orange") << 170 << 255 << 85 << 0;
    QTest::newRow("171") << 171 << 255 << 86 << 0;
    QTest::newRow("340 yellow") << 340 << 255 << 255 << 0;
    QTest::newRow("341") << 341 << 254 << 255 << 1;
    QTest::newRow("595 cyan") << 595 << 0 << 255 << 255;
    QTest::newRow("596") << 596 << 0 << 254 << 255;
    QTest::newRow("850 blue") << 850 << 0 << 0 << 255;
}

void ColorMapTest::paletteAnchors() {
    QFETCH(int, index);
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    const Rgb8 c = basePalette()[static_cast<size_t>(index)];
    QCOMPARE(int(c.r), r);
    QCOMPARE(int(c.g), g);
    QCOMPARE(int(c.b), b);
}

// Each neighbouring pair must change at least one channel, and no channel by more than 1. That
// makes equal neighbours fail as well. On failure the index is printed.
void ColorMapTest::paletteStepsByOneChannelAtATime() {
    // A smooth gradient: no neighbour differs by more than 1 in any channel, except across the
    // two sections where one channel rises while another falls.
    const Palette& p = basePalette();
    for (size_t i = 1; i < kPaletteSize; ++i) {
        const int dr = std::abs(int(p[i].r) - int(p[i - 1].r));
        const int dg = std::abs(int(p[i].g) - int(p[i - 1].g));
        const int db = std::abs(int(p[i].b) - int(p[i - 1].b));
        QVERIFY2(dr <= 1 && dg <= 1 && db <= 1 && dr + dg + db >= 1, qPrintable(QString::number(i)));
    }
}

// A default table spans the whole palette. Collapsing it into runs must give exactly kPaletteSize
// colours in palette order, so no colour appears in two separate runs.
void ColorMapTest::fullRangeTable() {
    ColorTable table;
    const auto& t = table.packed();
    QCOMPARE(t.size(), size_t(kTableSize));
    // 77 copies per colour, 8 colours with one extra.
    std::map<uint32_t, int> copies;
    std::vector<uint32_t> order;
    for (uint32_t c : t) {
        if (order.empty() || order.back() != c) order.push_back(c);
        ++copies[c];
    }
    QCOMPARE(order.size(), size_t(kPaletteSize));
    int extras = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        QCOMPARE(order[i], packed(basePalette()[i]));
        const int n = copies[order[i]];
        // With 77 or 78 copies each and 8 extras, kTableSize equals 77 × kPaletteSize + 8.
        QVERIFY(n == 77 || n == 78);
        extras += n - 77;
    }
    QCOMPARE(extras, 8);
    // The extras sit at slots 8191 x k (one after every 8191st written slot): each repeats the
    // slot before it, and the colour there has 78 copies.
    for (uint32_t k = 1; k <= 8; ++k) {
        const uint32_t slot = 8191 * k;
        QCOMPARE(t[slot], t[slot - 1]);
        QCOMPARE(copies[t[slot]], 78);
    }
    // The first and last slots hold the palette's two ends. entry() returns the unpacked form with
    // alpha 255.
    QCOMPARE(t.front(), pack(170, 0, 0));
    QCOMPARE(t.back(), pack(0, 0, 255));
    QCOMPARE(table.entry(0).r, 170u);
    QCOMPARE(table.entry(0).a, 255u);
}

// Ranges are half open: end is one past the last palette index used.
void ColorMapTest::narrowedRangeTables_data() {
    QTest::addColumn<uint32_t>("start");
    QTest::addColumn<uint32_t>("end");
    QTest::newRow("middle 100..600") << 100u << 600u;
    QTest::newRow("one colour") << 340u << 341u;
    QTest::newRow("spacing divides 65535: n = 2") << 0u << 2u;   // 65535 mod 2 = 1
    QTest::newRow("r divides N: n = 6") << 10u << 16u;          // 65535 mod 6 = 3, 3 | 65535
    QTest::newRow("last 33") << 818u << 851u;
}

// n is the number of colours in the range, q = kTableSize / n and r = kTableSize % n. For the
// 340..341 row, n = 1, so a single run fills the table and r = 0. For every row the runs must
// cover the table exactly, with r runs one longer than q.
void ColorMapTest::narrowedRangeTables() {
    QFETCH(uint32_t, start);
    QFETCH(uint32_t, end);
    ColorTable table;
    QVERIFY(table.build(start, end));
    QCOMPARE(table.start(), start);
    QCOMPARE(table.end(), end);
    const auto& t = table.packed();
    QCOMPARE(t.size(), size_t(kTableSize));
    const uint32_t n = end - start, q = kTableSize / n, r = kTableSize % n;
    // Every colour of the range, in order, q or q + 1 times; r extras in all.
    size_t i = 0;
    uint32_t extras = 0;
    for (uint32_t e = start; e < end; ++e) {
        const uint32_t c = packed(basePalette()[e]);
        uint32_t run = 0;
        while (i < t.size() && t[i] == c) { ++run; ++i; }
        QVERIFY2(run == q || run == q + 1, qPrintable(QStringLiteral("entry %1 run %2").arg(e).arg(run)));
        extras += run - q;
    }
    QCOMPARE(i, t.size());
    QCOMPARE(extras, r);
}

// After a good build, three ranges are rejected: an empty one, a reversed one, and one ending at
// 852, past the 851 accepted elsewhere. Each rejection leaves the contents, the generation and the
// start unchanged.
void ColorMapTest::emptyOrOversizedRangeKeepsTable() {
    ColorTable table;
    QVERIFY(table.build(100, 200));
    const auto before = table.packed();
    const uint64_t generation = table.generation();
    for (auto range : {std::pair<uint32_t, uint32_t>{200, 200}, {300, 200}, {0, 852}}) {
        QVERIFY(!table.build(range.first, range.second));
        QCOMPARE(table.packed(), before);
        QCOMPARE(table.generation(), generation);
        QCOMPARE(table.start(), 100u);
    }
}

// Each listed special value maps to its fixed colour in all six parameter sets, including a frame
// maximum of 0 and amplitude bounds that are equal.
void ColorMapTest::specialValuesInEveryMode() {
    ColorTable table;
    const MapParams modes[] = {fullDepthParams(65535, 0, 6000, kBelow, kAbove),
                               fullDepthParams(100, 0, 6000, kBelow, kAbove),
                               roiParams(65535, 0, 6000, kBelow, kAbove), roiParams(0, 0, 6000, kBelow, kAbove),
                               amplitudeParams(65535, 0, kBelow), amplitudeParams(10, 10, kBelow)};
    const std::pair<uint16_t, uint32_t> specials[] = {{0, kBlack},     {65300, kBlack}, {65530, kBlack},
                                                      {65532, kBlack}, {65400, kWhite}, {65500, kWhite},
                                                      {65531, kMagenta}};
    for (const MapParams& p : modes) {
        for (auto [v, colour] : specials) QCOMPARE(mapPixel(v, table.packed().data(), p), colour);
    }
}

// The parameters are a frame maximum of 3000, lo 500 and hi 6000. A value equal to the frame
// maximum is black, a value below lo takes the below colour, and lo itself takes slot 0.
void ColorMapTest::fullDepthBoundsAndThresholds() {
    ColorTable table;
    const uint32_t* t = table.packed().data();
    const MapParams p = fullDepthParams(3000, 500, 6000, kBelow, kAbove);
    QCOMPARE(mapPixel(3000, t, p), kBlack);                       // equal to the frame's maximum
    QCOMPARE(mapPixel(2999, t, p), t[tableIndex(2999, 500, 6000)]);  // one less is coloured
    QVERIFY(mapPixel(2999, t, p) != kBlack);
    QCOMPARE(mapPixel(499, t, p), pack(kBelow));
    QCOMPARE(mapPixel(500, t, p), t[0]);
    // Over the maximum threshold but under the frame's maximum: the above-range colour.
    const MapParams wide = fullDepthParams(10000, 500, 6000, kBelow, kAbove);
    QCOMPARE(mapPixel(6000, t, wide), t[tableIndex(6000, 500, 6000)]);
    QCOMPARE(mapPixel(6001, t, wide), pack(kAbove));
    // The gradient advances in 10-unit steps, and the top threshold stays inside the table.
    QCOMPARE(tableIndex(509, 500, 6000), 0u);
    QCOMPARE(tableIndex(510, 500, 6000), uint32_t(10 * 65534 / 5501));
    QVERIFY(tableIndex(15000, 0, 15000) < kTableSize);
    // 65534 is floored to 65530 before scaling, giving 65529, which stays inside the table.
    QCOMPARE(tableIndex(65534, 0, 65534), uint32_t(65530ull * 65534 / 65535));
}

// With a frame maximum of 2000 and 100: 2000 is black, 1999 is looked up in the table, 100 takes
// slot 0 and 99 takes the below colour. amplitudeParams stores its two bounds as hi and lo.
void ColorMapTest::amplitudeRule() {
    ColorTable table;
    const uint32_t* t = table.packed().data();
    const MapParams p = amplitudeParams(2000, 100, kBelow);
    QCOMPARE(mapPixel(2000, t, p), kBlack);
    QCOMPARE(mapPixel(1999, t, p), t[tableIndex(1999, 100, 2000)]);
    QCOMPARE(mapPixel(100, t, p), t[0]);
    QCOMPARE(mapPixel(99, t, p), pack(kBelow));
    // Thresholds play no part in amplitude mode.
    QCOMPARE(p.hi, int64_t(2000));
    QCOMPARE(p.lo, int64_t(100));
}

// When the ROI bound is 0, every ordinary value is black, whether inside or outside 0..6000.
void ColorMapTest::roiWithZeroBoundIsBlack() {
    ColorTable table;
    const MapParams p = roiParams(0, 0, 6000, kBelow, kAbove);
    for (uint16_t v : {uint16_t(1), uint16_t(1000), uint16_t(7000)}) QCOMPARE(mapPixel(v, table.packed().data(), p), kBlack);
}

// Each of the 65536 possible inputs goes through the whole-image mapper and through mapPixel for
// every case, using a 50..700 table rather than the default one. The first mismatch fails with its
// value.
void ColorMapTest::imageMapperAgreesWithPixelRule() {
    ColorTable table;
    QVERIFY(table.build(50, 700));
    std::vector<uint16_t> values(65536);
    for (uint32_t v = 0; v < 65536; ++v) values[v] = static_cast<uint16_t>(v);
    std::vector<uint32_t> out(values.size());
    ImageMapper mapper;
    const MapParams cases[] = {fullDepthParams(7000, 0, 6000, kBelow, kAbove),
                               fullDepthParams(65535, 300, 900, kBelow, kAbove),
                               fullDepthParams(65535, 300, 900, kAbove, kBelow),  // colours changed only
                               roiParams(0, 0, 6000, kBelow, kAbove),
                               fullDepthParams(65535, -25, 6000, kBelow, kAbove),
                               fullDepthParams(65535, 0, 65535, kBelow, kAbove),
                               amplitudeParams(4000, 30, kBelow),
                               amplitudeParams(65535, 0, kBelow),
                               amplitudeParams(4000, 4000, kBelow)};
    for (const MapParams& p : cases) {
        mapper.map(values.data(), values.size(), out.data(), table, p);
        for (uint32_t v = 0; v < 65536; ++v) {
            if (out[v] != mapPixel(static_cast<uint16_t>(v), table.packed().data(), p))
                QFAIL(qPrintable(QStringLiteral("value %1 differs").arg(v)));
        }
    }
    // A rebuilt table reaches the mapper without any other change.
    const MapParams p = cases[0];
    QVERIFY(table.build(0, 851));
    mapper.map(values.data(), values.size(), out.data(), table, p);
    QCOMPARE(out[5000], mapPixel(5000, table.packed().data(), p));
}

// At a width of 543, gap = 21 × 543 / 543 = 21 pixels. The lower handle starts at value 0, and the
// drag goes to 600, beyond the widget's right edge.
void ColorMapTest::sliderKeepsHandleGap() {
    MyColorSlide slide;
    slide.resize(543, 12);
    const int gap = 21 * slide.width() / 543;
    QSignalSpy lines(&slide, &MyColorSlide::ChangeLine);
    // Drag the lower handle far past the upper one.
    QTest::mousePress(&slide, Qt::LeftButton, {}, QPoint(slide.handleX(0), 5));
    QCOMPARE(slide.dragged(), MyColorSlide::kLowerHandle);
    QMouseEvent move(QEvent::MouseMove, QPoint(600, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slide, &move);
    QTest::mouseRelease(&slide, Qt::LeftButton, {}, QPoint(600, 5));
    QVERIFY(!lines.isEmpty());
    QVERIFY(slide.handleX(slide.upper()) - slide.handleX(slide.lower()) >= gap - 1);
    QVERIFY(slide.lower() < slide.upper());
    // Then the upper handle far below the lower one.
    QTest::mousePress(&slide, Qt::LeftButton, {}, QPoint(int((slide.width() - 11) * slide.upper() / 100), 5));
    QCOMPARE(slide.dragged(), MyColorSlide::kUpperHandle);
    QMouseEvent back(QEvent::MouseMove, QPoint(-50, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slide, &back);
    QVERIFY(slide.handleX(slide.upper()) - slide.handleX(slide.lower()) >= gap - 1);
    // The palette range taken from the handles stays non-empty.
    QVERIFY(uint32_t(slide.upper() * 851 / 100) > uint32_t(slide.lower() * 851 / 100));
}

// A press and release away from any handle emits nothing. A real drag emits ChangeColorTabel once,
// on release, with the lower value and true, and then clears the dragged handle.
void ColorMapTest::sliderReportsReleaseOnce() {
    MyColorSlide slide;
    slide.resize(543, 12);
    QSignalSpy table(&slide, &MyColorSlide::ChangeColorTabel);
    QTest::mousePress(&slide, Qt::LeftButton, {}, QPoint(300, 5));  // on no handle
    QTest::mouseRelease(&slide, Qt::LeftButton, {}, QPoint(300, 5));
    QCOMPARE(table.count(), 0);
    QTest::mousePress(&slide, Qt::LeftButton, {}, QPoint(slide.handleX(0), 5));
    QMouseEvent move(QEvent::MouseMove, QPoint(200, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slide, &move);
    QTest::mouseRelease(&slide, Qt::LeftButton, {}, QPoint(200, 5));
    QCOMPARE(table.count(), 1);
    QCOMPARE(table.at(0).at(1).toBool(), true);
    QCOMPARE(table.at(0).at(0).toDouble(), slide.lower());
    QCOMPARE(slide.dragged(), MyColorSlide::kNoHandle);
}

// An upper marker of 100 is held at 99.9. A true flag sets the lower marker instead.
void ColorMapTest::stripCapsUpperMarker() {
    MyColorStrip strip;
    strip.ChangeLine(100, false);
    QCOMPARE(strip.upperMarker(), 99.9);
    strip.ChangeLine(42, true);
    QCOMPARE(strip.lowerMarker(), 42.0);
}

// The view is twice 640 by 480, so click points are halved with flooring: 641 becomes 320, 479
// becomes 239, and 1279, 959 becomes 639, 479. An outline covering the whole 640 by 480 image
// comes back as a rectangle offset by 1, sized 640 by 480.
void ColorMapTest::viewReportsImagePixel() {
    MyView view;
    view.resize(1280, 960);
    std::vector<std::pair<uint16_t, uint16_t>> clicks;
    connect(&view, &MyView::clickView, [&](uint16_t x, uint16_t y) { clicks.emplace_back(x, y); });
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(641, 479));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(1279, 959));
    QCOMPARE(clicks.size(), size_t(2));
    QCOMPARE(clicks[0], std::make_pair(uint16_t(320), uint16_t(239)));
    QCOMPARE(clicks[1], std::make_pair(uint16_t(639), uint16_t(479)));
    MyView::RoiOutline roi{true, 0, 0, 639, 479};
    QCOMPARE(MyView::outlineRect(roi, 640, 480), QRect(1, 1, 640, 480));
}

// Provides main and the QApplication needed by the widget tests.
QTEST_MAIN(ColorMapTest)
#include "tst_colormap.moc"
