// Exports of the firmware transfer: announce, frames, overwrite.
#include "commands/command_shell.h"
#include "commands/firmware_codec.h"

using namespace kor3d;
using namespace kor3d::cmd;

extern "C" {

uint8_t KOR3D_SetFirmwareInfo(uint8_t deviceId, uint8_t format, uint32_t size) try {
    if (ArgCheck().device(deviceId, msg::kIdLimit).failed()) return code(Result::Failed);
    return sendCommand(deviceId, fw::kAnnounce, format, size);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetFirmwareInfo");
}

uint8_t KOR3D_FwFrameWrite(uint8_t deviceId, const uint8_t* data, int length) try {
    // A longer frame has no encoding (its length byte and the packet's would overflow).
    if (ArgCheck()
            .device(deviceId, msg::kIdLimit)
            .notNull(data, msg::kSecondNull)
            .require(length >= 0 && size_t(length) <= fw::kMaxFrameData, msg::kThirdBounds)
            .failed())
        return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) {
        return transact(dev, *fw::frameWrite(addressOf(dev), data, size_t(length)));
    });
} catch (...) {
    return exceptionAtEdge("KOR3D_FwFrameWrite");
}

uint8_t KOR3D_FwFrameOverWrite(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId, msg::kIdLimit).failed()) return code(Result::Failed);
    return bracketed(deviceId, [&](Device& dev) { return transact(dev, Request(fw::kOverwrite, addressOf(dev))); });
} catch (...) {
    return exceptionAtEdge("KOR3D_FwFrameOverWrite");
}

}  // extern "C"
