// Command exchange: send a command packet, pick its reply out of the command ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "link/device.h"
#include "link/packet.h"

namespace kor3d {

constexpr size_t kShortReplyCapacity = 256;
constexpr size_t kLongReplyCapacity = 2048;
constexpr uint32_t kMaxReplyLength = 2048;  // largest L accepted from the camera
constexpr int kShortTimeoutMs = 500;
constexpr int kRunModeSettleMs = 200;       // after switching to standby, and around a bracket

// Reply payload (the body of the reply packet), copied out of the reply buffer.
struct ReplyPayload {
    uint8_t bytes[kLongReplyCapacity - kDeviceOverhead];
    size_t size = 0;
};

// Sends request and waits for a reply packet, leaving it whole in reply. Two attempts: the
// second only listens again, after skipping an unsolicited run-mode or heartbeat reply.
Result exchange(Device& dev, const uint8_t* request, size_t requestLen, uint8_t* reply, size_t replyCap,
                int timeoutMs);

// Builds the command packet, exchanges it (256-byte buffer, 500 ms) and checks the reply:
// sound envelope and the same command code. Copies the reply payload to out.
Result shortTransaction(Device& dev, uint8_t command, const uint8_t* payload, size_t payloadLen,
                        ReplyPayload* out);
// The transaction's verdict on a reply packet left whole in reply (replyCap bytes readable): a
// sound envelope of at most replyCap bytes and the command's code. Copies the payload to out.
Result checkReply(const uint8_t* reply, size_t replyCap, uint8_t command, ReplyPayload* out);
// The same with a 2048-byte buffer and the caller's time-out.
Result longTransaction(Device& dev, uint8_t command, const uint8_t* payload, size_t payloadLen,
                       ReplyPayload* out, int timeoutMs);

// Writes a whole packet to the socket without waiting for an answer (empties the command ring
// first, takes no lock). 1 when the socket took every byte, 6 otherwise.
Result sendOnly(Device& dev, const uint8_t* packet, size_t n);

// Stores the run mode, sends 0xA3 [addr, 1, mode] send-only; for standby waits 200 ms and then
// empties the command ring so frames in flight are not taken for replies. Always 1.
Result switchRunMode(Device& dev, uint8_t mode);

// Runs command so that a continuously streaming camera is quiet meanwhile: when the stored run
// mode is 2, standby + 200 ms before and continuous + 200 ms after. Returns command's result.
template <typename Command>
Result withStandbyBracket(Device& dev, Command&& command) {
    if (dev.runMode.load() != uint8_t(RunMode::Continuous)) return command();
    switchRunMode(dev, uint8_t(RunMode::Standby));
    sleepMs(kRunModeSettleMs);
    const Result r = command();
    switchRunMode(dev, uint8_t(RunMode::Continuous));
    sleepMs(kRunModeSettleMs);
    return r;
}

// Convenience for encoders: payload from a list of bytes.
inline Result shortTransaction(Device& dev, uint8_t command, std::initializer_list<uint8_t> payload,
                               ReplyPayload* out) {
    return shortTransaction(dev, command, payload.begin(), payload.size(), out);
}
inline Result longTransaction(Device& dev, uint8_t command, std::initializer_list<uint8_t> payload,
                              ReplyPayload* out, int timeoutMs) {
    return longTransaction(dev, command, payload.begin(), payload.size(), out, timeoutMs);
}

}  // namespace kor3d
