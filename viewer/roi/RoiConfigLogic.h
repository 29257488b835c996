// The logic of the ROI configuration table without its widgets: the values of one row as the
// table shows and edits them (metres with two decimals, the alarm threshold as a count), their
// conversion to what the camera is sent, the range check, and which column a spin box edits.
#pragma once

#include "RoiTables.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kor910::roi {

// Columns of the table.
namespace column {
constexpr int Id = 0;
constexpr int Reference = 1;
constexpr int RangeMax = 2;
constexpr int RangeMin = 3;
constexpr int AlarmThreshold = 4;
constexpr int Display = 5;
constexpr int Count = 6;
}  // namespace column

// One row as the model holds it. The distances are single-precision metres, as the spin boxes
// write them into the model.
struct RowValues {
    float referenceM = 0.0f;
    float rangeMaxM = 0.0f;
    float rangeMinM = 0.0f;
    uint32_t alarmThreshold = 0;
};
RowValues rowValuesOf(const KOR3D_SolidRoiConf& conf);
// A distance cell: mm / 1000 with two decimals.
QString metresText(uint16_t mm);

// Metres to whole millimetres for the camera, to the nearest millimetre (0.29 m is 290 mm,
// although 0.29f x 1000 lies just below 290), limited to 0..65535.
uint16_t metresToMm(double metres);

// What the send writes for one ROI, or nothing when its range maximum lies below its minimum.
struct SolidSend {
    uint16_t referenceMm = 0;
    uint16_t rangeMaxMm = 0;
    uint16_t rangeMinMm = 0;
    uint16_t alarmThreshold = 0;
};
std::optional<SolidSend> solidSendOf(const RowValues& row);

// The first enabled row whose range maximum lies below its minimum, or -1.
int firstRangeFailure(const std::array<RowValues, kRoisPerGroup>& rows,
                      const std::array<bool, kRoisPerGroup>& enabled);
// "请检查限制范围"
QString rangeCheckText(const QString& language);

// The spin boxes name their column by a property ("reference_range", "limit_range_max",
// "limit_range_min", "alarm_threshold") and their row by another (row + 1).
const char* spinBoxProperty(int column);
int columnOfProperty(const QString& name);  // -1 for an unknown name

}  // namespace kor910::roi
