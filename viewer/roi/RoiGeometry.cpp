/*
 * Works in two coordinate spaces: widget pixels of the image label and image pixels of the 640 x
 * 480 frame, converted by integer scaling with the label size floored at 1. Drawing runs from the
 * press, through rubberBandCorner on each drag, to finishDrawing on release, which clips with
 * releaseRect and stores the result in the group. Adjustments limit outward motion with room, by
 * the image bounds and facing drawn ROIs, and shrink inwards with lessen. Hit tests return the
 * lowest matching index. startDrawing combines the table's pixel-selection flag with RedrawClicks,
 * and startDrawingText turns its outcome into the message shown.
 */
#include "RoiGeometry.h"

#include <Qt>

#include <algorithm>
#include <climits>

namespace kor910::roi {
namespace {

// Flooring at 1 keeps the conversions below from dividing by zero when the label's width or height
// is zero or negative.
int widthOf(const Size& s) { return std::max(1, s.width); }
int heightOf(const Size& s) { return std::max(1, s.height); }

// Edges are inclusive: two rectangles that share only a border row or column count as overlapping.
bool overlaps(const Rect& a, const Rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Accepts a drag in any direction; afterwards left <= right and top <= bottom.
Rect ordered(const Point& a, const Point& b) {
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool verticalOverlap(const Rect& a, const Rect& b) { return a.top <= b.bottom && b.top <= a.bottom; }
bool horizontalOverlap(const Rect& a, const Rect& b) { return a.left <= b.right && b.left <= a.right; }

// How far ROI k's edge on side dir may go outwards: at most step, never past the image bound,
// never past the facing edge of another drawn ROI that overlaps it in the other axis.
int room(const DrawGroup& group, int k, Direction dir, int step) {
    const Rect& r = group[size_t(k)].rect;
    int d = step;
    // The image bound comes first; Down and Right measure to 480 and 640, so an edge may end on
    // the bound itself.
    switch (dir) {
    case Direction::Up: d = std::min(d, r.top); break;
    case Direction::Down: d = std::min(d, kImageHeight - r.bottom); break;
    case Direction::Left: d = std::min(d, r.left); break;
    case Direction::Right: d = std::min(d, kImageWidth - r.right); break;
    }
    // Only other drawn ROIs that overlap in the other axis and lie wholly on the moving side limit
    // d; e.g. a top of 100 moving Up towards another ROI's bottom of 95 may go at most 5, so the
    // edges meet.
    for (int j = 0; j < kRoisPerGroup; ++j) {
        if (j == k || !group[size_t(j)].drawn) continue;
        const Rect& o = group[size_t(j)].rect;
        switch (dir) {
        case Direction::Up:
            if (horizontalOverlap(r, o) && o.bottom <= r.top) d = std::min(d, r.top - o.bottom);
            break;
        case Direction::Down:
            if (horizontalOverlap(r, o) && o.top >= r.bottom) d = std::min(d, o.top - r.bottom);
            break;
        case Direction::Left:
            if (verticalOverlap(r, o) && o.right <= r.left) d = std::min(d, r.left - o.right);
            break;
        case Direction::Right:
            if (verticalOverlap(r, o) && o.left >= r.right) d = std::min(d, o.left - r.right);
            break;
        }
    }
    // A rectangle already past a bound gives a negative d; clamping to 0 keeps it from moving
    // backwards.
    return std::max(0, d);
}

// Distance from ROI k's edge on side dir to the image bound.
int boundDistance(const Rect& r, Direction dir) {
    switch (dir) {
    case Direction::Up: return r.top;
    case Direction::Down: return kImageHeight - r.bottom;
    case Direction::Left: return r.left;
    case Direction::Right: return kImageWidth - r.right;
    }
    return 0;
}

// Both edges on the axis move, so the extent stays the same; callers pass a distance already
// limited by room or boundDistance.
void shift(Rect& r, Direction dir, int d) {
    switch (dir) {
    case Direction::Up: r.top -= d; r.bottom -= d; break;
    case Direction::Down: r.top += d; r.bottom += d; break;
    case Direction::Left: r.left -= d; r.right -= d; break;
    case Direction::Right: r.left += d; r.right += d; break;
    }
}

// Only the edge on side dir moves outwards, so the extent grows by d.
void grow(Rect& r, Direction dir, int d) {
    switch (dir) {
    case Direction::Up: r.top -= d; break;
    case Direction::Down: r.bottom += d; break;
    case Direction::Left: r.left -= d; break;
    case Direction::Right: r.right += d; break;
    }
}

// The edge on side dir moves inwards by step; when that would leave an extent below 2 it stops 2
// pixels from the opposite edge; an extent of 2 or less stays.
void lessen(Rect& r, Direction dir, int step) {
    const bool vertical = dir == Direction::Up || dir == Direction::Down;
    const int extent = vertical ? r.bottom - r.top : r.right - r.left;
    if (extent <= 2) return;
    // With step 5: an extent of 10 shrinks to 5; an extent of 6 (at most step + 1) shrinks by 4 to
    // 2; an extent of 2 was already returned above.
    const int d = extent <= step + 1 ? extent - 2 : step;
    switch (dir) {
    case Direction::Up: r.top += d; break;
    case Direction::Down: r.bottom -= d; break;
    case Direction::Left: r.left += d; break;
    case Direction::Right: r.right -= d; break;
    }
}

}  // namespace

// Integer division truncates, so a round trip can lose pixels: on a 320-wide label, widget x 3
// maps to image 6, and image 7 maps back to widget 3.
int toImageX(int widgetX, const Size& s) { return widgetX * kImageWidth / widthOf(s); }
int toImageY(int widgetY, const Size& s) { return widgetY * kImageHeight / heightOf(s); }
int toWidgetX(int imageX, const Size& s) { return imageX * widthOf(s) / kImageWidth; }
int toWidgetY(int imageY, const Size& s) { return imageY * heightOf(s) / kImageHeight; }
Point toImage(const Point& w, const Size& s) { return Point{toImageX(w.x, s), toImageY(w.y, s)}; }
Rect toWidget(const Rect& r, const Size& s) {
    return Rect{toWidgetX(r.left, s), toWidgetY(r.top, s), toWidgetX(r.right, s), toWidgetY(r.bottom, s)};
}

// e.g. image rectangle 0,0,640,480 on a full-size label gives the box 1,1,641,481.
Box outlineBox(const Rect& r, const Size& s) {
    const Rect w = toWidget(r, s);
    return Box{w.left + 1, w.top + 1, w.right - w.left + 1, w.bottom - w.top + 1};
}

// Scans in index order, so where drawn ROIs overlap the lowest index wins.
int drawnRoiAt(const DrawGroup& group, const Point& p) {
    for (int k = 0; k < kRoisPerGroup; ++k)
        if (group[size_t(k)].drawn && group[size_t(k)].rect.contains(p.x, p.y)) return k;
    return -1;
}

int drawnRoiAtWidget(const DrawGroup& group, const Point& p, const Size& s) {
    for (int k = 0; k < kRoisPerGroup; ++k)
        if (group[size_t(k)].drawn && toWidget(group[size_t(k)].rect, s).contains(p.x, p.y)) return k;
    return -1;
}

// Takes rectangles from the configuration through rectOf rather than from the drawing table, and
// tests enabled instead of drawn.
int enabledRoiAtWidget(const std::array<KOR3D_SolidRoiConf, kRoisPerGroup>& conf, const Point& p, const Size& s) {
    for (int k = 0; k < kRoisPerGroup; ++k)
        if (conf[size_t(k)].enabled != 0 && toWidget(rectOf(conf[size_t(k)]), s).contains(p.x, p.y)) return k;
    return -1;
}

Point rubberBandCorner(const DrawGroup& group, int drawing, const Point& press, const Point& mouse,
                       const Point& previous, const Size& s) {
    // Clamped first, so a drag past the label ends on its border, 0..width by 0..height.
    Point corner{std::clamp(mouse.x, 0, widthOf(s)), std::clamp(mouse.y, 0, heightOf(s))};
    const Point p = toImage(press, s);
    const Point prev = toImage(previous, s);
    Point c = toImage(corner, s);
    for (int j = 0; j < kRoisPerGroup; ++j) {
        if (j == drawing || !group[size_t(j)].drawn) continue;
        const Rect& o = group[size_t(j)].rect;
        // Only ROIs that the band from the press to the current corner would touch are handled;
        // each one in turn may pull the corner back.
        if (!overlaps(ordered(p, c), o)) continue;
        const bool withinRows = o.top <= p.y && p.y <= o.bottom;
        const bool withinColumns = o.left <= p.x && p.x <= o.right;
        bool stopX = false, stopY = false;
        // A press beside the ROI within its rows stops only x; a press within its columns stops
        // only y; a press inside both stops neither.
        if (withinRows && !withinColumns) {
            stopX = true;
        } else if (withinColumns && !withinRows) {
            stopY = true;
        } else if (!withinRows && !withinColumns) {
            // Diagonal press: y stops when the previous corner's x already lay within the ROI's
            // columns, and x stops when its y lay within the ROI's rows.
            stopY = o.left <= prev.x && prev.x <= o.right;
            stopX = o.top <= prev.y && prev.y <= o.bottom;
        }
        if (stopX) {
            // One image pixel outside the ROI on the press side; e.g. press x 100 and ROI left 200
            // give corner x 199, converted back to widget pixels for the caller.
            c.x = p.x < o.left ? o.left - 1 : o.right + 1;
            corner.x = toWidgetX(c.x, s);
        }
        if (stopY) {
            c.y = p.y < o.top ? o.top - 1 : o.bottom + 1;
            corner.y = toWidgetY(c.y, s);
        }
    }
    return corner;
}

Rect releaseRect(const DrawGroup& group, int drawing, const Point& press, const Point& release, const Size& s) {
    Rect r = ordered(toImage(press, s), toImage(release, s));
    for (int j = 0; j < kRoisPerGroup; ++j) {
        // The ROI's own old rectangle is not an obstacle: it is being replaced.
        if (j == drawing || !group[size_t(j)].drawn) continue;
        const Rect& o = group[size_t(j)].rect;
        // Only ROIs whose right and bottom reach r's left and top can clip it.
        if (!(r.left <= o.right && r.top <= o.bottom)) continue;
        // The case is chosen by r's top-left corner: left of o and below o's top cuts only the
        // right edge; left of o and at or above its top cuts both right and bottom; right of o's
        // left cuts only the bottom.
        if (r.left <= o.left && r.top > o.top) {
            if (r.right >= o.left) r.right = o.left;
        } else if (r.left <= o.left && r.top <= o.top) {
            // e.g. r 0,0,300,300 against o 200,100,400,400 becomes 0,0,200,100, ending on o's left
            // and top edges.
            if (r.right >= o.left && r.bottom >= o.top) {
                r.right = o.left;
                r.bottom = o.top;
            }
        } else if (r.left > o.left) {
            if (r.top <= o.top) r.bottom = std::min(r.bottom, o.top);
        }
    }
    return r;
}

Rect finishDrawing(DrawGroup& group, int drawing, const Point& press, const Point& release, const Size& s) {
    const Rect r = releaseRect(group, drawing, press, release, s);
    // An index out of range stores nothing, yet the clipped rectangle is still returned; the
    // entry's id is set to its own index.
    if (drawing >= 0 && drawing < kRoisPerGroup) {
        DrawEntry& e = group[size_t(drawing)];
        e.id = uint8_t(drawing);
        e.drawn = true;
        e.rect = r;
    }
    return r;
}

int clampStep(int step) { return std::clamp(step, 1, kMaxStep); }

bool adjust(DrawGroup& group, AdjustMode mode, Direction dir, int step, bool all, int selected) {
    step = clampStep(step);
    // The copy lets the end detect change per rectangle, so a room of 0 or a blocked lessen
    // reports false.
    const DrawGroup before = group;
    if (!all) {
        if (selected < 0 || selected >= kRoisPerGroup || !group[size_t(selected)].drawn) return false;
        Rect& r = group[size_t(selected)].rect;
        switch (mode) {
        // Move and Amplify take their distance from room, so the moving edge stops at the bounds
        // and at facing ROIs; Lessen moves inwards and needs no room.
        case AdjustMode::Move: shift(r, dir, room(group, selected, dir, step)); break;
        case AdjustMode::Amplify: grow(r, dir, room(group, selected, dir, step)); break;
        case AdjustMode::Lessen: lessen(r, dir, step); break;
        }
    } else {
        // One distance for all, the smallest any drawn ROI allows: the ROIs keep their layout.
        int d = step;
        for (int k = 0; k < kRoisPerGroup; ++k) {
            if (!group[size_t(k)].drawn) continue;
            // Move for all checks only the bounds, since every drawn ROI moves by the same d; e.g.
            // tops of 3 and 50 moved Up by 10 both move 3.
            if (mode == AdjustMode::Move) d = std::min(d, std::max(0, boundDistance(group[size_t(k)].rect, dir)));
            // Amplify for all measures room against the other ROIs' current positions, before any
            // of them grows.
            if (mode == AdjustMode::Amplify) d = std::min(d, room(group, k, dir, step));
        }
        for (DrawEntry& e : group) {
            if (!e.drawn) continue;
            switch (mode) {
            case AdjustMode::Move: shift(e.rect, dir, d); break;
            case AdjustMode::Amplify: grow(e.rect, dir, d); break;
            // Lessen ignores d: each ROI shrinks by the full step, with its own stop at an extent
            // of 2.
            case AdjustMode::Lessen: lessen(e.rect, dir, step); break;
            }
        }
    }
    for (int k = 0; k < kRoisPerGroup; ++k)
        if (group[size_t(k)].rect != before[size_t(k)].rect) return true;
    return false;
}

std::optional<KeyAdjustment> keyAdjustment(int key, int modifiers) {
    Direction dir;
    switch (key) {
    case Qt::Key_Up: dir = Direction::Up; break;
    case Qt::Key_Down: dir = Direction::Down; break;
    case Qt::Key_Left: dir = Direction::Left; break;
    case Qt::Key_Right: dir = Direction::Right; break;
    default: return std::nullopt;
    }
    // Arrow keys arrive with the keypad flag set; it says nothing about the wish.
    const int m = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool alt = (m & Qt::AltModifier) != 0;
    // Alt is masked out here, so it only sets all; Meta, or Shift together with Ctrl, falls to the
    // default and gives nothing.
    switch (m & ~int(Qt::AltModifier)) {
    case 0: return KeyAdjustment{AdjustMode::Move, dir, alt};
    case Qt::ShiftModifier: return KeyAdjustment{AdjustMode::Amplify, dir, alt};
    case Qt::ControlModifier: return KeyAdjustment{AdjustMode::Lessen, dir, alt};
    default: return std::nullopt;
    }
}

bool RedrawClicks::click() {
    // From 0: the first call counts 1, the second 2, and the third finds 2, resets to 0 and
    // returns true.
    if (count_ >= 2) {
        count_ = 0;
        return true;
    }
    ++count_;
    return false;
}

StartDrawingResult startDrawing(RoiTables& tables, RedrawClicks& clicks, int g, int k, double maxM, double minM) {
    StartDrawingResult r;
    // Pixel selection is checked first and refuses whatever the group or ROI.
    if (tables.pixelSelection) {
        r.outcome = StartDrawing::RefusedPixelSelection;
        return r;
    }
    DrawGroup* group = tables.drawGroup(g);
    if (group == nullptr || k < 0 || k >= kRoisPerGroup) {
        r.outcome = StartDrawing::RefusedParameters;
        return r;
    }
    DrawEntry& e = (*group)[size_t(k)];
    // An undrawn ROI starts at once; a drawn one is cleared only when RedrawClicks reports its
    // third click.
    if (!e.drawn) {
        tables.currentGroup = uint8_t(g);
        tables.drawMark = uint8_t(k);
        r.outcome = StartDrawing::Start;
    } else if (clicks.click()) {
        e.drawn = false;
        e.rect = Rect{};
        tables.currentGroup = uint8_t(g);
        tables.drawMark = uint8_t(k);
        r.outcome = StartDrawing::Redraw;
    } else {
        r.outcome = StartDrawing::ClickAgain;
        // After the first click the count is 1, so clicksLeft is 2, and only then is the timer
        // start requested.
        r.clicksLeft = 3 - clicks.count();
        r.startRedrawTimer = clicks.timerShouldStart();
    }
    tables.drawMaxDistance = maxM;
    tables.drawMinDistance = minM;
    return r;
}

QString startDrawingText(const StartDrawingResult& r, const QString& language) {
    const bool en = language == QLatin1String("EN");
    switch (r.outcome) {
    case StartDrawing::RefusedPixelSelection:
        return en ? QStringLiteral("Please turn off pixel data acquisition first!") : QStringLiteral("请先关闭像素数据获取!");
    case StartDrawing::RefusedParameters:
        return en ? QStringLiteral("Parameter setting error !") : QStringLiteral("参数设置错误，请重试!");
    case StartDrawing::Start:
        return en ? QStringLiteral("Please start drawing!") : QStringLiteral("请开始绘制!");
    case StartDrawing::ClickAgain:
        return en ? QStringLiteral("Click to Continue %1 Redraw").arg(r.clicksLeft)
                  : QStringLiteral("继续点击%1重绘").arg(r.clicksLeft);
    case StartDrawing::Redraw:
        return en ? QStringLiteral("Please start redrawing!") : QStringLiteral("请开始重新绘制!");
    }
    return QString();
}

uint32_t invalidPixelCount(const uint16_t* distance, const Rect& rect) {
    // The drawing table allows an edge on 640 or 480, one past the image: count inside only.
    const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    const int right = std::min(rect.right, kImageWidth - 1), bottom = std::min(rect.bottom, kImageHeight - 1);
    uint32_t n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (distance[size_t(y) * kImageWidth + size_t(x)] >= 60000) ++n;
    return n;
}

std::optional<uint16_t> pixelValueAt(const uint16_t* image, int x, int y) {
    // Bounds are checked before indexing, so only 0..639 by 0..479 reads the buffer.
    if (x < 0 || y < 0 || x >= kImageWidth || y >= kImageHeight) return std::nullopt;
    return image[size_t(y) * kImageWidth + size_t(x)];
}

QString pixelText(int x, int y, uint16_t value) {
    return QStringLiteral("(%1,%2,%3)").arg(x).arg(y).arg(value);
}

}  // namespace kor910::roi
