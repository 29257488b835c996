// Camera settings files: the settings record, its INI layout (groups and keys in a fixed order),
// reading it back with every key required, and reading it from / applying it to a camera.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace kor910 {

struct PortSetting {
    uint32_t port = 0;
    uint32_t function = 0;
    uint32_t polarity = 0;
};

struct RoiSetting {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t right = 0;
    uint16_t bottom = 0;
    uint8_t enable = 0;
};

struct SettingsRecord {
    uint32_t outputDataType = 0;
    uint32_t pointCloudEnable = 0;
    uint32_t pointCloudMirror = 0;
    uint32_t measureMode = 0;
    int16_t offset = 0;
    uint32_t integTime = 0;
    std::array<PortSetting, 3> inputs{{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}};
    std::array<PortSetting, 3> outputs{{{10, 0, 0}, {11, 0, 0}, {12, 0, 0}}};
    uint8_t roiGroup = 0;
    std::array<RoiSetting, 8> rois{};
    uint32_t smoothType = 0;
    uint32_t smoothTimes = 0;
    uint8_t kalmanEnable = 0;
    double kalmanK = 0;
    uint32_t kalmanNumber = 0;
    uint32_t kalmanThreshold = 0;

    bool operator==(const SettingsRecord& o) const;
};

// Every "GROUP/Key" of the file, in the order written.
const std::array<QString, 65>& settingsKeys();

// Writes the record as an INI file; false when the file could not be written.
bool writeSettingsFile(const QString& path, const SettingsRecord& record);

// Reads an INI file into record. Empty result on success; otherwise the first missing key, and
// record is left untouched.
QString readSettingsFile(const QString& path, SettingsRecord& record);

// The import's file check: empty when path names an existing file with the suffix "ini" (case
// matters), else the warning to show.
QString checkImportPath(const QString& path);

// Reads the record from the camera with this handle, calling pause() after each successful read.
// False at the first failed read.
bool readSettingsFromDevice(uint8_t handle, SettingsRecord& record, const std::function<void()>& pause);

// Applies the record to the camera, calling pause() after each successful call; false at the
// first failure (the calls made stay applied).
bool applySettingsToDevice(uint8_t handle, const SettingsRecord& record, const std::function<void()>& pause);

}  // namespace kor910

#include <QMetaType>
Q_DECLARE_METATYPE(kor910::SettingsRecord)
