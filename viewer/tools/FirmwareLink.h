// What the firmware transfer needs from the camera link: announce, frames, overwrite and the
// heartbeat. The program's implementation calls the library's exports for one device; tests
// may record the calls instead.
#pragma once

#include <cstdint>

namespace kor910 {

class FirmwareLink {
public:
    virtual ~FirmwareLink() = default;
    // Each returns true when the library reported 1.
    virtual bool announce(uint8_t format, uint32_t size) = 0;
    virtual bool writeFrame(const uint8_t* data, int length) = 0;
    virtual bool overwrite() = 0;
    virtual void stopHeartbeat() = 0;
    virtual void recoverHeartbeat() = 0;
};

// KOR3D_SetFirmwareInfo, KOR3D_FwFrameWrite, KOR3D_FwFrameOverWrite and the heartbeat exports
// for one connected device. The library serialises every command exchange itself, so the
// calls may come from the upgrade worker's thread.
class SdkFirmwareLink : public FirmwareLink {
public:
    explicit SdkFirmwareLink(uint8_t deviceId) : deviceId_(deviceId) {}
    bool announce(uint8_t format, uint32_t size) override;
    bool writeFrame(const uint8_t* data, int length) override;
    bool overwrite() override;
    void stopHeartbeat() override;
    void recoverHeartbeat() override;

private:
    const uint8_t deviceId_;
};

}  // namespace kor910
