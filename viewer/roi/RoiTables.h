// The ROI tables the viewer keeps for the camera: per ROI group and id the ROI and solid-ROI
// configuration records as the camera reported them, the drawing table that the drawing window
// edits, the drawing state, the results of the last solid-ROI record, and the two flags that
// tell the point-cloud view (ROI boxes changed) and the main window (take the next frame as a
// refresh) about changes. Plain data, GUI thread only; no widget here.
#pragma once

#include "KOR3D_SDK.h"

#include <QString>

#include <array>
#include <cstdint>

namespace kor910::roi {

constexpr int kGroups = 2;                    // ROI groups the camera keeps
constexpr int kRoisPerGroup = KOR3D_MAX_ROIS;  // ids 0..7 within a group
constexpr int kImageWidth = KOR3D_IMAGE_WIDTH;
constexpr int kImageHeight = KOR3D_IMAGE_HEIGHT;
constexpr uint8_t kNoDrawing = 'c';           // drawing mark while no ROI is being drawn

// Index of a value in KOR3D_SolidRoiParam::values (the camera's second to eleventh value).
namespace solid_value {
constexpr int AllAverAmplitude = 0;  // all pixels of the rectangle
constexpr int ValidAverAmplitude = 1;  // the pixels in the volume
constexpr int AverageDistance = 2;   // mm, over the pixels in the volume
constexpr int MaxDistance = 3;
constexpr int MinDistance = 4;
constexpr int ReferenceDistance = 5;  // the configuration, echoed
constexpr int RangeMax = 6;
constexpr int RangeMin = 7;
constexpr int AlarmThreshold = 8;
constexpr int AlarmState = 9;  // 1 while the ROI is in alarm
}  // namespace solid_value

// A rectangle in image pixels, edges inclusive. Left/right 0..640, top/bottom 0..480.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }
    bool contains(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};

// One entry of the drawing table.
struct DrawEntry {
    uint8_t id = 0;
    bool drawn = false;
    Rect rect;
};
using DrawGroup = std::array<DrawEntry, kRoisPerGroup>;

// What the last solid-ROI record said about one ROI.
struct SolidResult {
    uint32_t pixelCount = 0;
    uint16_t averageDistance = 0;  // mm
    uint16_t maxDistance = 0;
    uint16_t minDistance = 0;
    uint16_t alarmState = 0;  // 1: alarm
};
SolidResult solidResultFrom(const KOR3D_SolidRoiParam& record);

Rect rectOf(const KOR3D_SolidRoiConf& conf);
Rect rectOf(const KOR3D_RoiConf& conf);

class RoiTables {
public:
    RoiTables();

    // ---- Configuration records, as read from the camera (and updated by what was sent) ----
    std::array<std::array<KOR3D_RoiConf, kRoisPerGroup>, kGroups> roiConf{};
    std::array<std::array<KOR3D_SolidRoiConf, kRoisPerGroup>, kGroups> solidConf{};

    // ---- Drawing table and drawing state ----
    std::array<DrawGroup, kGroups> drawing{};
    uint8_t drawMark = kNoDrawing;  // id of the ROI being drawn, or kNoDrawing
    uint8_t currentGroup = 0;
    bool pixelSelection = false;
    // Range limits (m) the drawing window sends with a double-clicked ROI.
    double drawMaxDistance = 0.0;
    double drawMinDistance = 0.0;

    // ---- Live results of the last solid-ROI record ----
    std::array<SolidResult, kRoisPerGroup> solidResults{};
    void takeSolidRecord(const KOR3D_SolidRoiParam (&records)[kRoisPerGroup]);
    void takeSolidRecord(const std::array<KOR3D_SolidRoiParam, kRoisPerGroup>& records);

    // ---- Flags ----
    bool roiChanged = false;      // the point-cloud view rebuilds its ROI boxes and clears it
    bool refreshRequest = false;  // the main window takes the next frame as a refresh

    // The window's construction: ids 0..7 in both groups, no drawing, group 0, no pixel selection.
    void resetDrawingState();
    bool drawingInProgress() const { return drawMark != kNoDrawing; }

    // Group g (0 or 1) checked; other values give nullptr.
    DrawGroup* drawGroup(int g);
    const DrawGroup* drawGroup(int g) const;
    // The entry of the current group (group 0 when the current group is out of range).
    KOR3D_SolidRoiConf& currentSolid(int id);
    const KOR3D_SolidRoiConf& currentSolid(int id) const;
    DrawGroup& currentDrawGroup();
    const DrawGroup& currentDrawGroup() const;

    // Any ROI or solid ROI of group g enabled.
    bool anyEnabled(int g) const;
    // The drawing table of group g rebuilt from the solid-ROI configurations: every drawn mark
    // cleared, each rectangle copied, drawn when that configuration is enabled.
    void rebuildDrawingFromSolid(int g);

    // Stores what the connection start read for (g, id): the ROI record, and the solid-ROI record
    // when one was read. The rectangle goes into the drawing table, drawn when all four
    // coordinates are non-zero. Returns whether either record says the ROI is enabled.
    bool storeConnectRead(int g, int id, const KOR3D_RoiConf& conf, const KOR3D_SolidRoiConf* solid);

private:
    int safeGroup() const { return currentGroup < kGroups ? currentGroup : 0; }
};

// The measurement panel's ROI label: "ROI状态：开启" / "ROI状态：关闭" (English with "EN").
QString roiStateText(bool anyEnabled, const QString& language);

// The "显示区域" cell of a ROI in the configuration table.
enum class AlarmCell { Unchanged, Red, Black };
// Enabled ROIs show red while their alarm state is 1, black otherwise; disabled ROIs keep the
// grey of their row.
AlarmCell alarmCell(bool enabled, uint16_t alarmState);
// The cells of the current group, from the configuration table and the last solid-ROI results.
std::array<AlarmCell, kRoisPerGroup> alarmCells(const RoiTables& tables);

}  // namespace kor910::roi
