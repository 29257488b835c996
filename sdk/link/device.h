// The device table and the per-device record every part of the link hangs on.
//
// Four slots, indexed by the device handle. A slot's record lives for the whole process; its
// rings and frame store are allocated at the slot's first connect and reused afterwards.
#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "KOR3D_SDK.h"
#include "link/byte_ring.h"
#include "link/link_stats.h"

namespace kor3d {

constexpr uint8_t kNoDevice = 0x63;
constexpr uint8_t kMaxDevices = 4;
constexpr size_t kRingSize = size_t(16) << 20;  // 16 MiB, about 27 full-depth frames
constexpr size_t kReceiveChunk = 409600;

enum class RunMode : uint8_t { Standby = 0, Single = 1, Continuous = 2 };
enum class StreamingState : uint8_t { CommandsOnly = 1, Streaming = 2 };

struct FrameStore;  // link/frame_store.h

struct Device {
    explicit Device(uint8_t slot);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const uint8_t id;

    // --- Connection. fd and peer are written by the caller's thread only while no worker
    // thread of this slot runs (before start, after join); workers only read them.
    int fd = -1;
    sockaddr_in peer{};
    std::atomic<bool> connected{false};
    // Address byte learned from the camera at connect (0 until then). Every command and every
    // heartbeat carries it.
    std::atomic<uint8_t> addressByte{0};
    std::atomic<uint8_t> runMode{0};
    std::atomic<uint8_t> streamingState{uint8_t(StreamingState::CommandsOnly)};
    std::atomic<uint64_t> bytesReceived{0};  // everything the receive thread has read, ever

    // --- Link health (KOR3D_GetLinkStats); each counter says which thread writes it.
    LinkCounters stats;
    ArrivalLog arrivals;  // receive thread writes, stream thread reads

    // --- Heartbeat (heartbeat thread and stream thread; plain atomics, a lost update only
    // moves the lost-link event by one heartbeat).
    std::atomic<uint8_t> heartbeatEnabled{1};
    std::atomic<int32_t> missCounter{0};

    // --- Output callback; the pair changes together under callbackMutex.
    std::mutex callbackMutex;
    KOR3D_OutputCallBack outputCallback = nullptr;  // guarded by callbackMutex
    void* outputUser = nullptr;                      // guarded by callbackMutex
    std::atomic<uint8_t> lastEvent{EVENT_NONE};

    // --- Processing settings read by the stream thread.
    std::atomic<uint8_t> edgeFilterOn{1};
    std::atomic<uint32_t> edgeThreshold{300};
    std::atomic<uint8_t> pointCloudOn{0};
    std::atomic<uint8_t> mirrorMode{0};
    // Intrinsics in pixels (cx, cy, fx, fy): read at connect (after the stream thread has
    // started) and replaced by every successful KOR3D_SetCameraParam. The four change together
    // under intrinsicsMutex, so a frame's point cloud never mixes old and new values.
    mutable std::mutex intrinsicsMutex;
    std::array<double, 4> intrinsics{320.0, 240.0, 1.0, 1.0};  // guarded by intrinsicsMutex

    // --- Rings (allocated once) and the frame store (allocated once, stream thread writes).
    std::unique_ptr<ByteRing> commandRing;
    std::unique_ptr<ByteRing> streamRing;
    std::unique_ptr<FrameStore> frames;

    // --- Worker threads. Each is started by the link start and joined by the link stop; a stop
    // is: set the flag, wake the thread, join.
    std::thread receiveThread;
    std::thread streamThread;
    std::thread heartbeatThread;
    std::atomic<bool> stopReceive{false};
    std::atomic<bool> stopStream{false};
    std::atomic<bool> stopHeartbeat{false};
    int wakeFd = -1;                        // eventfd that wakes the receive thread's poll
    std::mutex heartbeatMutex;              // pairs with heartbeatCv; no data of its own
    std::condition_variable heartbeatCv;    // wakes the heartbeat thread to stop

    // Invokes the output callback (if any) with this device's handle.
    void raise(uint8_t event);
    // Copies the callback pair.
    void setOutputCallback(KOR3D_OutputCallBack callback, void* user);
};

Device& device(uint8_t id);  // id < kMaxDevices

// The intrinsics the stream thread uses for the next point cloud (cx, cy, fx, fy, pixels).
void setIntrinsics(Device& dev, const std::array<double, 4>& values);
std::array<double, 4> intrinsicsOf(const Device& dev);

// The device table: slot i holds i while connected, kNoDevice while free. Changed by connect and
// disconnect on the caller's thread under tableMutex().
std::mutex& tableMutex();
uint8_t slotValue(uint8_t id);
void setSlot(uint8_t id, uint8_t value);
int usedSlots();

// The library-wide command lock: every exchange and every heartbeat send holds it.
std::mutex& commandLock();

// Worker bodies (run on the device's threads).
void receiveThreadMain(Device& dev);
void streamThreadMain(Device& dev);
void heartbeatThreadMain(Device& dev);

// Milliseconds of a monotonic clock.
int64_t nowMs();
void sleepMs(int ms);

}  // namespace kor3d
