#include "link/exchange.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "link/debug_log.h"
#include "link/socket_io.h"

namespace kor3d {
namespace {

constexpr uint8_t kRunModeCommand = 0xA3;
constexpr int kAttemptPauseMs = 5;

// Waits up to timeoutMs for n bytes, then copies what is there (at most n) into dst.
size_t peekWithTimeout(ByteRing& ring, uint8_t* dst, size_t n, int timeoutMs) {
    ring.waitFor(n, std::chrono::milliseconds(timeoutMs));
    return ring.peek(dst, n);
}

bool isUnsolicited(uint8_t replyCode, uint8_t requestCode) {
    return replyCode == packet_code::RunMode || (replyCode == packet_code::Heartbeat && requestCode != packet_code::Heartbeat);
}

Result transaction(Device& dev, uint8_t command, const uint8_t* payload, size_t payloadLen, ReplyPayload* out,
                   size_t replyCap, int timeoutMs) {
    uint8_t request[kMaxCommandPayload + kCommandOverhead];
    const size_t requestLen = buildCommandPacket(command, payload, payloadLen, request, sizeof request);
    if (requestLen == 0) return Result::Failed;
    uint8_t reply[kLongReplyCapacity] = {};
    const Result r = exchange(dev, request, requestLen, reply, replyCap, timeoutMs);
    if (r != Result::Ok) return r;
    return checkReply(reply, replyCap, command, out);
}

}  // namespace

Result checkReply(const uint8_t* reply, size_t replyCap, uint8_t command, ReplyPayload* out) {
    if (out == nullptr || reply == nullptr || replyCap < kDeviceOverhead) return Result::Failed;
    if (reply[0] != kHead0 || reply[1] != kDeviceHead1) return Result::Failed;
    const uint32_t L = readLe32(reply + 2);
    // In 64 bits: an L near 2^32 must not wrap round to a small packet size.
    if (L < 6 || uint64_t(L) + 6 > replyCap || size_t(L) - 6 > sizeof out->bytes) return Result::Failed;
    if (checkDevicePacket(reply, size_t(L) + 6) != Result::Ok) return Result::Failed;
    if (reply[7] != command) return Result::Failed;
    out->size = L - 6;
    std::memcpy(out->bytes, reply + kDeviceHeadSize, out->size);
    return Result::Ok;
}

Result exchange(Device& dev, const uint8_t* request, size_t requestLen, uint8_t* reply, size_t replyCap,
                int timeoutMs) {
    std::lock_guard<std::mutex> lock(commandLock());
    if (dev.fd < 0 || !dev.commandRing) {
        sleepMs(kAttemptPauseMs);
        debugMessage("DeviceFd is invalid!\n");
        return Result::SocketError;
    }
    ByteRing& ring = *dev.commandRing;
    const uint8_t requestCode = requestLen > 3 ? request[3] : 0;
    Result result = Result::Ok;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 0) {
            // Nothing that arrived before the request may be taken for its reply. The second
            // attempt keeps the ring: it only listens past an unsolicited packet, and the reply
            // may already sit right behind that packet.
            sleepMs(kAttemptPauseMs);
            ring.discardAll();
            if (!net::sendAll(dev.fd, request, requestLen)) return Result::SocketError;
        }
        std::fill(reply, reply + std::min<size_t>(replyCap, kDeviceHeadSize), 0);
        if (peekWithTimeout(ring, reply, 6, timeoutMs) == 0) return Result::Timeout;
        if (reply[0] != kHead0 || reply[1] != kDeviceHead1) return Result::BadMarkers;
        const uint32_t L = readLe32(reply + 2);
        if (L > kMaxReplyLength || size_t(L) + 6 > replyCap) return Result::Timeout;
        const size_t got = peekWithTimeout(ring, reply, L + 6, timeoutMs);
        if (got == 0) return Result::Timeout;
        // A reply cut short by the time-out is handed on with zeros behind it; the
        // transaction's checks refuse it.
        std::fill(reply + got, reply + L + 6, 0);
        ring.advance(got);
        if (got >= 8 && isUnsolicited(reply[7], requestCode)) continue;
        return result;
    }
    // Two unsolicited packets in a row: the last one is left in reply, and the transaction
    // refuses it for its code.
    return result;
}

Result shortTransaction(Device& dev, uint8_t command, const uint8_t* payload, size_t payloadLen, ReplyPayload* out) {
    return transaction(dev, command, payload, payloadLen, out, kShortReplyCapacity, kShortTimeoutMs);
}

Result longTransaction(Device& dev, uint8_t command, const uint8_t* payload, size_t payloadLen, ReplyPayload* out,
                       int timeoutMs) {
    return transaction(dev, command, payload, payloadLen, out, kLongReplyCapacity, timeoutMs);
}

Result sendOnly(Device& dev, const uint8_t* packet, size_t n) {
    if (dev.commandRing) dev.commandRing->discardAll();
    return net::sendAll(dev.fd, packet, n) ? Result::Ok : Result::SocketError;
}

Result switchRunMode(Device& dev, uint8_t mode) {
    dev.runMode = mode;
    dev.streamingState = uint8_t(mode != 0 ? StreamingState::Streaming : StreamingState::CommandsOnly);
    const uint8_t payload[] = {dev.addressByte.load(), 0x01, mode};
    uint8_t packet[sizeof payload + kCommandOverhead];
    const size_t n = buildCommandPacket(kRunModeCommand, payload, sizeof payload, packet, sizeof packet);
    sendOnly(dev, packet, n);  // the switch reports success whether or not the camera heard it
    if (mode == 0) {
        // Frames still in flight must not be taken for the reply to the next command.
        sleepMs(kRunModeSettleMs);
        if (dev.commandRing) dev.commandRing->discardAll();
    }
    return Result::Ok;
}

}  // namespace kor3d
