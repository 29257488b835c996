/*
 * Keeps the four per-slot Device records, the table of slot markers and the command lock that
 * every part of the link reaches through these functions. The records are built once, on the first
 * call to device(), and live for the whole process. The slot markers are atomics, so they can be
 * read without tableMutex(), while changes are made under it. Callback pairs and intrinsics are
 * copied whole under their own mutexes, so a reader never sees half of an update.
 */
#include "link/device.h"

#include <unistd.h>

#include <chrono>

#include "link/frame_store.h"

namespace kor3d {
namespace {

std::mutex g_tableMutex;
// slot i holds i while device i is connected, kNoDevice while free. Written under g_tableMutex;
// read lock-free by ScanDeviceList.
std::array<std::atomic<uint8_t>, kMaxDevices> g_slots{{{kNoDevice}, {kNoDevice}, {kNoDevice}, {kNoDevice}}};
std::mutex g_commandLock;

}  // namespace

Device::Device(uint8_t slot) : id(slot) {}
Device::~Device() = default;

// The pair is copied under the lock and the call made outside it, so a callback may call
// setOutputCallback without deadlocking on callbackMutex.
void Device::raise(uint8_t event) {
    KOR3D_OutputCallBack callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        callback = outputCallback;
        user = outputUser;
    }
    if (callback != nullptr) callback(id, event, user);
}

void Device::setOutputCallback(KOR3D_OutputCallBack callback, void* user) {
    std::lock_guard<std::mutex> lock(callbackMutex);
    outputCallback = callback;
    outputUser = user;
}

Device& device(uint8_t id) {
    // Built on the first call, which the language makes thread-safe; id is not checked, so callers
    // must keep it below kMaxDevices.
    static Device devices[kMaxDevices] = {Device(0), Device(1), Device(2), Device(3)};
    return devices[id];
}

void setIntrinsics(Device& dev, const std::array<double, 4>& values) {
    std::lock_guard<std::mutex> lock(dev.intrinsicsMutex);
    dev.intrinsics = values;
}

std::array<double, 4> intrinsicsOf(const Device& dev) {
    std::lock_guard<std::mutex> lock(dev.intrinsicsMutex);
    return dev.intrinsics;
}

std::mutex& tableMutex() { return g_tableMutex; }
uint8_t slotValue(uint8_t id) { return g_slots[id].load(); }
void setSlot(uint8_t id, uint8_t value) { g_slots[id].store(value); }
// Each slot is loaded on its own, so the count is not one snapshot of the table.
int usedSlots() {
    int n = 0;
    for (const auto& s : g_slots) n += s.load() != kNoDevice;
    return n;
}

std::mutex& commandLock() { return g_commandLock; }

int64_t nowMs() {
    using namespace std::chrono;
    // A steady clock, so changes to the wall clock do not move time-outs.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void sleepMs(int ms) {
    // Zero or negative pauses return at once.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace kor3d
