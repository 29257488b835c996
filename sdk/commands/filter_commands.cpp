// Exports of the filters: smoothing and simple Kalman (in the camera), edge filter and the
// invalid-point switch (held by the library).
#include "commands/command_shell.h"
#include "commands/filter_codec.h"
#include "link/postprocess.h"

using namespace kor3d;
using namespace kor3d::cmd;

extern "C" {

uint8_t KOR3D_SetSmoothFilter(uint8_t deviceId, uint8_t type, uint32_t argument) try {
    if (ArgCheck().device(deviceId).require(type < filter::kSmoothTypeCount, msg::kSecondBounds).failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        return transact(dev, filter::kSmooth.encodeWrite(addressOf(dev), type, argument));
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_SetSmoothFilter");
}

uint8_t KOR3D_GetSmoothFilter(uint8_t deviceId, uint8_t* type, uint32_t* argument) try {
    if (ArgCheck().device(deviceId).notNull(type, msg::kSecondNull).notNull(argument, msg::kThirdNull).failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        std::tuple<uint8_t, uint32_t> v{};
        const Result r = readFields(dev, filter::kSmooth, &v);
        if (r == Result::Ok) std::tie(*type, *argument) = v;
        return r;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetSmoothFilter");
}

uint8_t KOR3D_SetSimpleKalmanFilter(uint8_t deviceId, uint8_t enable, double k, uint32_t frames,
                                    uint32_t noiseThreshold) try {
    // K only travels when the filter is switched on; then it must fit K x 1000 in 32 bits.
    if (ArgCheck()
            .device(deviceId)
            .require(enable == 0 || toFixed32(k, filter::kKalmanScale).has_value(), msg::kThirdBounds)
            .failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        const auto w = *filter::kalmanWrite(addressOf(dev), {enable, k, frames, noiseThreshold});
        const Result switched = transact(dev, w.enable);
        if (!w.params) return switched;
        sleepMs(filter::kKalmanPauseMs);
        // Both requests always go out; a refused switch is still reported, not hidden behind
        // accepted parameters.
        return firstFailure(switched, transact(dev, *w.params));
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_SetSimpleKalmanFilter");
}

uint8_t KOR3D_GetSimpleKalmanFilter(uint8_t deviceId, uint8_t* enable, double* k, uint32_t* frames,
                                    uint32_t* noiseThreshold) try {
    if (ArgCheck()
            .device(deviceId)
            .notNull(enable, msg::kSecondNull)
            .notNull(k, msg::kThirdNull)
            .notNull(frames, msg::kFourthNull)
            .notNull(noiseThreshold, msg::kFifthNull)
            .failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        filter::Kalman v;
        const Result r = query(dev, Request(filter::kKalmanRead, addressOf(dev)), filter::kalmanReply, &v);
        if (r == Result::Ok) {
            *enable = v.enable;
            *k = v.k;
            *frames = v.frames;
            *noiseThreshold = v.noiseThreshold;
        }
        return r;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_GetSimpleKalmanFilter");
}

uint8_t KOR3D_SetEdgeFilter(uint8_t deviceId, uint8_t enable, uint32_t threshold) try {
    if (ArgCheck().device(deviceId, msg::kIdLimit).failed()) return code(Result::Failed);
    Device& dev = device(deviceId);
    dev.edgeFilterOn = enable;
    if (enable != 0) dev.edgeThreshold = threshold;  // switching off keeps the last threshold
    return code(Result::Ok);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetEdgeFilter");
}

uint8_t KOR3D_GetEdgeFilter(uint8_t deviceId, uint8_t* enable, uint32_t* threshold) try {
    if (ArgCheck()
            .device(deviceId, msg::kIdLimit)
            .notNull(enable, msg::kSecondNull)
            .notNull(threshold, msg::kThirdNull)
            .failed())
        return code(Result::Failed);
    const Device& dev = device(deviceId);
    *enable = dev.edgeFilterOn.load();
    *threshold = dev.edgeThreshold.load();
    return code(Result::Ok);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetEdgeFilter");
}

uint8_t KOR3D_SetInvalidPointEnable(uint8_t deviceId, uint8_t enable) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    // Nothing travels, yet the switch runs inside the standby bracket like every configuration
    // call: a streaming camera pauses around it.
    return bracketed(deviceId, [&](Device&) {
        setInvalidPointEnable(enable != 0);
        return Result::Ok;
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_SetInvalidPointEnable");
}

}  // extern "C"
