// The file formats kor3d shares with the KOR910 viewer, as plain functions over buffers and
// streams (no camera, no Qt): frame and statistics CSV, ASCII PLY point clouds, the INI
// settings file and the firmware package check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace kor3d::cli {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

// ---- CSV ----------------------------------------------------------------------------------------
// One frame: 480 lines of 640 unsigned decimal values separated by ",", each line ending in "\n".
void writeFrameCsv(std::ostream& out, const uint16_t* pixels);
// The statistics file of simple-depth frames: one header line, then one line per frame.
extern const char kStatisticsHeader[];
struct FrameStatistics {
    uint16_t meanDistance = 0, maxDistance = 0, minDistance = 0, meanAmplitude = 0, validAmplitude = 0;
};
// time: local time formatted "yyyy/MM/d  hh:mm:ss" (see statisticsTime()).
std::string statisticsLine(const std::string& time, const FrameStatistics& s);
std::string statisticsTime(std::time_t t);

// ---- PLY ----------------------------------------------------------------------------------------
// Metres to the recorded millimetres: × 1000, truncated towards zero.
int32_t toMillimetres(double metres);
// m millimetres as metres with exactly three decimals, digit by digit ("1.234", "-0.005", "0.000").
void appendMetres(std::string& out, int32_t mm);
// The ASCII PLY file of one point cloud given in millimetres (x, y, z per point).
std::string plyText(const std::vector<std::array<int32_t, 3>>& pointsMm);

// ---- INI settings file --------------------------------------------------------------------------
struct PortSetting {
    uint32_t function = 0, polarity = 0;
};
struct RoiSetting {
    uint16_t left = 0, top = 0, right = 0, bottom = 0;
    uint8_t enable = 0;
};
struct SettingsRecord {
    uint32_t outputDataType = 0, pointCloudEnable = 0, pointCloudMirror = 0, measureMode = 0;
    int16_t offset = 0;
    uint32_t integTime = 0;
    std::array<PortSetting, 3> inputs{};   // ports 1..3
    std::array<PortSetting, 3> outputs{};  // ports 10..12
    uint8_t roiGroup = 0;
    std::array<RoiSetting, 8> rois{};
    uint32_t smoothType = 0, smoothTimes = 0;
    uint8_t kalmanEnable = 0;
    double kalmanK = 0;
    uint32_t kalmanNumber = 0, kalmanThreshold = 0;
    bool operator==(const SettingsRecord& o) const;
};

// Every key of the file as "GROUP/Key", in the order written.
const std::vector<std::string>& settingsKeys();
// The record as the key → value texts of the file (booleans "true"/"false", numbers in decimal).
std::map<std::string, std::string> settingsValues(const SettingsRecord& r);
// INI text: the groups and keys in file order.
std::string settingsIni(const SettingsRecord& r);
// Parses INI text ("[GROUP]" lines, "key=value" lines, ";"/"#" comments) into "GROUP/key" → value.
std::map<std::string, std::string> parseIni(const std::string& text);
// Reads every key of the file from values into record. Empty on success; otherwise the message
// for the first missing or malformed key, and record is left untouched.
std::string settingsFromValues(const std::map<std::string, std::string>& values, SettingsRecord& record);

// ---- Firmware package ---------------------------------------------------------------------------
constexpr size_t kPackageHeaderSize = 108;
constexpr size_t kFirmwareFrameSize = 128;
uint32_t packageCrc(const uint8_t* data, size_t length);
struct PackageCheck {
    bool ok = false;
    std::string error;       // why the package is refused
    uint8_t format = 0;      // header byte 0; 0 when the package cannot be sent
    std::string typeText;    // "Firmware", "Driver", "Script", "Unknown", "Error"
    uint32_t announcedSize = 0;
    uint32_t storedCrc = 0, bodyCrc = 0;
    size_t bodySize = 0;
};
PackageCheck checkPackage(const std::vector<uint8_t>& file);

}  // namespace kor3d::cli
