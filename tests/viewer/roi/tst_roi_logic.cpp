// ROI tools without a screen: the drawing geometry (rubber band, release clipping, nudging,
// outlines, hit tests, read-outs), the "绘制ROI" decisions with the three-click redraw, the ROI
// tables and their flags, and the logic of the configuration table (range check, millimetres,
// alarm cells).
#include "RoiConfigLogic.h"
#include "RoiGeometry.h"
#include "RoiTables.h"
#include "RoiWindowLogic.h"

#include <QtTest>

#include <vector>

using namespace kor910::roi;

namespace {

// Formatters for the failure messages of the table-driven cases below, since Rect and Point are
// not printed by QCOMPARE on their own.
QString str(const Rect& r) { return QStringLiteral("(%1,%2,%3,%4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom); }
QString str(const Point& p) { return QStringLiteral("(%1,%2)").arg(p.x).arg(p.y); }

// Builds one group in which every entry's id equals its index and only the listed indexes are
// drawn with the given rectangle; all others keep a zero rectangle and drawn == false. A repeated
// index takes the last rectangle given.
DrawGroup groupWith(std::initializer_list<std::pair<int, Rect>> drawn) {
    DrawGroup g{};
    for (int k = 0; k < kRoisPerGroup; ++k) g[size_t(k)].id = uint8_t(k);
    for (const auto& [k, r] : drawn) {
        g[size_t(k)].drawn = true;
        g[size_t(k)].rect = r;
    }
    return g;
}

// Its edges are 200 and 300 on both axes, so a stop one pixel outside it reads 199 or 301 in the
// cases below.
const Rect kBlock{200, 200, 300, 300};  // the existing ROI 0 of most cases
// The image size; coordinates here are used unchanged as image pixels.
const Size kNative{640, 480};
// A label twice the image size: widget coordinates are halved to image pixels, e.g. widget (20,
// 20) becomes image (10, 10) in releaseIsOrderedAndClipped.
const Size kDouble{1280, 960};

}  // namespace

class RoiLogicTest : public QObject {
    Q_OBJECT

private slots:
    void rubberBandStopsOutsideOtherRois();
    void releaseIsOrderedAndClipped();
    void drawingFromTheImageCornerKeepsItsRectangle();
    void adjustments();
    void stepIsCappedAtTen();
    void arrowKeys();
    void startDrawingAndThreeClickRedraw();
    void hitTestsAndOutlines();
    void readOutsStayInsideTheImage();
    void tablesConnectReadAndSwitchRebuild();
    void roiStateTextAndAlarmCells();
    void rangeCheckAndMillimetres();
    void pressAndPixelSelection();
    void selectedValuesAndInformation();
    void refreshRequestClearedByTheThirdContinuousFrame();
    void helpText();
};

// The previous mouse position picks the edge to stop at. If it lay within the block's columns,
// only y stops, one pixel outside the top or bottom edge; if within its rows, only x stops. Within
// both, both stop; within neither, the mouse is returned. E.g. press (100,100), previous
// (250,150), mouse (350,350) gives (350, 199). Out-of-label mice are clamped to 0..640 and 0..480,
// so x 700 becomes 640 and not 639.
void RoiLogicTest::rubberBandStopsOutsideOtherRois() {
    struct Case {
        const char* what;
        Size size;
        Point press, mouse, previous;
        Point expected;
    };
    const Case cases[] = {
        {"press left, drag into it", kNative, {100, 250}, {350, 260}, {150, 260}, {199, 260}},
        {"press right, drag into it", kNative, {400, 250}, {150, 240}, {350, 240}, {301, 240}},
        {"press above, drag into it", kNative, {250, 100}, {260, 350}, {260, 150}, {260, 199}},
        {"press below, drag into it", kNative, {250, 400}, {240, 150}, {240, 350}, {240, 301}},
        {"diagonal, came from above it", kNative, {100, 100}, {350, 350}, {250, 150}, {350, 199}},
        {"diagonal, came from its left", kNative, {100, 100}, {350, 350}, {150, 250}, {199, 350}},
        {"diagonal, came from inside both extents", kNative, {100, 100}, {350, 350}, {250, 250}, {199, 199}},
        {"diagonal from below right", kNative, {400, 400}, {150, 150}, {250, 350}, {150, 301}},
        {"diagonal, neither extent: no stop", kNative, {100, 100}, {350, 350}, {150, 150}, {350, 350}},
        {"no overlap: the mouse", kNative, {100, 100}, {150, 180}, {140, 170}, {150, 180}},
        {"clamped to the label", kNative, {10, 10}, {700, -5}, {600, 5}, {640, 0}},
        {"scaled label: stop in widget pixels", kDouble, {200, 500}, {700, 520}, {300, 520}, {398, 520}},
    };
    // Only ROI 0 is drawn, while ROI 3 is the one being drawn in every case.
    const DrawGroup g = groupWith({{0, kBlock}});
    for (const Case& c : cases) {
        // Arguments: group, index being drawn, press, current mouse, previous mouse and the label
        // size in widget pixels.
        const Point got = rubberBandCorner(g, 3, c.press, c.mouse, c.previous, c.size);
        // The scaled case stops at 398 = 2 × 199: the block's edge 200 in image pixels is 400 on
        // the doubled label.
        QVERIFY2(got == c.expected, qPrintable(QStringLiteral("%1: got %2, want %3").arg(c.what, str(got), str(c.expected))));
    }
    // The ROI being drawn and undrawn ROIs are no obstacle.
    DrawGroup own = groupWith({{3, kBlock}});
    // ROI 3 is both the obstacle and the ROI being drawn, so the corner follows the mouse.
    QCOMPARE(rubberBandCorner(own, 3, {100, 250}, {350, 260}, {150, 260}, kNative), (Point{350, 260}));
    own[3].drawn = false;
    // Now ROI 3 is undrawn and ROI 2 is drawn over the same place, again with no stop.
    QCOMPARE(rubberBandCorner(own, 2, {100, 250}, {350, 260}, {150, 260}, kNative), (Point{350, 260}));
}

// Unlike the rubber band, which stops one pixel short (199), a release clips the far edge onto the
// block's edge itself (200). Corners are first ordered so that left ≤ right and top ≤ bottom.
void RoiLogicTest::releaseIsOrderedAndClipped() {
    struct Case {
        const char* what;
        Point press, release;
        Rect expected;
    };
    const Case cases[] = {
        {"left of it, lower top: right edge clipped", {100, 250}, {250, 280}, {100, 250, 200, 280}},
        {"above-left of it: right and bottom clipped", {100, 100}, {250, 250}, {100, 100, 200, 200}},
        {"above it, within its columns: bottom clipped", {250, 100}, {280, 250}, {250, 100, 280, 200}},
        {"corners given backwards are ordered", {150, 150}, {100, 100}, {100, 100, 150, 150}},
        {"clear of it: unchanged", {310, 310}, {400, 420}, {310, 310, 400, 420}},
    };
    const DrawGroup g = groupWith({{0, kBlock}});
    for (const Case& c : cases) {
        // The new rectangle is ROI 1's; ROI 0 at kBlock is the obstacle.
        const Rect got = releaseRect(g, 1, c.press, c.release, kNative);
        QVERIFY2(got == c.expected, qPrintable(QStringLiteral("%1: got %2, want %3").arg(c.what, str(got), str(c.expected))));
    }
    // Widget corners are converted to image pixels first.
    QCOMPARE(releaseRect(g, 1, {20, 20}, {100, 60}, kDouble), (Rect{10, 10, 50, 30}));
}

// finishDrawing returns the same rectangle as releaseRect and also stores it in the group, marking
// the entry drawn.
void RoiLogicTest::drawingFromTheImageCornerKeepsItsRectangle() {
    // The ROI's own previous rectangle (all zero for a new or cleared ROI) is not an obstacle:
    // otherwise a ROI drawn from the top-left corner would shrink to one pixel.
    DrawGroup g = groupWith({});
    const Rect r = finishDrawing(g, 4, {0, 0}, {120, 90}, kNative);
    QCOMPARE(r, (Rect{0, 0, 120, 90}));
    QVERIFY(g[4].drawn);
    QCOMPARE(g[4].rect, r);
    // Also when its entry is already marked drawn with that zero rectangle.
    DrawGroup marked = groupWith({{4, Rect{}}});
    QCOMPARE(releaseRect(marked, 4, {0, 0}, {120, 90}, kNative), (Rect{0, 0, 120, 90}));
    // A stale rectangle of an undrawn entry is ignored as well.
    DrawGroup stale = groupWith({});
    // Without this rule, ROI 5's rectangle (0..300) would clip the new ROI 4 to ROI 5's edges.
    stale[5].rect = Rect{0, 0, 300, 300};
    QCOMPARE(finishDrawing(stale, 4, {10, 10}, {200, 200}, kNative), (Rect{10, 10, 200, 200}));
}

// Move shifts a whole rectangle. Amplify pushes the edge on the side of the direction outward, and
// Lessen pulls the opposite edge inward (Lessen Up raises top). Steps stop at the image bounds 640
// and 480 and at the facing edge of a drawn ROI whose rows or columns overlap; touching is
// allowed. With all set, Move and Amplify use the smallest room of any ROI for every ROI, while
// Lessen shrinks each ROI on its own, as the last case shows (5 and 1).
void RoiLogicTest::adjustments() {
    struct Case {
        const char* what;
        DrawGroup group;
        AdjustMode mode;
        Direction dir;
        int step;
        bool all;
        int selected;
        // Only the listed ROIs are checked; the others are not looked at.
        std::vector<std::pair<int, Rect>> expected;  // rectangles afterwards
        bool changed;
    };
    const Rect a{100, 100, 200, 200};
    const Case cases[] = {
        {"move right", groupWith({{0, a}}), AdjustMode::Move, Direction::Right, 5, false, 0, {{0, {105, 100, 205, 200}}}, true},
        {"move right up to the bound", groupWith({{0, {100, 100, 637, 200}}}), AdjustMode::Move, Direction::Right, 5, false, 0,
         {{0, {103, 100, 640, 200}}}, true},
        {"move right until the edges touch", groupWith({{0, a}, {1, {203, 150, 300, 250}}}), AdjustMode::Move,
         Direction::Right, 5, false, 0, {{0, {103, 100, 203, 200}}, {1, {203, 150, 300, 250}}}, true},
        {"move right past a ROI in other rows", groupWith({{0, a}, {1, {203, 300, 300, 400}}}), AdjustMode::Move,
         Direction::Right, 5, false, 0, {{0, {105, 100, 205, 200}}}, true},
        {"move up, step capped at 10", groupWith({{0, a}}), AdjustMode::Move, Direction::Up, 15, false, 0,
         {{0, {100, 90, 200, 190}}}, true},
        {"move left at the border: nothing", groupWith({{0, {0, 10, 50, 60}}}), AdjustMode::Move, Direction::Left, 3,
         false, 0, {{0, {0, 10, 50, 60}}}, false},
        {"move all left, one touching the border: none moves",
         groupWith({{0, {0, 10, 50, 60}}, {2, {300, 300, 400, 400}}}), AdjustMode::Move, Direction::Left, 5, true, 2,
         {{0, {0, 10, 50, 60}}, {2, {300, 300, 400, 400}}}, false},
        {"move all left by what the nearest allows", groupWith({{0, {3, 10, 50, 60}}, {2, {300, 300, 400, 400}}}),
         AdjustMode::Move, Direction::Left, 5, true, 0, {{0, {0, 10, 47, 60}}, {2, {297, 300, 397, 400}}}, true},
        {"move down an undrawn ROI: nothing", groupWith({{0, a}}), AdjustMode::Move, Direction::Down, 5, false, 1,
         {{0, a}}, false},
        {"amplify down to the bound", groupWith({{0, {10, 10, 50, 476}}}), AdjustMode::Amplify, Direction::Down, 9,
         false, 0, {{0, {10, 10, 50, 480}}}, true},
        {"amplify left up to a neighbour", groupWith({{0, {50, 10, 60, 60}}, {1, {10, 0, 47, 20}}}),
         AdjustMode::Amplify, Direction::Left, 8, false, 0, {{0, {47, 10, 60, 60}}}, true},
        {"amplify all right by the smallest room", groupWith({{0, {10, 10, 50, 50}}, {1, {100, 100, 638, 200}}}),
         AdjustMode::Amplify, Direction::Right, 6, true, 0, {{0, {10, 10, 52, 50}}, {1, {100, 100, 640, 200}}}, true},
        {"lessen up by s = 4 on a 5-pixel ROI leaves 2", groupWith({{0, {10, 10, 50, 15}}}), AdjustMode::Lessen,
         Direction::Up, 4, false, 0, {{0, {10, 13, 50, 15}}}, true},
        {"lessen up by 1", groupWith({{0, {10, 10, 50, 15}}}), AdjustMode::Lessen, Direction::Up, 1, false, 0,
         {{0, {10, 11, 50, 15}}}, true},
        {"lessen right by 3", groupWith({{0, {10, 10, 20, 15}}}), AdjustMode::Lessen, Direction::Right, 3, false, 0,
         {{0, {10, 10, 17, 15}}}, true},
        {"lessen an extent of 2: unchanged", groupWith({{0, {10, 10, 12, 15}}}), AdjustMode::Lessen, Direction::Left,
         4, false, 0, {{0, {10, 10, 12, 15}}}, false},
        {"lessen all down", groupWith({{0, {10, 10, 50, 30}}, {3, {100, 100, 150, 103}}}), AdjustMode::Lessen,
         Direction::Down, 5, true, 0, {{0, {10, 10, 50, 25}}, {3, {100, 100, 150, 102}}}, true},
    };
    for (const Case& c : cases) {
        DrawGroup g = c.group;
        // Works on a copy so each case starts from its own group; the return value is whether any
        // rectangle changed.
        const bool changed = adjust(g, c.mode, c.dir, c.step, c.all, c.selected);
        QVERIFY2(changed == c.changed, c.what);
        // Traces: a right edge of 637 moved by 5 would reach 642, so the step becomes 3. A 5-pixel
        // extent (10..15) lessened by 4 would leave 1, so it shrinks by 3 and keeps 2 pixels. An
        // extent of 2 does not shrink at all.
        for (const auto& [k, want] : c.expected)
            QVERIFY2(g[size_t(k)].rect == want,
                     qPrintable(QStringLiteral("%1: ROI %2 is %3, want %4").arg(c.what).arg(k).arg(str(g[size_t(k)].rect), str(want))));
    }
}

// clampStep keeps steps in 1..10: 100 and 11 become 10, while 0 and negative steps become 1.
void RoiLogicTest::stepIsCappedAtTen() {
    const std::pair<int, int> cases[] = {{100, 10}, {11, 10}, {10, 10}, {5, 5}, {1, 1}, {0, 1}, {-3, 1}};
    for (const auto& [in, out] : cases) QCOMPARE(clampStep(in), out);
}

// No modifier or the keypad modifier moves, Shift amplifies, Control lessens, and Alt added to any
// of these applies to all ROIs. Control with Shift and any non-arrow key give no adjustment.
void RoiLogicTest::arrowKeys() {
    struct Case {
        int key, modifiers;
        bool handled;
        AdjustMode mode;
        Direction dir;
        bool all;
    };
    const Case cases[] = {
        {Qt::Key_Up, Qt::NoModifier, true, AdjustMode::Move, Direction::Up, false},
        {Qt::Key_Down, Qt::KeypadModifier, true, AdjustMode::Move, Direction::Down, false},
        {Qt::Key_Left, Qt::ShiftModifier, true, AdjustMode::Amplify, Direction::Left, false},
        {Qt::Key_Right, Qt::ControlModifier, true, AdjustMode::Lessen, Direction::Right, false},
        {Qt::Key_Up, Qt::AltModifier, true, AdjustMode::Move, Direction::Up, true},
        {Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier, true, AdjustMode::Amplify, Direction::Down, true},
        {Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier, true, AdjustMode::Lessen, Direction::Left, true},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, false, AdjustMode::Move, Direction::Up, false},
        {Qt::Key_A, Qt::NoModifier, false, AdjustMode::Move, Direction::Up, false},
    };
    for (const Case& c : cases) {
        const auto got = keyAdjustment(c.key, c.modifiers);
        QCOMPARE(got.has_value(), c.handled);
        // mode, dir and all in a case are only checked when the key is handled.
        if (!got) continue;
        QCOMPARE(int(got->mode), int(c.mode));
        QCOMPARE(int(got->dir), int(c.dir));
        QCOMPARE(got->all, c.all);
    }
}

// startDrawing takes the tables, the click counter, a group (0 or 1 here), a ROI index and the
// maximum and minimum distances. A refusal leaves drawMark at kNoDrawing.
void RoiLogicTest::startDrawingAndThreeClickRedraw() {
    RoiTables t;
    RedrawClicks clicks;
    t.pixelSelection = true;
    QCOMPARE(int(startDrawing(t, clicks, 0, 2, 3.0, 0.5).outcome), int(StartDrawing::RefusedPixelSelection));
    QCOMPARE(t.drawMark, kNoDrawing);
    t.pixelSelection = false;
    // Group 2 is out of range, and so is ROI -1.
    QCOMPARE(int(startDrawing(t, clicks, 2, 2, 3.0, 0.5).outcome), int(StartDrawing::RefusedParameters));
    QCOMPARE(int(startDrawing(t, clicks, 0, -1, 3.0, 0.5).outcome), int(StartDrawing::RefusedParameters));

    // An undrawn ROI starts at once, in the group chosen.
    auto r = startDrawing(t, clicks, 1, 2, 3.0, 0.5);
    QCOMPARE(int(r.outcome), int(StartDrawing::Start));
    QCOMPARE(t.drawMark, uint8_t(2));
    QCOMPARE(t.currentGroup, uint8_t(1));
    QCOMPARE(t.drawMaxDistance, 3.0);
    QCOMPARE(t.drawMinDistance, 0.5);
    QCOMPARE(startDrawingText(r, "ZH"), QStringLiteral("请开始绘制!"));

    // A drawn one needs three clicks; the timer in between starts the count again.
    t.drawMark = kNoDrawing;
    t.drawing[1][2].drawn = true;
    t.drawing[1][2].rect = Rect{1, 2, 3, 4};
    // A drawn ROI is not cleared on the first click: the click counter counts down from three.
    r = startDrawing(t, clicks, 1, 2, 3.0, 0.5);
    QCOMPARE(int(r.outcome), int(StartDrawing::ClickAgain));
    QCOMPARE(r.clicksLeft, 2);
    QVERIFY(r.startRedrawTimer);
    QCOMPARE(startDrawingText(r, "ZH"), QStringLiteral("继续点击2重绘"));
    // A timeout before the next click resets the count, so this click again reports 2 left and
    // asks for the timer again.
    clicks.timeout();
    r = startDrawing(t, clicks, 1, 2, 3.0, 0.5);
    QCOMPARE(r.clicksLeft, 2);
    r = startDrawing(t, clicks, 1, 2, 3.0, 0.5);
    // The second click in a row leaves 1 and does not restart the timer; drawMark is still not
    // set.
    QCOMPARE(r.clicksLeft, 1);
    QVERIFY(!r.startRedrawTimer);
    QCOMPARE(t.drawMark, kNoDrawing);
    // The third click clears the entry to undrawn with a zero rectangle, starts drawing it and
    // resets the counter to 0.
    r = startDrawing(t, clicks, 1, 2, 3.0, 0.5);
    QCOMPARE(int(r.outcome), int(StartDrawing::Redraw));
    QCOMPARE(t.drawMark, uint8_t(2));
    QVERIFY(!t.drawing[1][2].drawn);
    QCOMPARE(t.drawing[1][2].rect, Rect{});
    QCOMPARE(clicks.count(), 0);
}

// drawnRoiAt scans in id order, so where ROIs 1 and 4 overlap, ROI 1 wins.
void RoiLogicTest::hitTestsAndOutlines() {
    DrawGroup g = groupWith({{1, {100, 100, 200, 200}}, {4, {150, 150, 250, 250}}});
    QCOMPARE(drawnRoiAt(g, {160, 160}), 1);  // the first in id order
    QCOMPARE(drawnRoiAt(g, {220, 220}), 4);
    QCOMPARE(drawnRoiAt(g, {99, 160}), -1);
    // Widget (440, 440) at double size is image (220, 220), inside ROI 4 only; widget (190, 190)
    // is (95, 95), outside both.
    QCOMPARE(drawnRoiAtWidget(g, {440, 440}, kDouble), 4);
    QCOMPARE(drawnRoiAtWidget(g, {190, 190}, kDouble), -1);

    // ROI 3 is enabled over image pixels 10..20, so widget (30, 30) → image (15, 15) hits it and
    // widget (50, 50) → (25, 25) misses it. ROI 5 covers the whole image but is skipped because it
    // is not enabled.
    std::array<KOR3D_SolidRoiConf, kRoisPerGroup> conf{};
    conf[3] = KOR3D_SolidRoiConf{0, 1, 10, 10, 20, 20, 0, 0, 0, 0};
    conf[5] = KOR3D_SolidRoiConf{0, 0, 0, 0, 640, 480, 0, 0, 0, 0};  // not enabled
    QCOMPARE(enabledRoiAtWidget(conf, {30, 30}, kDouble), 3);
    QCOMPARE(enabledRoiAtWidget(conf, {50, 50}, kDouble), -1);

    // The expectations fit left·scale+1 and (right−left)·scale+1 on each axis: 639·2+1 = 1279, and
    // at half scale 10/2+1 = 6, 20/2+1 = 11, (30−10)/2+1 = 11.
    QCOMPARE(outlineBox({0, 0, 639, 479}, kDouble), (Box{1, 1, 1279, 959}));
    QCOMPARE(outlineBox({10, 20, 30, 40}, {320, 240}), (Box{6, 11, 11, 11}));
}

void RoiLogicTest::readOutsStayInsideTheImage() {
    // A full image of valid depth 1000; values of 60000 and above count as invalid, 59999 does
    // not.
    std::vector<uint16_t> d(size_t(kImageWidth) * kImageHeight, 1000);
    d[640] = 60000;  // (0, 1): must not be taken for (640, 0)
    d[5] = 65535;
    d[6] = 60000;
    d[7] = 59999;
    // Right edge 640 is clipped to column 639, so index 640, which is pixel (0, 1), is never read
    // for row 0.
    QCOMPARE(invalidPixelCount(d.data(), {600, 0, 640, 0}), 0u);
    // Row 0, columns 0..10: d[5] and d[6] are invalid, d[7] is not, giving 2. Top and bottom are
    // inclusive, so a rectangle with top == bottom covers one row.
    QCOMPARE(invalidPixelCount(d.data(), {0, 0, 10, 0}), 2u);
    // The whole image counts d[640] as well, at its true place (0, 1): 3.
    QCOMPARE(invalidPixelCount(d.data(), {0, 0, 640, 480}), 3u);
    QCOMPARE(pixelValueAt(d.data(), 6, 0).value_or(0), uint16_t(60000));
    // Coordinates outside 0..639 × 0..479 give no value rather than the next row's pixel.
    QVERIFY(!pixelValueAt(d.data(), 640, 0));
    QVERIFY(!pixelValueAt(d.data(), 0, 480));
    QCOMPARE(pixelText(3, 4, 1234), QStringLiteral("(3,4,1234)"));
}

// storeConnectRead stores a ROI read at connect into group and index. It returns false for the
// zero-left rectangle and for the missing group 2, and true for the others, including a solid ROI
// that is enabled with an empty plain configuration.
void RoiLogicTest::tablesConnectReadAndSwitchRebuild() {
    RoiTables t;
    // Table entries carry their index as id from construction.
    QCOMPARE(t.drawing[1][6].id, uint8_t(6));
    const KOR3D_RoiConf zeroCorner{0, 5, 10, 20, 0, 0};  // left 0: stored, not drawn
    const KOR3D_RoiConf full{5, 6, 7, 8, 0, 1};
    QVERIFY(!t.storeConnectRead(0, 1, zeroCorner, nullptr));
    QVERIFY(!t.drawing[0][1].drawn);
    QCOMPARE(t.drawing[0][1].rect, (Rect{0, 5, 10, 20}));
    QVERIFY(t.storeConnectRead(1, 2, full, nullptr));
    QVERIFY(t.drawing[1][2].drawn);
    KOR3D_SolidRoiConf solid{};
    solid.enabled = 1;
    solid.left = 30;
    solid.top = 40;
    solid.right = 50;
    solid.bottom = 60;
    QVERIFY(t.storeConnectRead(0, 3, KOR3D_RoiConf{}, &solid));
    QVERIFY(t.anyEnabled(0));
    QVERIFY(t.anyEnabled(1));
    // Only groups 0 and 1 exist; nothing is stored for group 2.
    QVERIFY(!t.storeConnectRead(2, 3, full, nullptr));  // no group 2

    // A device switch rebuilds the drawing table from the solid-ROI configurations.
    t.drawing[0][7].drawn = true;
    // Drawn flags are rebuilt from the enabled solid ROIs of the group only: ROI 3 takes the solid
    // rectangle, and the hand-set ROI 7 is cleared.
    t.rebuildDrawingFromSolid(0);
    QVERIFY(t.drawing[0][3].drawn);
    QCOMPARE(t.drawing[0][3].rect, (Rect{30, 40, 50, 60}));
    QVERIFY(!t.drawing[0][7].drawn);
    QVERIFY(!t.drawing[0][1].drawn);

    // The solid-ROI record's values land where the windows read them.
    KOR3D_SolidRoiParam records[kRoisPerGroup]{};
    records[3].pixelCount = 321;
    records[3].values[solid_value::AverageDistance] = 1500;
    records[3].values[solid_value::MaxDistance] = 1600;
    records[3].values[solid_value::MinDistance] = 1400;
    records[3].values[solid_value::AlarmState] = 1;
    t.takeSolidRecord(records);
    QCOMPARE(t.solidResults[3].pixelCount, 321u);
    QCOMPARE(t.solidResults[3].averageDistance, uint16_t(1500));
    QCOMPARE(t.solidResults[3].maxDistance, uint16_t(1600));
    QCOMPARE(t.solidResults[3].minDistance, uint16_t(1400));
    QCOMPARE(t.solidResults[3].alarmState, uint16_t(1));
}

// An enabled ROI is red only for alarm state 1 and black for any other state (0 and 2 here). A
// disabled one leaves the cell unchanged whatever its state.
void RoiLogicTest::roiStateTextAndAlarmCells() {
    QCOMPARE(roiStateText(true, "ZH"), QStringLiteral("ROI状态：开启"));
    QCOMPARE(roiStateText(false, "ZH"), QStringLiteral("ROI状态：关闭"));
    QCOMPARE(roiStateText(true, "EN"), QStringLiteral("ROI State : Open"));

    const struct {
        bool enabled;
        uint16_t state;
        AlarmCell cell;
    } cases[] = {{true, 1, AlarmCell::Red}, {true, 0, AlarmCell::Black}, {true, 2, AlarmCell::Black},
                 {false, 1, AlarmCell::Unchanged}, {false, 0, AlarmCell::Unchanged}};
    for (const auto& c : cases) QCOMPARE(int(alarmCell(c.enabled, c.state)), int(c.cell));

    RoiTables t;
    t.currentGroup = 1;
    t.solidConf[1][3].enabled = 1;
    t.solidConf[0][4].enabled = 1;  // another group
    t.solidResults[3].alarmState = 1;
    t.solidResults[4].alarmState = 1;
    // alarmCells reads enabled flags from solidConf of currentGroup only: ROI 4 is enabled just in
    // group 0, so it stays unchanged though its alarm state is 1.
    const auto cells = alarmCells(t);
    QCOMPARE(int(cells[3]), int(AlarmCell::Red));
    QCOMPARE(int(cells[4]), int(AlarmCell::Unchanged));
}

void RoiLogicTest::rangeCheckAndMillimetres() {
    // Conversion rounds: the float 0.29f is slightly below 0.29, so truncating would give 289.
    // Negatives give 0, and 70 m saturates at 65535.
    const std::pair<double, uint16_t> mm[] = {{0.5f, 500}, {0.29f, 290}, {1.1f, 1100}, {10.0, 10000},
                                              {0.0, 0},    {-1.0, 0},    {70.0, 65535}};
    for (const auto& [m, want] : mm) QCOMPARE(metresToMm(m), want);

    RowValues bad;
    bad.rangeMaxM = 1.5f;
    bad.rangeMinM = 2.0f;
    // Maximum below minimum is refused; equal limits (2.0 and 2.0 below) pass.
    QVERIFY(!solidSendOf(bad));
    RowValues ok;
    ok.referenceM = 0.5f;
    ok.rangeMaxM = 2.0f;
    ok.rangeMinM = 2.0f;
    // The threshold is taken as a plain number and saturated, 70000 → 65535, not converted from
    // metres.
    ok.alarmThreshold = 70000;
    const auto s = solidSendOf(ok);
    QVERIFY(s.has_value());
    QCOMPARE(s->referenceMm, uint16_t(500));
    QCOMPARE(s->rangeMaxMm, uint16_t(2000));
    QCOMPARE(s->alarmThreshold, uint16_t(65535));

    std::array<RowValues, kRoisPerGroup> rows{};
    std::array<bool, kRoisPerGroup> enabled{};
    rows.fill(ok);
    QCOMPARE(firstRangeFailure(rows, enabled), -1);
    // Row 1 fails but is disabled; of the enabled failing rows 4 and 6, the lowest index is
    // reported. With no failure the result is -1.
    rows[1] = bad;  // disabled: skipped
    rows[4] = bad;
    rows[6] = bad;
    enabled[0] = enabled[4] = enabled[6] = true;
    QCOMPARE(firstRangeFailure(rows, enabled), 4);
    QCOMPARE(rangeCheckText("ZH"), QStringLiteral("请检查限制范围"));

    KOR3D_SolidRoiConf conf{};
    conf.referenceDistance = 1234;
    conf.rangeMax = 3000;
    // 1234 mm is shown in metres with two decimals; rowValuesOf turns millimetres back into
    // metres, which round-trip to 3000.
    QCOMPARE(metresText(conf.referenceDistance), QStringLiteral("1.23"));
    QCOMPARE(metresToMm(rowValuesOf(conf).rangeMaxM), uint16_t(3000));

    // columnOfProperty inverts spinBoxProperty for each column; an unknown name gives -1.
    for (int c = column::Reference; c <= column::AlarmThreshold; ++c)
        QCOMPARE(columnOfProperty(QLatin1String(spinBoxProperty(c))), c);
    QCOMPARE(columnOfProperty("alarm"), -1);
}

// pressOnImage only looks at ROIs of currentGroup.
void RoiLogicTest::pressAndPixelSelection() {
    RoiTables t;
    t.currentGroup = 1;
    t.drawing[1][0] = DrawEntry{0, true, kBlock};
    t.drawing[0][1] = DrawEntry{1, true, {0, 0, 100, 100}};  // another group

    // Not drawing, no pixel selection: nothing.
    PressOutcome p = pressOnImage(t, {10, 10}, kNative);
    QVERIFY(!p.rubberBand && !p.refused && !p.pixel);

    // Drawing ROI 3: a press outside every ROI of the group starts the band, inside one ends it.
    t.drawMark = 3;
    // (10, 10) lies in group 0's ROI 1 (0..100), yet the band starts because group 0 is not
    // current.
    p = pressOnImage(t, {10, 10}, kNative);
    QVERIFY(p.rubberBand);
    QCOMPARE(t.drawMark, uint8_t(3));
    // A press inside an existing ROI refuses and also cancels the drawing, so drawMark is reset.
    p = pressOnImage(t, {500, 500}, kDouble);  // image (250, 250): inside ROI 0
    QVERIFY(p.refused);
    QVERIFY(!p.rubberBand);
    QCOMPARE(t.drawMark, kNoDrawing);
    QCOMPARE(areaDrawnText("ZH"), QStringLiteral("该区域已被绘制，请重试!"));

    // Pixel selection cannot be turned on during a drawing; otherwise a press reads the pixel.
    t.drawMark = 3;
    // Refused while drawMark is set, leaving pixelSelection off.
    QVERIFY(!setPixelSelection(t, true));
    QVERIFY(!t.pixelSelection);
    QCOMPARE(finishDrawingFirstText("ZH"), QStringLiteral("请先完成ROI区域绘制!"));
    t.drawMark = kNoDrawing;
    QVERIFY(setPixelSelection(t, true));
    p = pressOnImage(t, {101, 51}, kDouble);
    QVERIFY(p.pixel.has_value());
    // Halving truncates: widget (101, 51) becomes image (50, 25).
    QCOMPARE(*p.pixel, (Point{50, 25}));
    QVERIFY(setPixelSelection(t, false));
}

// selectedRoiValues reads the current group's solid configuration: the slider keeps millimetres
// (1250), the fields get metres.
void RoiLogicTest::selectedValuesAndInformation() {
    RoiTables t;
    KOR3D_SolidRoiConf& c = t.solidConf[0][2];
    c.enabled = 1;
    c.left = 600;
    c.top = 0;
    c.right = 640;
    c.bottom = 1;
    c.referenceDistance = 1250;
    c.rangeMax = 3000;
    c.rangeMin = 500;
    const SelectedRoiValues v = selectedRoiValues(t, 2);
    QCOMPARE(v.sliderMm, 1250);
    QCOMPARE(v.referenceM, 1.25);
    QCOMPARE(v.rangeMaxM, 3.0);
    QCOMPARE(v.rangeMinM, 0.5);

    // The fields are, in order, pixel count 4321, average 1500, maximum 1700, minimum 1300 and
    // alarm state 0.
    t.solidResults[2] = SolidResult{4321, 1500, 1700, 1300, 0};
    std::vector<uint16_t> d(size_t(kImageWidth) * kImageHeight, 1000);
    d[639] = 60000;
    // (0, 1) is index 640; row 1 of the rectangle spans 1240..1279, so only d[639] and d[1279] lie
    // inside it.
    d[640] = 65535;  // (0, 1): outside the rectangle
    d[1279] = 65535;

    struct Case {
        FrameKind kind;
        const char* invalid;
    };
    // ROI frames report 0 invalid pixels. Full-depth frames count over the rectangle, with its
    // right edge 640 clipped to 639 and rows 0..1 inclusive, giving d[639] and d[1279] = 2. Other
    // kinds, and no frame, report unknown.
    const Case cases[] = {{FrameKind::Roi, "0"}, {FrameKind::FullDepth, "2"}, {FrameKind::Other, "未知"}, {FrameKind::None, "未知"}};
    for (const Case& k : cases) {
        const auto info = roiInformation(t, 2, k.kind, d.data(), "ZH");
        QVERIFY(info.has_value());
        QCOMPARE(info->id, QStringLiteral("2"));
        QCOMPARE(info->topLeft, QStringLiteral("(600,0)"));
        QCOMPARE(info->bottomRight, QStringLiteral("(640,1)"));
        QCOMPARE(info->pixelCount, QStringLiteral("4321"));
        // The average is printed with three decimals, the other values as integers.
        QCOMPARE(info->average, QStringLiteral("1500.000"));
        QCOMPARE(info->maximum, QStringLiteral("1700"));
        QCOMPARE(info->minimum, QStringLiteral("1300"));
        QCOMPARE(info->invalidCount, QString::fromUtf8(k.invalid));
    }
    // With no frame data the English text is returned, and no pixel is read.
    QCOMPARE(roiInformation(t, 2, FrameKind::Other, nullptr, "EN")->invalidCount, QStringLiteral("Unknown"));
    // ROI 3 is not enabled and 8 is past the last index, so neither gives information.
    QVERIFY(!roiInformation(t, 3, FrameKind::Roi, d.data(), "ZH"));  // not enabled
    QVERIFY(!roiInformation(t, 8, FrameKind::Roi, d.data(), "ZH"));
}

void RoiLogicTest::refreshRequestClearedByTheThirdContinuousFrame() {
    RoiTables t;
    RefreshFrames frames;
    t.refreshRequest = true;
    // With continuous measurement, two frames are not enough to clear the request.
    frames.onFrame(t, true);
    frames.onFrame(t, true);
    QVERIFY(t.refreshRequest);
    frames.onFrame(t, true);
    QVERIFY(!t.refreshRequest);
    t.refreshRequest = true;
    frames.onFrame(t, true);  // the count stays at 3 until reset
    QVERIFY(t.refreshRequest);
    frames.reset();
    // After reset, a frame without continuous measurement clears the request on the first call.
    frames.onFrame(t, false);  // without continuous measurement: at once
    QVERIFY(!t.refreshRequest);
}

void RoiLogicTest::helpText() {
    const QString zh = kor910::roi::helpText("ZH");
    // Paragraphs are separated by two line breaks; since the text also ends with them, the split
    // ends with an empty element, which the count below leaves out.
    const QStringList lines = zh.split(QStringLiteral("\n\n"));
    QCOMPARE(lines.last(), QString());  // every line ends with two line breaks
    // 1 + 1 + 5 + 2 + 7 + 1 + 24 = 41 paragraphs in the Chinese text.
    QCOMPARE(lines.size() - 1, 1 + 1 + 5 + 2 + 7 + 1 + 24);
    QVERIFY(lines[0].startsWith(QStringLiteral("敏感区域简单说明：本软件目前支持16组")));
    QCOMPARE(lines[2], QStringLiteral("\t1、选择当前敏感区域组ID;"));
    QCOMPARE(lines[9], QStringLiteral("\t1、组ID：敏感区域分组编号;"));
    QCOMPARE(lines[17], QStringLiteral("\t↑ ：向上平移指定的敏感区域;"));
    QCOMPARE(lines[lines.size() - 2], QStringLiteral("\tCtrl + Alt + → ：向右缩小所有的敏感区域;"));
    const QString en = kor910::roi::helpText("EN");
    // The English text has the same number of paragraphs.
    QCOMPARE(en.split(QStringLiteral("\n\n")).size(), lines.size());
    QVERIFY(en.startsWith(QStringLiteral("Brief Description of Sensitive Areas:")));
    // The title starts with a space.
    QCOMPARE(helpTitle("EN"), QStringLiteral(" Operating Instructions"));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(RoiLogicTest)
#include "tst_roi_logic.moc"
