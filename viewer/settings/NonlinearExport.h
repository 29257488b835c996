// Export of the camera's nonlinear difference table to a CSV file (debug window).
#pragma once

#include "KOR3D_SDK.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

namespace kor910::settings {

using NonlinearTable = std::array<int64_t, KOR3D_NONLINEAR_TABLE_SIZE>;

// The export writes the first 53 of the 60 entries the library delivers.
constexpr int kNonlinearExportLines = 53;

// directory + "/KOR3D910_export_yyyy_MM_dd_hh_mm_ss.csv" for the time given.
QString nonlinearExportPath(const QString& directory, const QDateTime& now);

// Writes "Time,Distance," and one line "index,value," per entry 0..52. An existing file of that
// name is replaced. False when the file cannot be written.
bool writeNonlinearTable(const QString& path, const NonlinearTable& table);

}  // namespace kor910::settings
