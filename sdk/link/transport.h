// Connecting, running and closing the TCP link to one camera.
#pragma once

#include <cstdint>

#include "link/packet.h"

namespace kor3d {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kConnectRetryPauseMs = 100;

// Opens a link: picks the lowest free slot, connects (two tries), starts the receive, stream and
// heartbeat threads, asks the camera for its address byte and reads its intrinsics. On success
// writes the handle; on failure writes kNoDevice and leaves the table as it was.
Result connectDevice(const char* ip, uint16_t port, uint8_t* handle);

// Puts the camera in standby, stops and joins the link's threads, frees the slot, closes the
// socket. A slot that is not connected is left alone (result 1, nothing sent).
Result disconnectDevice(uint8_t id);

// Asks the camera for its address byte (0xBA) and stores it on the device.
Result queryAddressByte(uint8_t id);
// Reads the camera's intrinsics (0xCB, read of the eight camera parameters) into the device.
Result readIntrinsics(uint8_t id);

}  // namespace kor3d
