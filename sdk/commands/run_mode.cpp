// Run mode: stored on the host, switched with 0xA3 sent without waiting for an answer.
#include "KOR3D_SDK.h"
#include "link/debug_log.h"
#include "link/device.h"
#include "link/exchange.h"

using namespace kor3d;

extern "C" {

KOR3D_API uint8_t KOR3D_SetRunMode(uint8_t deviceId, uint8_t mode) {
    if (deviceId >= kMaxDevices) {
        debugMessage("The first parameter exceeds the maximum allowable value!\n");
        return code(Result::Failed);
    }
    if (mode > uint8_t(RunMode::Continuous)) {
        debugMessage("The second parameter is out of bounds!\n");
        return code(Result::Failed);
    }
    return code(switchRunMode(device(deviceId), mode));
}

KOR3D_API uint8_t KOR3D_GetRunMode(uint8_t deviceId, uint8_t* mode) {
    if (deviceId >= kMaxDevices) {
        debugMessage("The first parameter exceeds the maximum allowable value!\n");
        return code(Result::Failed);
    }
    if (mode == nullptr) {
        debugMessage("The second parameter is not allowed to be NULL!\n");
        return code(Result::Failed);
    }
    *mode = device(deviceId).runMode.load();
    return code(Result::Ok);
}

}  // extern "C"
