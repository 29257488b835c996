// Texts of the point-cloud window built in code: the help dialog's instructions, the read-out of
// a captured point, the recording state line, and the marker scale of a size item. Language
// codes are "ZH" and "EN"; any other code gives the Chinese text. UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace kor910::pointcloud {

// The text of the help dialog: heading, then per section its title and its numbered items
// (tab, number, "、", item); every line ends with two line breaks.
std::string helpText(const std::string& language);

// "X:" x " Y:" y " Z:" z, each in fixed notation with 3 decimals.
std::string readoutText(double x, double y, double z);

// Marker scale of a size item: its number x 0.01 ("20" gives 0.2, a sphere of radius 0.1 m);
// 0.01 for text that is no positive number.
double markerScale(const std::string& item);

// The recording state line: "已采集:" collected " 已记录:" written (or the English words).
std::string recordingStatus(uint32_t collected, uint32_t written, const std::string& language);

}  // namespace kor910::pointcloud
