// Run mode: stored on the host, switched with 0xA3 sent without waiting for an answer.
#include "KOR3D_SDK.h"
#include "link/arg_check.h"
#include "link/device.h"
#include "link/exchange.h"

using namespace kor3d;

extern "C" {

KOR3D_API uint8_t KOR3D_SetRunMode(uint8_t deviceId, uint8_t mode) try {
    if (ArgCheck().device(deviceId).require(mode <= uint8_t(RunMode::Continuous), msg::kSecondBounds).failed())
        return code(Result::Failed);
    return code(switchRunMode(device(deviceId), mode));
} catch (...) {
    return exceptionAtEdge("KOR3D_SetRunMode");
}

KOR3D_API uint8_t KOR3D_GetRunMode(uint8_t deviceId, uint8_t* mode) try {
    if (ArgCheck().device(deviceId).notNull(mode, msg::kSecondNull).failed()) return code(Result::Failed);
    *mode = device(deviceId).runMode.load();
    return code(Result::Ok);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetRunMode");
}

}  // extern "C"
