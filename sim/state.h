// Everything the simulated camera remembers: identity, intrinsics, run mode, output selection,
// ROI configuration and every further setting the command families keep.
//
// One CameraState per simulated camera, guarded by the camera's state lock: command handlers get
// it with the lock held (see command_table.h); the stream thread copies what it needs under the
// same lock once per frame. The type is a plain value: profiles can be saved by copying it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kor3d::sim {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
constexpr int kRoisPerGroup = 8;  // ROI ids 0..7 within a group
constexpr int kRoiGroups = 2;     // groups the camera keeps ROI configurations for

// Output data kind (command 0xA2) and depth data form (command 0xBB), as they travel on the wire.
namespace output_kind {
constexpr uint8_t Amplitude = 1;
constexpr uint8_t Depth = 3;
}  // namespace output_kind
namespace depth_form {
constexpr uint8_t Full = 0;
constexpr uint8_t Simple = 1;
}  // namespace depth_form

// Run mode (command 0xA3).
namespace run_mode {
constexpr uint8_t Standby = 0;
constexpr uint8_t Single = 1;
constexpr uint8_t Continuous = 2;
}  // namespace run_mode

// A rectangle in image pixels, edges inclusive.
struct RoiRect {
    uint16_t left = 0, top = 0, right = 0, bottom = 0;
};

// One alarm threshold of a ROI (index 0..2), as the ROI commands 0xAC 0xA4/0xA5/0xA7/0xA8 write it.
struct RoiThreshold {
    bool enabled = false;
    uint32_t first = 0;        // the two values of 0xAC 0xA4, kept as sent
    uint32_t second = 0;
    bool flag = false;
    uint8_t referenceType = 1;  // 1..7
    uint8_t alarmType = 0;      // 0..1
};
constexpr int kRoiThresholds = 3;

// One ROI of a group. The ROI command family adds its threshold fields here.
struct RoiConfig {
    uint8_t firstByte = 0;  // D[0] of the configuration record read back by 0xAC 0xA3
    bool enabled = false;   // an enabled ROI of the current group makes the camera send ROI frames
    RoiRect rect;
    std::array<RoiThreshold, kRoiThresholds> thresholds{};
};

// One solid ROI of a group: a rectangle and a distance range in front of the camera.
struct SolidRoiConfig {
    uint8_t firstByte = 0;  // D[0] of the record read back by 0xAC 0xB3
    bool enabled = false;   // an enabled solid ROI of the current group selects solid-ROI frames
    RoiRect rect;
    uint16_t referenceMm = 0;
    uint16_t rangeMaxMm = 0;  // 0: no upper bound
    uint16_t rangeMinMm = 0;
    uint16_t alarmThresholdMm = 0;
};

struct RoiGroup {
    std::array<RoiConfig, kRoisPerGroup> rois{};
    std::array<SolidRoiConfig, kRoisPerGroup> solid{};
};

struct CameraState {
    // --- Identity.
    uint8_t addressByte = 0x01;  // answer to 0xBA; commands carry it (or 0)
    // Year - 2000, month, day, major, minor, revision (answer to 0xA0).
    std::array<uint8_t, 6> version{23, 6, 12, 1, 3, 2};
    std::string serialNumber = "KOR3D910SIM00001";  // answer to 0xA1 0x02, sent without a zero

    // --- Intrinsics cx, cy, fx, fy (pixels), K1, K2, P1, P2, kept as they travel: value x
    // 1,000,000 in a signed 32-bit integer, so a written value reads back bit for bit.
    std::array<int32_t, 8> cameraParams{320000000, 240000000, 530000000, 530000000,
                                        -184200,   62500,     370,       -210};
    double cameraParam(size_t i) const { return cameraParams[i] / 1e6; }

    // --- Measurement.
    uint8_t runMode = run_mode::Standby;
    uint32_t singleShotsPending = 0;  // one frame owed per single-measurement command
    uint8_t outputKind = output_kind::Depth;
    uint8_t depthForm = depth_form::Full;

    // --- ROIs. The frame kind streamed follows the enabled flags of the current group.
    uint8_t roiGroup = 0;
    std::array<RoiGroup, kRoiGroups> roiGroups{};

    // The group selected by roiGroup, or nullptr when it is not one the camera keeps.
    const RoiGroup* currentRoiGroup() const {
        return roiGroup < kRoiGroups ? &roiGroups[roiGroup] : nullptr;
    }
    RoiGroup* currentRoiGroup() { return roiGroup < kRoiGroups ? &roiGroups[roiGroup] : nullptr; }
    bool roisEnabled() const {
        if (const RoiGroup* g = currentRoiGroup())
            for (const RoiConfig& r : g->rois)
                if (r.enabled) return true;
        return false;
    }
    bool solidRoisEnabled() const {
        if (const RoiGroup* g = currentRoiGroup())
            for (const SolidRoiConfig& r : g->solid)
                if (r.enabled) return true;
        return false;
    }

    // --- Digital ports (0xB8 inputs 1..3, 0xB0 outputs 10..12): function and polarity.
    struct Port {
        uint8_t function = 0;
        uint8_t polarity = 0;
    };
    std::array<Port, 3> inputs{};
    std::array<Port, 3> outputs{};

    // --- Ethernet configuration (0xB9). Stored only: never applied to any interface.
    struct Ethernet {
        std::array<uint8_t, 4> address{192, 168, 30, 202};
        std::array<uint8_t, 4> mask{255, 255, 255, 0};
        std::array<uint8_t, 4> gateway{192, 168, 30, 1};
        uint16_t port = 12345;
    };
    Ethernet ethernet;       // running configuration (0xB9 0x05)
    Ethernet ethernetSaved;  // what survives a restart (0xB9 0xFF)

    // --- Profiles (0xA9 save, 0xAA clear, 0xAB restore): saved configurations in the text form
    // of sim/commands/profiles.cpp; empty when none is saved.
    std::string userProfile;
    std::string factoryProfile;

    // --- Firmware transfer (0xA1 0xC3 0x3C ...): what the current transfer has brought so far.
    struct FirmwareTransfer {
        bool announced = false;
        uint8_t format = 0;
        uint32_t announcedSize = 0;
        uint32_t frames = 0;
        uint64_t bytes = 0;
        uint16_t crc = 0xFFFF;  // CRC-16 (the packet CRC) of the bytes received so far
        // The image's first bytes: an image that starts with the model name carries the
        // version it installs right after it ("KOR3D910" + six version bytes).
        std::array<uint8_t, 14> head{};
        uint32_t overwrites = 0;       // overwrites accepted (total matched the announcement)
        uint32_t refusedOverwrites = 0;
        uint16_t installedCrc = 0;     // CRC-16 of the last image accepted by an overwrite
        uint32_t installedSize = 0;
    };
    FirmwareTransfer firmware;

    // --- Further settings of the other command families. A family either adds a typed field
    // above or keeps its values here as raw little-endian bytes under a key of its own (for
    // example "integration_time"); keys are named after the setting, not the command code.
    std::map<std::string, std::vector<uint8_t>> settings;

    // The bytes stored under key, or fallback when nothing was written yet.
    std::vector<uint8_t> setting(const std::string& key, std::vector<uint8_t> fallback = {}) const {
        auto it = settings.find(key);
        return it == settings.end() ? fallback : it->second;
    }
    void setSetting(const std::string& key, std::vector<uint8_t> bytes) { settings[key] = std::move(bytes); }
};

}  // namespace kor3d::sim
