// Exports of the calibration and compensation commands.
#include <algorithm>

#include "commands/calibration_codec.h"
#include "commands/command_shell.h"

using namespace kor3d;
using namespace kor3d::cmd;

namespace {

// Reads an enable switch that is on only when the reply byte at `at` is exactly 1.
uint8_t readFlag(uint8_t id, const Op& read, size_t at, uint8_t* enable) {
    // Opens the standby bracket of device id, sends the read op with the device's address byte,
    // and applies calib::flagReply at offset at to the reply. *enable is written only when the
    // exchange succeeds and the reply is long enough for that offset.
    return bracketed(id, [&](Device& dev) {
        return query(dev, Request(read, addressOf(dev)), [at](View d) { return calib::flagReply(d, at); }, enable);
    });
}

}  // namespace

extern "C" {

uint8_t KOR3D_SetTemperEnable(uint8_t deviceId, uint8_t enable) try {
    // Only the device id is checked here. A failed check returns the Failed code before the device
    // is touched.
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    // The caller's byte goes out unchanged, followed by a zero byte. Any nonzero value other than
    // 1 therefore reaches the camera as sent.
    return sendCommand(deviceId, calib::kTemperWrite, enable, uint8_t(0));
} catch (...) {
    // Every exception stops here, so none crosses the C boundary. It is reported through
    // exceptionAtEdge under this export's name.
    return exceptionAtEdge("KOR3D_SetTemperEnable");
}

uint8_t KOR3D_GetTemperEnable(uint8_t deviceId, uint8_t* enable) try {
    if (ArgCheck().device(deviceId).notNull(enable, msg::kSecondNull).failed()) return code(Result::Failed);
    // The temperature switch is written as a plain command, not a setting, so its read op and
    // reply offset are separate constants.
    return readFlag(deviceId, calib::kTemperRead, calib::kTemperReplyAt, enable);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetTemperEnable");
}

uint8_t KOR3D_SetOpticalEnable(uint8_t deviceId, uint8_t enable) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    // Any nonzero enable is sent as 1, so the getter's exactly-1 rule reads it back as on.
    return writeSetting(deviceId, calib::kOptical, uint8_t(enable != 0 ? 1 : 0));
} catch (...) {
    return exceptionAtEdge("KOR3D_SetOpticalEnable");
}

uint8_t KOR3D_GetOpticalEnable(uint8_t deviceId, uint8_t* enable) try {
    if (ArgCheck().device(deviceId).notNull(enable, msg::kSecondNull).failed()) return code(Result::Failed);
    return readFlag(deviceId, calib::kOptical.read, calib::kOptical.replyAt, enable);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOpticalEnable");
}

uint8_t KOR3D_SetOffset(uint8_t deviceId, int16_t offsetMm) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    // The signed offset is written as the raw 16-bit field. The getter reads that same field back
    // without any conversion.
    return writeSetting(deviceId, calib::kOffset, offsetMm);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetOffset");
}

uint8_t KOR3D_GetOffset(uint8_t deviceId, int16_t* offsetMm) try {
    if (ArgCheck().device(deviceId).notNull(offsetMm, msg::kSecondNull).failed()) return code(Result::Failed);
    return readSetting(deviceId, calib::kOffset, offsetMm);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOffset");
}

uint8_t KOR3D_SetNonlinerEnable(uint8_t deviceId, uint8_t enable) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    // The caller's byte reaches the camera unchanged. The getter reports on only for a stored 1.
    return writeSetting(deviceId, calib::kNonlinear, enable);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetNonlinerEnable");
}

uint8_t KOR3D_GetNonlinerEnable(uint8_t deviceId, uint8_t* enable) try {
    if (ArgCheck().device(deviceId).notNull(enable, msg::kSecondNull).failed()) return code(Result::Failed);
    return readFlag(deviceId, calib::kNonlinear.read, calib::kNonlinear.replyAt, enable);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetNonlinerEnable");
}

uint8_t KOR3D_GetNonLinearDiffTable(uint8_t deviceId, int64_t* table) try {
    if (ArgCheck().device(deviceId).notNull(table, msg::kSecondNull).failed()) return code(Result::Failed);
    debugMessage("CMD3D910_GetNonLinearDiffTable \n");
    return bracketed(deviceId, [&](Device& dev) {
        calib::NonlinearTable t{};
        // The table read carries a fixed argument after the address byte. The decoded table stays
        // local until the exchange succeeds, so the caller's buffer is untouched on failure.
        const Result r = query(dev, calib::kNonlinearTableRead.encode(addressOf(dev), calib::kNonlinearTableArgument),
                               calib::nonlinearTableReply, &t);
        if (r != Result::Ok) {
            debugMessage("CMD3D910_GetNonLinearDiffTable error\n");
            return r;
        }
        // Copies every entry of the table, so the caller's buffer must hold that many int64
        // values.
        std::copy(t.begin(), t.end(), table);
        return r;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetNonLinearDiffTable");
}

uint8_t KOR3D_SetStartPhaseConf(uint8_t deviceId, uint16_t firstPhase, uint8_t enable) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        // The encoded order is enable, then firstPhase, which is the reverse of the parameter
        // order.
        return transact(dev, calib::kStartPhase.encodeWrite(addressOf(dev), enable, firstPhase));
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_SetStartPhaseConf");
}

uint8_t KOR3D_GetStartPhaseConf(uint8_t deviceId, uint16_t* firstPhase, uint8_t* enable) try {
    if (ArgCheck().device(deviceId).notNull(firstPhase, msg::kSecondNull).notNull(enable, msg::kThreeNull).failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        std::tuple<uint8_t, uint16_t> v{};
        // Decodes both fields as (enable, firstPhase). The outputs are written only on success,
        // and enable becomes 1 only when the stored byte is exactly 1.
        const Result r = readFields(dev, calib::kStartPhase, &v);
        if (r == Result::Ok) {
            *enable = std::get<0>(v) == 1 ? 1 : 0;
            *firstPhase = std::get<1>(v);
        }
        return r;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetStartPhaseConf");
}

uint8_t KOR3D_SetLensEnable(uint8_t deviceId, uint8_t enable) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return writeSetting(deviceId, calib::kLens, enable);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetLensEnable");
}

uint8_t KOR3D_GetLensEnable(uint8_t deviceId, uint8_t* enable) try {
    if (ArgCheck().device(deviceId).notNull(enable, msg::kSecondNull).failed()) return code(Result::Failed);
    return readFlag(deviceId, calib::kLens.read, calib::kLens.replyAt, enable);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetLensEnable");
}

uint8_t KOR3D_SetCameraParam(uint8_t deviceId, const double* params) try {
    if (ArgCheck().device(deviceId).notNull(params, msg::kSecondNull).failed()) return code(Result::Failed);
    calib::CameraParams values{};
    // Reads exactly kCameraParamCount doubles, so the caller must supply at least that many.
    std::copy(params, params + calib::kCameraParamCount, values.begin());
    // A value whose millionths overflow 32 bits would reach the camera as garbage: refuse it.
    if (ArgCheck().require(calib::cameraParamsWrite(0, values).has_value(), msg::kSecondBounds).failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        // The write is built twice. The first build, with address 0 above, only tests that every
        // value fits. This build uses the real address byte.
        const Result r = transact(dev, *calib::cameraParamsWrite(addressOf(dev), values));
        // The point cloud follows the camera at once, not only after the next connect. The
        // camera stores the millionths, so the library uses the same truncated values. This runs
        // before the bracket resumes streaming, so the next frame already has them.
        if (r == Result::Ok) {
            // Turns each value into its scaled integer and back. For example, 512.1234567 becomes
            // 512.123456 once the millionths are truncated.
            auto stored = [&](size_t i) {
                return double(*toFixed32(values[i], calib::kCameraParamScale)) / calib::kCameraParamScale;
            };
            // Only the first four parameters become the intrinsics used for the point cloud.
            setIntrinsics(dev, {stored(0), stored(1), stored(2), stored(3)});
        }
        return r;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_SetCameraParam");
}

uint8_t KOR3D_GetCameraParam(uint8_t deviceId, double* params) try {
    if (ArgCheck().device(deviceId).notNull(params, msg::kSecondNull).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        calib::CameraParams v{};
        const Result r =
            query(dev, Request(calib::kCameraParamsRead, addressOf(dev)), calib::cameraParamsReply, &v);
        // The caller's buffer receives every decoded value, but only on success.
        if (r == Result::Ok) std::copy(v.begin(), v.end(), params);
        return r;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetCameraParam");
}

uint8_t KOR3D_SetMiscParam(uint8_t deviceId, const double* values) try {
    if (ArgCheck().device(deviceId).notNull(values, msg::kSecondNull).failed()) return code(Result::Failed);
    calib::MiscValues v{};
    // Reads kMiscWriteCount doubles. The encoding is tested with address 0 first, so an
    // unencodable value fails before the bracket opens.
    std::copy(values, values + calib::kMiscWriteCount, v.begin());
    if (ArgCheck().require(calib::miscWrite(0, v).has_value(), msg::kSecondBounds).failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) { return transact(dev, *calib::miscWrite(addressOf(dev), v)); });
} catch (...) {
    return exceptionAtEdge("KOR3D_SetMiscParam");
}

// reserved must be non-null, although nothing here reads it.
uint8_t KOR3D_GetMiscParam(uint8_t deviceId, const void* reserved, double* values) try {
    // Both pointers report the second-parameter line, as the camera SDK always has.
    if (ArgCheck()
            .device(deviceId)
            .notNull(reserved, msg::kSecondNull)
            .notNull(values, msg::kSecondNull)
            .failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        calib::MiscReadValues v{};
        // The reply decodes into MiscReadValues, which is a separate type from the written
        // MiscValues. The caller's buffer must hold as many entries as MiscReadValues has.
        const Result r = query(dev, Request(calib::kMiscRead, addressOf(dev)), calib::miscReply, &v);
        if (r == Result::Ok) std::copy(v.begin(), v.end(), values);
        return r;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetMiscParam");
}

uint8_t KOR3D_SetIsl58307Param(uint8_t deviceId, uint8_t level, uint8_t scale) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    // level and scale are not checked. transact returns Failed if the encoded request is not
    // valid.
    return bracketed(deviceId, [&](Device& dev) { return transact(dev, calib::laserWrite(addressOf(dev), level, scale)); });
} catch (...) {
    return exceptionAtEdge("KOR3D_SetIsl58307Param");
}

}  // extern "C"
