/*
 * Converts between the camera's ROI settings, held as 16-bit millimetres, and the metre values the
 * table shows and edits. rowValuesOf and metresText go from camera to table. metresToMm and
 * solidSendOf go from table to camera, and firstRangeFailure runs solidSendOf over the enabled
 * rows to find the first one a send must refuse. spinBoxProperty and columnOfProperty map a column
 * to the property name its spin box carries, and back.
 */
#include "RoiConfigLogic.h"

#include <algorithm>
#include <cmath>

namespace kor910::roi {

RowValues rowValuesOf(const KOR3D_SolidRoiConf& conf) {
    RowValues r;
    r.referenceM = float(conf.referenceDistance / 1000.0);
    r.rangeMaxM = float(conf.rangeMax / 1000.0);
    r.rangeMinM = float(conf.rangeMin / 1000.0);
    r.alarmThreshold = conf.alarmThreshold;
    return r;
}

QString metresText(uint16_t mm) { return QString::number(mm / 1000.0, 'f', 2); }

uint16_t metresToMm(double metres) {
    if (!(metres > 0.0)) return 0;  // also NaN
    const double mm = std::round(metres * 1000.0);
    // Saturates before the cast, since converting a double above the uint16_t range is undefined;
    // e.g. 70 m rounds to 70000 and is sent as 65535.
    return mm >= 65535.0 ? uint16_t(65535) : uint16_t(mm);
}

std::optional<SolidSend> solidSendOf(const RowValues& row) {
    SolidSend s;
    s.rangeMaxMm = metresToMm(row.rangeMaxM);
    s.rangeMinMm = metresToMm(row.rangeMinM);
    // The check runs on the rounded millimetres, so a maximum and minimum that round alike pass:
    // 1.0004 m and 1.0 m both become 1000.
    if (s.rangeMaxMm < s.rangeMinMm) return std::nullopt;
    s.referenceMm = metresToMm(row.referenceM);
    s.alarmThreshold = uint16_t(std::min<uint32_t>(row.alarmThreshold, 65535));
    return s;
}

int firstRangeFailure(const std::array<RowValues, kRoisPerGroup>& rows, const std::array<bool, kRoisPerGroup>& enabled) {
    for (int k = 0; k < kRoisPerGroup; ++k)
        if (enabled[size_t(k)] && !solidSendOf(rows[size_t(k)])) return k;
    return -1;
}

QString rangeCheckText(const QString& language) {
    return language == QLatin1String("EN") ? QStringLiteral("Please check the limit range")
                                           : QStringLiteral("请检查限制范围");
}

const char* spinBoxProperty(int c) {
    switch (c) {
    case column::Reference: return "reference_range";
    case column::RangeMax: return "limit_range_max";
    case column::RangeMin: return "limit_range_min";
    case column::AlarmThreshold: return "alarm_threshold";
    default: return "";
    }
}

int columnOfProperty(const QString& name) {
    // Tries only the four spin-box columns, Reference through AlarmThreshold, so Id and Display
    // can never be returned.
    for (int c = column::Reference; c <= column::AlarmThreshold; ++c)
        if (name == QLatin1String(spinBoxProperty(c))) return c;
    return -1;
}

}  // namespace kor910::roi
