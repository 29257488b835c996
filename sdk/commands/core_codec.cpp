/*
 * Converts between caller values and camera bytes for the core parameters. An output type is split
 * into a kind and an optional form and joined back from them. Replies are length-checked and
 * reduced to a version, flags or a temperature. Serial text is copied with a terminator, and a
 * temperature is encoded as whole tenths. Each decoder returns nothing when the reply is too
 * short.
 */
#include "commands/core_codec.h"

#include <cmath>
#include <cstring>

namespace kor3d::cmd::core {

std::optional<OutputTypeSteps> outputTypeSteps(uint8_t type) {
    switch (type) {
    // Amplitude has no form step, so only the kind is written and the camera keeps its current
    // form.
    case 0: return OutputTypeSteps{kKindAmplitude, std::nullopt};
    case 1: return OutputTypeSteps{kKindDepth, kFormFull};
    case 2: return OutputTypeSteps{kKindDepth, kFormSimple};
    default: return std::nullopt;
    }
}

std::optional<uint8_t> outputTypeFrom(uint8_t kind, uint8_t form) {
    if (kind == kKindAmplitude) return uint8_t(0);
    // The form matters only for depth, and any nonzero form counts as simple: kind 3 with form 5
    // gives type 2.
    if (kind == kKindDepth) return uint8_t(form != 0 ? 2 : 1);
    return std::nullopt;
}

std::optional<std::array<uint8_t, kVersionSize>> versionReply(View reply) {
    if (reply.size < kVersionSize) return std::nullopt;
    std::array<uint8_t, kVersionSize> v{};
    std::memcpy(v.data(), reply.data, kVersionSize);
    return v;
}

std::optional<uint8_t> hdrReply(View reply) {
    const auto v = kHdr.decodeReply(reply);
    if (!v) return std::nullopt;
    // Reports on only for a stored 2, which is the value hdrByte writes for enable.
    return uint8_t(std::get<0>(*v) == 2 ? 1 : 0);
}

std::optional<uint8_t> watchdogReply(View reply) {
    const auto v = kWatchdog.decodeReply(reply);
    if (!v) return std::nullopt;
    return uint8_t(std::get<0>(*v) == 1 ? 1 : 0);
}

std::optional<double> temperatureReply(View reply) {
    const auto v = Fields<uint16_t>::read(reply);
    if (!v) return std::nullopt;
    // Single precision, as the camera's own tools compute it: 251 reads as 25.1f.
    const float celsius = float(std::get<0>(*v)) / 10.0f;
    return double(celsius);
}

size_t copySerialNumber(View reply, char* sn) {
    // Truncates to kMaxSerialLength. sn must hold n + 1 bytes, and the return value counts the
    // terminator: an 8-byte reply returns 9.
    const size_t n = reply.size < kMaxSerialLength ? reply.size : kMaxSerialLength;
    if (n > 0) std::memcpy(sn, reply.data, n);
    sn[n] = '\0';
    return n + 1;
}

std::vector<uint8_t> temperatureBody(double celsius) {
    // Rounds to whole tenths and clamps to the u16 range. 25.14 becomes 251, -3.2 becomes 0, and
    // 7000 (70000 tenths) becomes 65535.
    const double tenths = std::round(celsius * 10.0);
    const uint16_t raw = tenths <= 0 ? 0 : tenths >= 65535 ? 65535 : uint16_t(tenths);
    std::vector<uint8_t> body;
    Fields<uint16_t>::append(body, raw);
    return body;
}

}  // namespace kor3d::cmd::core
