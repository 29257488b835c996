// Exports of the core device parameters (run mode is in run_mode.cpp).
#include <algorithm>

#include "commands/command_shell.h"
#include "commands/core_codec.h"

using namespace kor3d;
using namespace kor3d::cmd;
namespace dc = kor3d::cmd::core;

// A caller buffer of KOR3D_SN_BUFFER_SIZE bytes always fits the longest serial number plus its
// terminating zero.
static_assert(dc::kMaxSerialLength + 1 <= KOR3D_SN_BUFFER_SIZE, "KOR3D_SN_BUFFER_SIZE holds any serial number");

extern "C" {

uint8_t KOR3D_GetSDKVersion(uint8_t* version) try {
    if (ArgCheck().notNull(version, msg::kFirstNull).failed()) return code(Result::Failed);
    // Needs no device and opens no bracket. It copies kVersionSize bytes from the library's own
    // constant.
    std::copy(dc::kSdkVersion.begin(), dc::kSdkVersion.end(), version);
    return code(Result::Ok);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetSDKVersion");
}

uint8_t KOR3D_GetDeviceVersion(uint8_t deviceId, uint8_t* version) try {
    if (ArgCheck().device(deviceId).notNull(version, msg::kSecondNull).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        std::array<uint8_t, dc::kVersionSize> v{};
        // versionReply refuses a reply shorter than 6 bytes. The caller's buffer is filled only on
        // success.
        const Result r = query(dev, Request(dc::kVersionRead, addressOf(dev)), dc::versionReply, &v);
        if (r == Result::Ok) std::copy(v.begin(), v.end(), version);
        return r;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetDeviceVersion");
}

uint8_t KOR3D_GetDeviceSN(uint8_t deviceId, char* sn) try {
    if (ArgCheck().device(deviceId).notNull(sn, msg::kSecondNull).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        ReplyPayload reply;
        // Calls transact directly, because the serial text has no fixed length. Nothing is written
        // to sn on failure.
        const Result r = transact(dev, Request(dc::kSerialNumberRead, addressOf(dev)), &reply);
        if (r == Result::Ok) dc::copySerialNumber(View(reply.bytes, reply.size), sn);
        return r;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetDeviceSN");
}

uint8_t KOR3D_SetOutputDataType(uint8_t deviceId, uint8_t type) try {
    if (ArgCheck().device(deviceId).require(type < dc::kOutputTypeCount, msg::kSecondBounds).failed())
        return code(Result::Failed);
    // The dereference rests on the range check above: outputTypeSteps returns nothing only for
    // type 3 or higher, which has already been refused.
    const dc::OutputTypeSteps steps = *dc::outputTypeSteps(type);
    return bracketed(deviceId, [&](Device& dev) {
        const Result kind = transact(dev, dc::kOutputKind.encodeWrite(addressOf(dev), steps.kind));
        // The kind is written first. If that fails, the form is never sent, and amplitude stops
        // after the single write.
        if (kind != Result::Ok || !steps.form) return kind;
        return transact(dev, dc::kDepthForm.encodeWrite(addressOf(dev), *steps.form));
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_SetOutputDataType");
}

uint8_t KOR3D_GetOutputDataType(uint8_t deviceId, uint8_t* type) try {
    if (ArgCheck().device(deviceId).notNull(type, msg::kSecondNull).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        uint8_t kind = 0, form = 0;
        // Both values are always read, even for amplitude. A failed form read therefore fails the
        // call even when the form would not change the result.
        Result r = readValue(dev, dc::kOutputKind, &kind);
        if (r != Result::Ok) return r;
        r = readValue(dev, dc::kDepthForm, &form);
        if (r != Result::Ok) return r;
        // A kind the camera should never report is a failure, not a success with no output.
        const auto t = dc::outputTypeFrom(kind, form);
        if (!t) return Result::Failed;
        *type = *t;
        return Result::Ok;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOutputDataType");
}

uint8_t KOR3D_SetMeasureMode(uint8_t deviceId, uint8_t mode) try {
    // The device check reports kIdLimit in place of its usual message. The mode itself is not
    // range-checked.
    if (ArgCheck().device(deviceId, msg::kIdLimit).failed()) return code(Result::Failed);
    return writeSetting(deviceId, dc::kMeasureMode, mode);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetMeasureMode");
}

uint8_t KOR3D_GetMeasureMode(uint8_t deviceId, uint8_t* mode) try {
    if (ArgCheck().device(deviceId, msg::kIdLimit).notNull(mode, msg::kSecondNull).failed())
        return code(Result::Failed);
    return readSetting(deviceId, dc::kMeasureMode, mode);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetMeasureMode");
}

uint8_t KOR3D_SetIntegTime(uint8_t deviceId, uint32_t microseconds) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    // Microseconds are written as a raw u32 with no bounds check.
    return writeSetting(deviceId, dc::kIntegTime, microseconds);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetIntegTime");
}

uint8_t KOR3D_GetIntegTime(uint8_t deviceId, uint32_t* microseconds) try {
    if (ArgCheck().device(deviceId).notNull(microseconds, msg::kSecondNull).failed()) return code(Result::Failed);
    return readSetting(deviceId, dc::kIntegTime, microseconds);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetIntegTime");
}

uint8_t KOR3D_SetHDREnable(uint8_t deviceId, uint8_t enable) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    // Nonzero enable goes out as 2 and zero as 0. The getter maps a stored 2 back to 1.
    return writeSetting(deviceId, dc::kHdr, dc::hdrByte(enable));
} catch (...) {
    return exceptionAtEdge("KOR3D_SetHDREnable");
}

uint8_t KOR3D_GetHDREnable(uint8_t deviceId, uint8_t* enable) try {
    if (ArgCheck().device(deviceId).notNull(enable, msg::kSecondNull).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        // hdrReply reads the byte at offset 1 of the reply, as kHdr declares.
        return query(dev, dc::kHdr.encodeRead(addressOf(dev)), dc::hdrReply, enable);
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetHDREnable");
}

uint8_t KOR3D_SetFlipAndMirror(uint8_t deviceId, uint8_t mode) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    // The mode is sent raw. The write is a long exchange with a 5000 ms timeout, while the read is
    // short.
    return writeSetting(deviceId, dc::kFlipMirror, mode);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetFlipAndMirror");
}

uint8_t KOR3D_GetFlipAndMirror(uint8_t deviceId, uint8_t* mode) try {
    if (ArgCheck().device(deviceId).notNull(mode, msg::kSecondNull).failed()) return code(Result::Failed);
    return readSetting(deviceId, dc::kFlipMirror, mode);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetFlipAndMirror");
}

uint8_t KOR3D_SetPointCloudMode(uint8_t deviceId, uint8_t enable, uint8_t mode) try {
    // Point cloud settings stay on the host: no bracket is opened and no camera request is sent.
    // Only mode is limited to 0..3, and enable is stored as given.
    if (ArgCheck().device(deviceId).require(mode < 4, msg::kSecondBounds).failed()) return code(Result::Failed);
    Device& dev = device(deviceId);
    dev.pointCloudOn = enable;
    dev.mirrorMode = mode;
    return code(Result::Ok);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetPointCloudMode");
}

uint8_t KOR3D_GetPointCloudMode(uint8_t deviceId, uint8_t* enable, uint8_t* mode) try {
    if (ArgCheck().device(deviceId).notNull(enable, msg::kSecondNull).notNull(mode, msg::kThirdNull).failed())
        return code(Result::Failed);
    // Reads the host-side fields with load. No camera request is made.
    const Device& dev = device(deviceId);
    *enable = dev.pointCloudOn.load();
    *mode = dev.mirrorMode.load();
    return code(Result::Ok);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetPointCloudMode");
}

uint8_t KOR3D_GetExternalSensorTemperature(uint8_t deviceId, double* celsius) try {
    if (ArgCheck().device(deviceId).notNull(celsius, msg::kSecondNull).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        // temperatureReply divides the u16 tenths in single precision, so a raw 251 is reported as
        // 25.1.
        return query(dev, Request(dc::kTemperatureRead, addressOf(dev)), dc::temperatureReply, celsius);
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetExternalSensorTemperature");
}

uint8_t KOR3D_SetOutputFpsDiv(uint8_t deviceId, uint8_t divider) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    // The divider is sent raw and unchecked.
    return writeSetting(deviceId, dc::kFpsDivider, divider);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetOutputFpsDiv");
}

uint8_t KOR3D_GetOutputFpsDiv(uint8_t deviceId, uint8_t* divider) try {
    if (ArgCheck().device(deviceId).notNull(divider, msg::kSecondNull).failed()) return code(Result::Failed);
    return readSetting(deviceId, dc::kFpsDivider, divider);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetOutputFpsDiv");
}

uint8_t KOR3D_SetWatchDogEnable(uint8_t deviceId, uint8_t enable) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        // Any nonzero enable becomes 1, so the getter's exactly-1 rule reads it back as on.
        const uint8_t on = dc::flagByte(enable);
        const Result r = transact(dev, dc::kWatchdog.encodeWrite(addressOf(dev), on));
        // The host keeps sending heartbeats exactly when the camera's watchdog expects them:
        // the flag gets the value the camera was sent, not the caller's raw byte.
        if (r == Result::Ok) dev.heartbeatEnabled = on;
        return r;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_SetWatchDogEnable");
}

uint8_t KOR3D_GetWatchDogEnable(uint8_t deviceId, uint8_t* enable) try {
    if (ArgCheck().device(deviceId).notNull(enable, msg::kSecondNull).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        // Reports on only when the stored byte is exactly 1.
        return query(dev, dc::kWatchdog.encodeRead(addressOf(dev)), dc::watchdogReply, enable);
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetWatchDogEnable");
}

uint8_t KOR3D_SoftwareReset(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    // Sends the single reset request inside the bracket and returns the code of that exchange.
    return bracketed(deviceId, [&](Device& dev) { return transact(dev, Request(dc::kSoftwareReset, addressOf(dev))); });
} catch (...) {
    return exceptionAtEdge("KOR3D_SoftwareReset");
}

}  // extern "C"
