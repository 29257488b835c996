/*
 * Builds the host's calibration requests and decodes the camera's replies. For the camera side, it
 * parses those same requests and builds the reply bodies, so both sides share one wire layout.
 * Real-valued fields travel as signed 32-bit fixed-point integers through toFixed32, and integer
 * fields go through toInteger. The miscellaneous block is written in kMiscWriteLayout but read
 * back in kMiscReadLayout, and miscReadBody maps stored write fields onto read positions. Decoders
 * that use a Reader read every field first and check rd.ok() once, so a short message yields
 * nothing rather than partial values.
 */
#include "commands/calibration_codec.h"

#include <algorithm>

namespace kor3d::cmd::calib {

std::optional<uint8_t> flagReply(View reply, size_t at) {
    const auto v = Fields<uint8_t>::read(reply, at);
    if (!v) return std::nullopt;
    // Any byte other than exactly 1, such as 2 or 0xFF, reads as off.
    return uint8_t(std::get<0>(*v) == 1 ? 1 : 0);
}

std::optional<Request> cameraParamsWrite(uint8_t addressByte, const CameraParams& params) {
    Request r(kCameraParamsWrite, addressByte);
    for (double p : params) {
        // For example, 0.5 scaled by 1,000,000 travels as 500000. One value that does not fit
        // abandons the whole request.
        const auto fixed = toFixed32(p, kCameraParamScale);
        if (!fixed) return std::nullopt;
        r.put(*fixed);
    }
    return r;
}

std::optional<CameraParams> cameraParamsReply(View reply) {
    Reader rd(reply);
    CameraParams params{};
    for (double& p : params) p = double(rd.get<int32_t>()) / kCameraParamScale;
    if (!rd.ok()) return std::nullopt;
    return params;
}

std::optional<Request> miscWrite(uint8_t addressByte, const MiscValues& values) {
    Request r(kMiscWrite, addressByte);
    for (size_t i = 0; i < kMiscWriteCount; ++i) {
        const MiscField f = kMiscWriteLayout[i];
        if (f.milli) {
            // For example, a coefficient of 0.25 is sent as 250.
            const auto fixed = toFixed32(values[i], 1000.0);
            if (!fixed) return std::nullopt;
            r.put(*fixed);
            continue;
        }
        const auto whole = toInteger(values[i]);
        if (!whole) return std::nullopt;
        // The field keeps the low bytes of the integer.
        switch (f.width) {
        case 1: r.put(uint8_t(*whole)); break;
        case 2: r.put(uint16_t(*whole)); break;
        default: r.put(uint32_t(*whole)); break;
        }
    }
    return r;
}

std::optional<MiscReadValues> miscReply(View reply) {
    Reader rd(reply);
    MiscReadValues out{};
    for (size_t i = 0; i < kMiscReadCount; ++i) {
        const MiscReadField f = kMiscReadLayout[i];
        switch (f.kind) {
        case MiscReadKind::Milli32:
            // Signed, like the write: a negative coefficient reads back negative. The division is
            // made in single precision, as the camera's tools do.
            out[i] = double(float(rd.getAt<int32_t>(f.at)) / 1000.0f);
            break;
        case MiscReadKind::Byte: out[i] = double(rd.getAt<uint8_t>(f.at)); break;
        case MiscReadKind::U16: out[i] = double(rd.getAt<uint16_t>(f.at)); break;
        }
    }
    if (!rd.ok()) return std::nullopt;
    return out;
}

std::optional<NonlinearTable> nonlinearTableReply(View reply) {
    // Each entry takes two bytes, so at least 120 bytes are needed.
    if (reply.size < 2 * kNonlinearTableSize) return std::nullopt;
    NonlinearTable table{};
    for (size_t i = 0; i < kNonlinearTableSize; ++i) {
        const uint8_t sign = reply.data[2 * i];
        const uint8_t low = reply.data[2 * i + 1];
        // For example, the bytes 0xFF, 0xF6 give 246 - 256 = -10. Any sign byte other than 0xFF
        // reads as non-negative.
        table[i] = sign == 0xFF ? int64_t(low) - 256 : int64_t(low);
    }
    return table;
}

Request laserWrite(uint8_t addressByte, uint8_t level, uint8_t scale) {
    // The multiplication is done in unsigned to avoid uint8_t wraparound. For example, scale 50
    // gives A = 650 and B = 350, and any scale of 100 or more caps at 1300 and 700.
    const uint16_t a = uint16_t(std::min(13 * unsigned(scale), 1300u));
    const uint16_t b = uint16_t(std::min(7 * unsigned(scale), 700u));
    Request r(kLaserWrite, addressByte);
    using Group = Fields<uint8_t, uint16_t>;
    Group::put(r, level, a);
    Group::put(r, level, b);
    Group::put(r, level, a);
    Group::put(r, 0x00, b);  // this group's byte is 0, not the level
    Group::put(r, level, a);
    Group::put(r, level, b);
    return r;
}

// The enable byte sits at index 2, the position kTemperReplyAt reads.
std::vector<uint8_t> temperBody(uint8_t enable) { return {0x00, 0x00, enable, 0x00}; }

std::optional<std::array<int32_t, kCameraParamCount>> parseCameraParamsWrite(View request) {
    // Reading starts at the op's parameter offset, past the command header.
    Reader rd(request, kCameraParamsWrite.paramsAt());
    std::array<int32_t, kCameraParamCount> raw{};
    for (int32_t& v : raw) v = rd.get<int32_t>();
    if (!rd.ok()) return std::nullopt;
    return raw;
}

std::vector<uint8_t> cameraParamsBody(const std::array<int32_t, kCameraParamCount>& raw) {
    std::vector<uint8_t> body;
    for (int32_t v : raw) Fields<int32_t>::append(body, v);
    return body;
}

std::optional<std::array<int64_t, kMiscWriteCount>> parseMiscWrite(View request) {
    Reader rd(request, kMiscWrite.paramsAt());
    std::array<int64_t, kMiscWriteCount> fields{};
    for (size_t i = 0; i < kMiscWriteCount; ++i) {
        const MiscField f = kMiscWriteLayout[i];
        // Milli fields keep their signed wire integer, so miscReadBody can store them back
        // unchanged.
        if (f.milli) fields[i] = rd.get<int32_t>();
        else if (f.width == 1) fields[i] = rd.get<uint8_t>();
        else if (f.width == 2) fields[i] = rd.get<uint16_t>();
        else fields[i] = rd.get<uint32_t>();
    }
    if (!rd.ok()) return std::nullopt;
    return fields;
}

std::vector<uint8_t> miscReadBody(const std::array<int64_t, kMiscWriteCount>& fields) {
    // Which stored write field each read position shows.
    constexpr size_t kSourceOf[kMiscReadCount] = {1, 12, 2, 0, 7};
    // This gives 43 zeroed bytes, and positions that no read field covers stay zero. F2 at offset
    // 31 fills 31..34, which is within range.
    std::vector<uint8_t> body(kMiscWritePayload - 2, 0);
    for (size_t i = 0; i < kMiscReadCount; ++i) {
        const MiscReadField f = kMiscReadLayout[i];
        // For example, read position 4 (minimum amplitude, U16 at offset 16) shows write field 7.
        const int64_t v = fields[kSourceOf[i]];
        uint8_t* p = body.data() + f.at;
        switch (f.kind) {
        case MiscReadKind::Milli32: storeLe(p, int32_t(v)); break;
        case MiscReadKind::Byte: *p = uint8_t(v); break;
        case MiscReadKind::U16: storeLe(p, uint16_t(v)); break;
        }
    }
    return body;
}

std::vector<uint8_t> nonlinearTableBody(const NonlinearTable& table) {
    std::vector<uint8_t> body;
    body.reserve(2 * kNonlinearTableSize);
    for (int64_t e : table) {
        // For example, 300 clamps to 255 and goes out as 0x00, 0xFF, while -256 goes out as 0xFF,
        // 0x00 and decodes back to -256.
        const int64_t v = std::clamp<int64_t>(e, -256, 255);
        body.push_back(v < 0 ? 0xFF : 0x00);
        body.push_back(uint8_t(v < 0 ? v + 256 : v));
    }
    return body;
}

}  // namespace kor3d::cmd::calib
