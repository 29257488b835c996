// Every camera setting kor3d can read or write, by name: value checks, reading and writing over
// the public C interface, and the settings-file record read from and applied to a camera.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/formats.h"

namespace kor3d::cli {

enum class ValueKind { Unsigned, Signed, Real, Flag, Text };

struct Setting {
    std::string name;
    std::string help;
    ValueKind kind = ValueKind::Unsigned;
    double lo = 0, hi = 0;
    std::vector<std::pair<std::string, long>> names;  // words accepted for numbers
    // Reads the value (a number, a bool, a word of names or a text); throws CameraError.
    std::function<nlohmann::json(uint8_t handle)> get;
    // Writes an already checked value; throws CameraError. Empty for read-only settings.
    std::function<void(uint8_t handle, double value)> set;
    bool readable() const { return static_cast<bool>(get); }
    bool writable() const { return static_cast<bool>(set); }
};

const std::vector<Setting>& settingsTable();
const Setting* findSetting(const std::string& name);

// Parses and range-checks text for the setting; empty on success, else the message.
std::string parseSettingValue(const Setting& s, const std::string& text, double& value);
// "0..4294967295", "amplitude|full|simple (or 0..2)", "true|false" ...
std::string describeRange(const Setting& s);
// A read value as text ("1000", "full", "true", "0.53").
std::string valueText(const nlohmann::json& v);

// The settings file's record, read from / applied to a camera in the viewer's order.
SettingsRecord readSettingsRecord(uint8_t handle);
void applySettingsRecord(uint8_t handle, const SettingsRecord& r);

// The record as JSON with the file's groups and keys in file order (typed values), and back.
nlohmann::ordered_json settingsJson(const SettingsRecord& r);
std::string settingsFromJson(const nlohmann::json& j, SettingsRecord& record);

}  // namespace kor3d::cli
