// Exported connection and discovery functions: argument checks here, the work in the link.
#include "KOR3D_SDK.h"
#include "link/arg_check.h"
#include "link/debug_log.h"
#include "link/device.h"
#include "link/discovery.h"
#include "link/transport.h"

using namespace kor3d;

// The internal results are the codes the header promises to C callers.
static_assert(code(Result::Ok) == KOR3D_OK, "Result::Ok");
// Each assertion fails the build if an internal result drifts from its exported constant, so the
// code() values can be passed to C callers unchanged.
static_assert(code(Result::Failed) == KOR3D_FAILED, "Result::Failed");
static_assert(code(Result::ConnectFailed) == KOR3D_CONNECT_FAILED, "Result::ConnectFailed");
static_assert(code(Result::ThreadFailed) == KOR3D_THREAD_FAILED, "Result::ThreadFailed");
static_assert(code(Result::SocketError) == KOR3D_SOCKET_ERROR, "Result::SocketError");
static_assert(code(Result::Timeout) == KOR3D_TIMEOUT, "Result::Timeout");
static_assert(code(Result::BadMarkers) == KOR3D_BAD_MARKERS, "Result::BadMarkers");
static_assert(code(Result::BadChecksum) == KOR3D_BAD_CHECKSUM, "Result::BadChecksum");

extern "C" {

KOR3D_API uint8_t KOR3D_ConnectByEthernet(const char* ip, uint16_t port, uint8_t* deviceId) try {
    // ip is checked by hand because a non-null deviceId must still be set to kNoDevice on this
    // failure, which ArgCheck cannot do. A null deviceId is checked only after ip.
    if (ip == nullptr) {
        debugMessage(msg::kFirstSetNull);
        if (deviceId != nullptr) *deviceId = kNoDevice;
        return code(Result::Failed);
    }
    if (ArgCheck().notNull(deviceId, msg::kThirdNull).failed()) return code(Result::Failed);
    return code(connectDevice(ip, port, deviceId));
} catch (...) {
    return exceptionAtEdge("KOR3D_ConnectByEthernet");
}

KOR3D_API uint8_t KOR3D_DisConnect(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    return code(disconnectDevice(deviceId));
} catch (...) {
    return exceptionAtEdge("KOR3D_DisConnect");
}

KOR3D_API uint8_t KOR3D_ScanDeviceList(uint8_t* handles, uint8_t* count) try {
    if (ArgCheck().notNull(handles, msg::kFirstSetNull).notNull(count, msg::kSecondNull).failed())
        return code(Result::Failed);
    // Occupied slots are packed to the front and the rest of handles is filled with kNoDevice, so
    // handles must hold kMaxDevices entries. For example, with kMaxDevices of 4 and slots 0 and 3
    // in use, handles becomes {0, 3, kNoDevice, kNoDevice} and count becomes 2.
    uint8_t n = 0;
    for (uint8_t i = 0; i < kMaxDevices; ++i)
        if (slotValue(i) != kNoDevice) handles[n++] = i;
    for (uint8_t i = n; i < kMaxDevices; ++i) handles[i] = kNoDevice;
    *count = n;
    return code(Result::Ok);
} catch (...) {
    return exceptionAtEdge("KOR3D_ScanDeviceList");
}

KOR3D_API uint8_t KOR3D_ScanDeviceIP(KOR3D_IPText* list, uint8_t* count) try {
    if (ArgCheck().notNull(list, msg::kFirstSetNull).notNull(count, msg::kSecondNull).failed())
        return code(Result::Failed);
    return code(listenForAnnouncements(list, count));
} catch (...) {
    return exceptionAtEdge("KOR3D_ScanDeviceIP");
}

KOR3D_API uint8_t KOR3D_GetLinkStats(uint8_t deviceId, KOR3D_LinkStats* stats) try {
    if (ArgCheck().device(deviceId).notNull(stats, msg::kSecondNull).failed()) return code(Result::Failed);
    // A slot whose value is not its own id has no connected device, so its stats are refused even
    // though the id is in range.
    if (slotValue(deviceId) != deviceId) return code(Result::Failed);
    const Device& dev = device(deviceId);
    // The counter is loaded relaxed; only its value is handed to the stats, with no ordering
    // against other device fields.
    dev.stats.fill(*stats, dev.bytesReceived.load(std::memory_order_relaxed));
    return code(Result::Ok);
} catch (...) {
    return exceptionAtEdge("KOR3D_GetLinkStats");
}

KOR3D_API uint8_t KOR3D_ResetLinkStats(uint8_t deviceId) try {
    if (ArgCheck().device(deviceId).failed()) return code(Result::Failed);
    if (slotValue(deviceId) != deviceId) return code(Result::Failed);
    Device& dev = device(deviceId);
    dev.stats.reset(dev.bytesReceived.load(std::memory_order_relaxed));
    return code(Result::Ok);
} catch (...) {
    return exceptionAtEdge("KOR3D_ResetLinkStats");
}

// The debug callback is process-wide: no device id and no argument checks, so it returns Ok unless
// an exception escapes.
KOR3D_API uint8_t KOR3D_SetDebugCallBack(KOR3D_DebugCallBack callback, void* user) try {
    setDebugCallback(callback, user);
    return code(Result::Ok);
} catch (...) {
    return exceptionAtEdge("KOR3D_SetDebugCallBack");
}

}  // extern "C"
