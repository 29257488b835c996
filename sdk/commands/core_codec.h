// Core device parameters: versions, serial number, output data type, measure mode, integration
// time, HDR, flip and mirror, temperature, frame-rate divider, watchdog, software reset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "commands/wire_codec.h"

namespace kor3d::cmd::core {

// --- Commands: code, bytes after the address byte, exchange; the reply offset of settings ------
inline constexpr Op kVersionRead = shortOp(0xA0);                      // reply: 6 version bytes
inline constexpr Op kSerialNumberRead = longOp(0xA1, 1000, 0x02);      // reply: the serial text
inline constexpr Setting<Fields<uint8_t>> kOutputKind{shortOp(0xA2, 0x01), shortOp(0xA2, 0x02), 0};
inline constexpr Setting<Fields<uint8_t>> kDepthForm{shortOp(0xBB, 0x01), shortOp(0xBB, 0x02), 0};
inline constexpr Setting<Fields<uint8_t>> kMeasureMode{longOp(0xCC, 5000, 0x01), longOp(0xCC, 5000, 0x02), 0};
inline constexpr Setting<Fields<uint32_t>> kIntegTime{shortOp(0xA4, 0x01), shortOp(0xA4, 0x02), 0};
inline constexpr Setting<Fields<uint8_t>> kHdr{shortOp(0xAD, 0xA1), shortOp(0xAD, 0x02), 1};
inline constexpr Setting<Fields<uint8_t>> kFlipMirror{longOp(0xCE, 5000, 0x01), shortOp(0xCE, 0x02), 0};
inline constexpr Op kTemperatureRead = longOp(0xC7, 100, 0x01);        // reply: u16 tenths of a degree
inline constexpr Setting<Fields<uint8_t>> kFpsDivider{shortOp(0xC4, 0x01), shortOp(0xC4, 0x02), 0};
inline constexpr Setting<Fields<uint8_t>> kWatchdog{shortOp(0xBF, 0x02), shortOp(0xBF, 0x03), 0};
inline constexpr Op kSoftwareReset = shortOp(0xC9, 0x01);

constexpr size_t kVersionSize = 6;  // year - 2000, month, day, major, minor, revision
inline constexpr std::array<uint8_t, kVersionSize> kSdkVersion{22, 2, 8, 1, 0, 5};

// Output data kind (0xA2) and depth data form (0xBB) as the camera holds them.
constexpr uint8_t kKindAmplitude = 1;
constexpr uint8_t kKindDepth = 3;
constexpr uint8_t kFormFull = 0;
constexpr uint8_t kFormSimple = 1;
constexpr uint8_t kOutputTypeCount = 3;  // amplitude, full depth, simple depth

// --- Value rules ------------------------------------------------------------------------------
constexpr uint8_t hdrByte(uint8_t enable) { return enable != 0 ? 2 : 0; }
constexpr uint8_t flagByte(uint8_t enable) { return enable != 0 ? 1 : 0; }

// Writing an output data type: the kind, then (for the depth types) the form.
struct OutputTypeSteps {
    uint8_t kind;
    std::optional<uint8_t> form;
};
std::optional<OutputTypeSteps> outputTypeSteps(uint8_t type);  // nothing for type >= 3
// Reading it back: kind 1 is amplitude, kind 3 full or simple depth by the form; nothing else.
std::optional<uint8_t> outputTypeFrom(uint8_t kind, uint8_t form);

// --- Reply rules --------------------------------------------------------------------------------
std::optional<std::array<uint8_t, kVersionSize>> versionReply(View reply);
std::optional<uint8_t> hdrReply(View reply);        // enabled only when D[1] == 2
std::optional<uint8_t> watchdogReply(View reply);   // enabled only when D[0] == 1
// D[0..1] as u16 tenths, divided in single precision (251 gives 25.1f).
std::optional<double> temperatureReply(View reply);
// Largest serial number the host can receive: a long reply's payload.
constexpr size_t kMaxSerialLength = kMaxReplyPayload;
// Copies the serial number and a terminating zero into sn; returns the bytes written.
size_t copySerialNumber(View reply, char* sn);

// --- Camera side --------------------------------------------------------------------------------
std::vector<uint8_t> temperatureBody(double celsius);

}  // namespace kor3d::cmd::core
