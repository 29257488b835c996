// What the ROI drawing window decides without its widgets: a press on the image while drawing,
// the pixel-selection switch, the values shown for a selected ROI, the ROI information texts,
// the refresh request's frame count, and the text of the help dialog.
#pragma once

#include "RoiGeometry.h"
#include "RoiTables.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kor910::roi {

// ---- Press on the image ----
struct PressOutcome {
    bool rubberBand = false;  // the drawing goes on from this point
    bool refused = false;     // inside a drawn ROI: "该区域已被绘制，请重试!", the drawing ends
    std::optional<Point> pixel;  // pixel selection on: the image pixel to read out
};
PressOutcome pressOnImage(RoiTables& tables, const Point& widgetPoint, const Size& s);
QString areaDrawnText(const QString& language);

// ---- Pixel selection ("像素选择") ----
// Turning it on is refused while a drawing is in progress (the combo returns to "关闭", with
// "请先完成ROI区域绘制!"). Returns whether the wish was granted.
bool setPixelSelection(RoiTables& tables, bool on);
QString finishDrawingFirstText(const QString& language);

// ---- The selected ROI's values ----
struct SelectedRoiValues {
    int sliderMm = 0;  // the reference slider
    double referenceM = 0.0;
    double rangeMaxM = 0.0;
    double rangeMinM = 0.0;
};
SelectedRoiValues selectedRoiValues(const RoiTables& tables, int roi);

// ---- ROI information ----
// Kind of the frame on screen, as the main window reports it with each frame.
enum class FrameKind { Roi = 1, FullDepth = 2, Other = 3, None = 4 };
struct RoiInformation {
    QString id, topLeft, bottomRight, pixelCount, invalidCount, average, maximum, minimum;
};
// For ROI k enabled in the configuration of the current group; nothing otherwise. The distances
// come from the last solid-ROI results; the invalid count from the full-depth image (values of
// 60000 or more inside the rectangle) for a full-depth frame, 0 for a ROI frame, "未知" else.
std::optional<RoiInformation> roiInformation(const RoiTables& tables, int roi, FrameKind kind,
                                             const uint16_t* fullDistance, const QString& language);

// ---- Refresh request ----
// Each frame shown: during continuous measurement the request is cleared by the third frame
// after the counter was reset (the one that finds it at 2), otherwise by the first.
class RefreshFrames {
public:
    void reset() { count_ = 0; }
    void onFrame(RoiTables& tables, bool continuousRunning);
    uint32_t count() const { return count_; }

private:
    uint32_t count_ = 0;
};

// ---- Help dialog ----
QString helpTitle(const QString& language);  // "操作说明" / " Operating Instructions"
QString helpText(const QString& language);

}  // namespace kor910::roi
