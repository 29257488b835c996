/*
 * Fills and reads RoiTables by turning camera records into results, drawing entries and
 * configuration-table cells. Solid-ROI records become SolidResults, and configuration rectangles
 * become entries of the drawing table. Accessors taking a group return nullptr or false for groups
 * outside 0..1, while the current-group accessors fall back to group 0. storeConnectRead fills one
 * ROI at connection start, and rebuildDrawingFromSolid later replaces a whole group's drawing from
 * its solid configurations.
 */
#include "RoiTables.h"

namespace kor910::roi {

// Keeps only the pixel count and values 2, 3, 4 and 9; the amplitudes and the echoed configuration
// are dropped.
SolidResult solidResultFrom(const KOR3D_SolidRoiParam& record) {
    SolidResult r;
    r.pixelCount = record.pixelCount;
    r.averageDistance = record.values[solid_value::AverageDistance];
    r.maxDistance = record.values[solid_value::MaxDistance];
    r.minDistance = record.values[solid_value::MinDistance];
    r.alarmState = record.values[solid_value::AlarmState];
    return r;
}

Rect rectOf(const KOR3D_SolidRoiConf& conf) { return Rect{conf.left, conf.top, conf.right, conf.bottom}; }
Rect rectOf(const KOR3D_RoiConf& conf) { return Rect{conf.left, conf.top, conf.right, conf.bottom}; }

RoiTables::RoiTables() { resetDrawingState(); }

// Only the ids are reset; rectangles and drawn marks keep whatever they held.
void RoiTables::resetDrawingState() {
    for (DrawGroup& g : drawing)
        for (int k = 0; k < kRoisPerGroup; ++k) g[size_t(k)].id = uint8_t(k);
    drawMark = kNoDrawing;
    currentGroup = 0;
    pixelSelection = false;
}

// Both overloads overwrite every result by index, so result k always pairs with ROI id k.
void RoiTables::takeSolidRecord(const KOR3D_SolidRoiParam (&records)[kRoisPerGroup]) {
    for (int k = 0; k < kRoisPerGroup; ++k) solidResults[size_t(k)] = solidResultFrom(records[k]);
}

void RoiTables::takeSolidRecord(const std::array<KOR3D_SolidRoiParam, kRoisPerGroup>& records) {
    for (int k = 0; k < kRoisPerGroup; ++k) solidResults[size_t(k)] = solidResultFrom(records[size_t(k)]);
}

DrawGroup* RoiTables::drawGroup(int g) { return g >= 0 && g < kGroups ? &drawing[size_t(g)] : nullptr; }
const DrawGroup* RoiTables::drawGroup(int g) const {
    return g >= 0 && g < kGroups ? &drawing[size_t(g)] : nullptr;
}

// The id is not checked and must be 0..kRoisPerGroup-1.
KOR3D_SolidRoiConf& RoiTables::currentSolid(int id) { return solidConf[size_t(safeGroup())][size_t(id)]; }
const KOR3D_SolidRoiConf& RoiTables::currentSolid(int id) const {
    return solidConf[size_t(safeGroup())][size_t(id)];
}
DrawGroup& RoiTables::currentDrawGroup() { return drawing[size_t(safeGroup())]; }
const DrawGroup& RoiTables::currentDrawGroup() const { return drawing[size_t(safeGroup())]; }

// A group out of range counts as nothing enabled.
bool RoiTables::anyEnabled(int g) const {
    if (g < 0 || g >= kGroups) return false;
    for (int k = 0; k < kRoisPerGroup; ++k)
        if (roiConf[size_t(g)][size_t(k)].enabled != 0 || solidConf[size_t(g)][size_t(k)].enabled != 0) return true;
    return false;
}

void RoiTables::rebuildDrawingFromSolid(int g) {
    DrawGroup* group = drawGroup(g);
    if (group == nullptr) return;
    for (int k = 0; k < kRoisPerGroup; ++k) {
        const KOR3D_SolidRoiConf& s = solidConf[size_t(g)][size_t(k)];
        DrawEntry& e = (*group)[size_t(k)];
        e.id = uint8_t(k);
        e.rect = rectOf(s);
        // Here the solid configuration's enabled flag decides drawn, not the coordinates.
        e.drawn = s.enabled != 0;
    }
}

bool RoiTables::storeConnectRead(int g, int id, const KOR3D_RoiConf& conf, const KOR3D_SolidRoiConf* solid) {
    if (g < 0 || g >= kGroups || id < 0 || id >= kRoisPerGroup) return false;
    roiConf[size_t(g)][size_t(id)] = conf;
    DrawEntry& e = drawing[size_t(g)][size_t(id)];
    e.id = uint8_t(id);
    e.rect = rectOf(conf);
    // Any zero coordinate marks the ROI undrawn, e.g. left 0, top 10, right 100, bottom 50 is not
    // drawn although it touches the left edge.
    e.drawn = conf.left != 0 && conf.top != 0 && conf.right != 0 && conf.bottom != 0;
    bool enabled = conf.enabled != 0;
    // With no solid record, only the ROI record's flag decides and the stored solid entry keeps
    // its earlier value.
    if (solid != nullptr) {
        solidConf[size_t(g)][size_t(id)] = *solid;
        enabled = enabled || solid->enabled != 0;
    }
    return enabled;
}

QString roiStateText(bool anyEnabled, const QString& language) {
    // Only exactly "EN" gives English; every other code gets the Chinese text.
    if (language == QLatin1String("EN"))
        return anyEnabled ? QStringLiteral("ROI State : Open") : QStringLiteral("ROI State : Close");
    return anyEnabled ? QStringLiteral("ROI状态：开启") : QStringLiteral("ROI状态：关闭");
}

AlarmCell alarmCell(bool enabled, uint16_t alarmState) {
    if (!enabled) return AlarmCell::Unchanged;
    // Only state 1 is an alarm; any other value, such as 2, shows black.
    return alarmState == 1 ? AlarmCell::Red : AlarmCell::Black;
}

std::array<AlarmCell, kRoisPerGroup> alarmCells(const RoiTables& tables) {
    std::array<AlarmCell, kRoisPerGroup> cells{};
    for (int k = 0; k < kRoisPerGroup; ++k)
        cells[size_t(k)] = alarmCell(tables.currentSolid(k).enabled != 0, tables.solidResults[size_t(k)].alarmState);
    return cells;
}

}  // namespace kor910::roi
