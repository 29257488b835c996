// The geometry of the ROI drawing window, as pure functions over the drawing table: coordinate
// conversion between the image label and the 640 x 480 image, the rubber band that stops at the
// other ROIs, the rectangle kept on release, the outlines, hit tests, the nudging of ROIs by
// buttons and keys, and the decisions of "绘制ROI" (start, refuse, three-click redraw).
#pragma once

#include "RoiTables.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kor910::roi {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

// The label's size in widget pixels (both at least 1).
struct Size {
    int width = kImageWidth;
    int height = kImageHeight;
};

// Image x = widget x x 640 / width, and back, in integers.
int toImageX(int widgetX, const Size& s);
int toImageY(int widgetY, const Size& s);
int toWidgetX(int imageX, const Size& s);
int toWidgetY(int imageY, const Size& s);
Point toImage(const Point& widget, const Size& s);
Rect toWidget(const Rect& image, const Size& s);

// The outline of a ROI on a label of size s, as the live image draws it: origin one pixel in,
// width and height from the scaled edges.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Box& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
Box outlineBox(const Rect& image, const Size& s);

// ---- Hit tests ----
// The first drawn ROI whose rectangle holds image point p, or -1.
int drawnRoiAt(const DrawGroup& group, const Point& imagePoint);
// The first drawn ROI whose rectangle, in widget pixels, holds widget point p, or -1 (double-click).
int drawnRoiAtWidget(const DrawGroup& group, const Point& widgetPoint, const Size& s);
// The first ROI enabled in the configuration whose rectangle, in widget pixels, holds widget
// point p, or -1 (the information shown while the mouse moves without drawing).
int enabledRoiAtWidget(const std::array<KOR3D_SolidRoiConf, kRoisPerGroup>& conf, const Point& widgetPoint,
                       const Size& s);

// ---- Drawing ----
// The drag corner while ROI `drawing` is drawn from `press`: the mouse position clamped to the
// label, then stopped one image pixel outside every other drawn ROI that the rubber band would
// enter, on the side of the press point. For a press diagonal to a ROI, the previous corner
// decides which edge stops it: the one whose extent it already lay within. Widget pixels.
Point rubberBandCorner(const DrawGroup& group, int drawing, const Point& press, const Point& mouse,
                       const Point& previous, const Size& s);

// The rectangle that ROI `drawing` gets on release: both corners in image pixels, ordered, and
// clipped against each other drawn ROI in id order so that it ends at that ROI's left or top edge.
Rect releaseRect(const DrawGroup& group, int drawing, const Point& press, const Point& release, const Size& s);
// releaseRect stored in the table: ROI `drawing` drawn with that rectangle.
Rect finishDrawing(DrawGroup& group, int drawing, const Point& press, const Point& release, const Size& s);

// ---- Adjustment ----
enum class AdjustMode { Move = 1, Amplify = 2, Lessen = 3 };
enum class Direction { Up = 1, Down = 2, Left = 3, Right = 4 };
constexpr int kMaxStep = 10;

// The step of the adjustment spin box: above 10 becomes 10, below 1 becomes 1.
int clampStep(int step);

// Moves, grows or shrinks the selected drawn ROI (or, with all, every drawn ROI) by step pixels
// in direction dir within the image (0..640 x 0..480), never into another drawn ROI. Returns
// whether any rectangle changed. A selected ROI that is not drawn is left alone.
bool adjust(DrawGroup& group, AdjustMode mode, Direction dir, int step, bool all, int selected);

// Arrow keys of the drawing window: no modifier moves; Shift amplifies; Ctrl lessens; with Alt
// the same for all drawn ROIs. Other keys or modifier sets: nothing.
struct KeyAdjustment {
    AdjustMode mode;
    Direction dir;
    bool all;
};
std::optional<KeyAdjustment> keyAdjustment(int qtKey, int qtModifiers);

// ---- "绘制ROI" ----
// The redraw of a drawn ROI needs three clicks within the 3000 ms of the redraw timer.
class RedrawClicks {
public:
    // Counts a click; true on the third, which also resets the count.
    bool click();
    void timeout() { count_ = 0; }  // the timer fired
    int count() const { return count_; }
    bool timerShouldStart() const { return count_ == 1; }  // after the first click

private:
    int count_ = 0;
};

enum class StartDrawing {
    RefusedPixelSelection,  // "请先关闭像素数据获取!"
    RefusedParameters,      // "参数设置错误，请重试!"
    Start,                  // "请开始绘制!"
    ClickAgain,             // "继续点击" + clicksLeft + "重绘"
    Redraw,                 // "请开始重新绘制!"
};
struct StartDrawingResult {
    StartDrawing outcome = StartDrawing::RefusedParameters;
    int clicksLeft = 0;           // ClickAgain: 3 - the click count
    bool startRedrawTimer = false;  // ClickAgain after the first click
};
// Group g and ROI k from the combos, the range limits (m) of the window's spin boxes. Start and
// Redraw make g current and k the drawing mark (Redraw also forgets k's rectangle); Start,
// ClickAgain and Redraw keep the range limits for the send.
StartDrawingResult startDrawing(RoiTables& tables, RedrawClicks& clicks, int g, int k, double maxM, double minM);
QString startDrawingText(const StartDrawingResult& r, const QString& language);

// ---- Read-outs ----
// Pixels inside the rectangle (clipped to the image) of a 640 x 480 distance image whose value
// is 60000 or more.
uint32_t invalidPixelCount(const uint16_t* distance, const Rect& rect);
// The value of image pixel (x, y), or nothing outside the image.
std::optional<uint16_t> pixelValueAt(const uint16_t* image, int x, int y);
// "(x,y,value)"
QString pixelText(int x, int y, uint16_t value);

}  // namespace kor910::roi
