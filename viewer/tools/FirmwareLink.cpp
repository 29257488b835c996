/*
 * Forwards each firmware-link call to the library export for the stored device id; a result of 1
 * becomes true and any other value false.
 */
#include "FirmwareLink.h"

#include "KOR3D_SDK.h"

namespace kor910 {

bool SdkFirmwareLink::announce(uint8_t format, uint32_t size) {
    return KOR3D_SetFirmwareInfo(deviceId_, format, size) == 1;
}

bool SdkFirmwareLink::writeFrame(const uint8_t* data, int length) {
    return KOR3D_FwFrameWrite(deviceId_, data, length) == 1;
}

bool SdkFirmwareLink::overwrite() { return KOR3D_FwFrameOverWrite(deviceId_) == 1; }

void SdkFirmwareLink::stopHeartbeat() { KOR3D_StopHeartbeat(deviceId_); }

void SdkFirmwareLink::recoverHeartbeat() { KOR3D_RecoverHeartbeat(deviceId_); }

}  // namespace kor910
