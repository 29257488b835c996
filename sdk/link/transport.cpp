#include "link/transport.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "commands/calibration_codec.h"
#include "commands/command_shell.h"
#include "link/debug_log.h"
#include "link/device.h"
#include "link/exchange.h"
#include "link/frame_store.h"
#include "link/socket_io.h"

namespace kor3d {
namespace {

constexpr uint8_t kAddressQuery = 0xBA;
constexpr uint8_t kInputPortConfig = 0xB8;

// Slots between "picked by a connect" and "marked used"; keeps two concurrent connects off the
// same slot. Guarded by tableMutex().
bool g_reserved[kMaxDevices] = {};

void emitTempId(uint8_t id) {
    if (id == 0)
        debugMessage("temp_id 0\n");
    else if (id == 1)
        debugMessage("temp_id 1\n");
    else
        debugMessage("temp_id error\n");
}

Result connectOnce(Device& dev) {
    bool nonBlocking = false;
    const net::ConnectOutcome outcome = net::connectWithTimeout(dev.fd, dev.peer, kConnectTimeoutMs, &nonBlocking);
    debugMessage(nonBlocking ? "ioctlsocket succeed\n" : "ioctlsocket error\n");
    switch (outcome) {
    case net::ConnectOutcome::TimedOut:
        debugMessage("connect timeout\n");
        dev.connected = false;
        return Result::ConnectFailed;
    case net::ConnectOutcome::Failed:
        debugMessage("connect falied\n");
        dev.connected = false;
        return Result::ConnectFailed;
    case net::ConnectOutcome::Connected:
        break;
    }
    dev.connected = true;
    return Result::Ok;
}

template <typename Body>
bool startThread(std::thread& thread, Body body) {
    try {
        thread = std::thread(body);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void stopReceiveThread(Device& dev) {
    if (!dev.receiveThread.joinable()) return;
    dev.stopReceive = true;
    const uint64_t one = 1;
    if (::write(dev.wakeFd, &one, sizeof one) < 0) { /* the poll also wakes on shutdown below */ }
    dev.receiveThread.join();
}

void stopStreamThread(Device& dev) {
    if (!dev.streamThread.joinable()) return;
    dev.stopStream = true;
    dev.streamRing->interrupt();
    dev.streamThread.join();
}

void stopHeartbeatThread(Device& dev) {
    if (!dev.heartbeatThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(dev.heartbeatMutex);
        dev.stopHeartbeat = true;
    }
    dev.heartbeatCv.notify_all();
    dev.heartbeatThread.join();
}

void stopThreads(Device& dev) {
    stopHeartbeatThread(dev);
    stopStreamThread(dev);
    stopReceiveThread(dev);
    if (dev.wakeFd >= 0) ::close(dev.wakeFd);
    dev.wakeFd = -1;
}

// Rings, frame store and threads of a fresh link.
Result startLink(Device& dev) {
    dev.setOutputCallback(nullptr, nullptr);
    dev.lastEvent = EVENT_NONE;
    dev.edgeFilterOn = 1;
    dev.edgeThreshold = 300;
    dev.missCounter = 0;
    dev.stats.reset(dev.bytesReceived.load());

    if (!dev.commandRing) dev.commandRing = std::make_unique<ByteRing>(kRingSize);
    if (!dev.streamRing) dev.streamRing = std::make_unique<ByteRing>(kRingSize);
    if (!dev.frames) dev.frames = std::make_unique<FrameStore>();
    dev.commandRing->discardAll();
    dev.streamRing->discardAll();

    dev.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    dev.stopReceive = false;
    if (dev.wakeFd < 0 || !startThread(dev.receiveThread, [&dev] { receiveThreadMain(dev); })) {
        debugMessage("HAL_ConfigInit failed,error code:%d\n", int(Result::ThreadFailed));
        return Result::ThreadFailed;
    }
    debugMessage("ConfigInit :%d\n", 1);

    dev.streamingState = uint8_t(StreamingState::Streaming);
    dev.stopStream = false;
    if (!startThread(dev.streamThread, [&dev] { streamThreadMain(dev); })) {
        debugMessage("CreatAsyncThread failed,error code:%d\n", int(Result::ThreadFailed));
        return Result::ThreadFailed;
    }

    dev.heartbeatEnabled = 1;
    dev.stopHeartbeat = false;
    if (!startThread(dev.heartbeatThread, [&dev] { heartbeatThreadMain(dev); })) {
        debugMessage("CreatHeartbeatThread failed,error code:%d\n", int(Result::ThreadFailed));
        return Result::ThreadFailed;
    }
    return Result::Ok;
}

bool onOwnThread(const Device& dev) {
    const auto self = std::this_thread::get_id();
    return self == dev.receiveThread.get_id() || self == dev.streamThread.get_id() ||
           self == dev.heartbeatThread.get_id();
}

// Undoes a connect that got as far as a socket (and maybe threads).
void abandonConnect(Device& dev) {
    if (dev.connected) {
        disconnectDevice(dev.id);
    } else {
        stopThreads(dev);
        net::closeSocket(dev.fd);
        dev.fd = -1;
    }
}

}  // namespace

Result queryAddressByte(uint8_t id) {
    Device& dev = device(id);
    ReplyPayload reply;
    const Result r = shortTransaction(dev, kAddressQuery, {0xFF, 0x02}, &reply);
    if (r != Result::Ok) return r;
    if (reply.size < 1) return Result::Failed;
    dev.addressByte = reply.bytes[0];
    return Result::Ok;
}

Result readIntrinsics(uint8_t id) {
    Device& dev = device(id);
    return withStandbyBracket(dev, [&] {
        cmd::calib::CameraParams params;
        const Result r = cmd::query(dev, cmd::Request(cmd::calib::kCameraParamsRead, dev.addressByte.load()),
                                    cmd::calib::cameraParamsReply, &params);
        if (r != Result::Ok) return r;
        setIntrinsics(dev, {params[0], params[1], params[2], params[3]});
        return Result::Ok;
    });
}

Result connectDevice(const char* ip, uint16_t port, uint8_t* handle) {
    uint8_t id = kNoDevice;
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        if (usedSlots() >= kMaxDevices) {
            debugMessage("The current device connection has reached the upper limit!\n");
            *handle = kNoDevice;
            return Result::Failed;
        }
        for (uint8_t i = 0; i < kMaxDevices; ++i) {
            if (slotValue(i) == kNoDevice && !g_reserved[i]) {
                id = i;
                break;
            }
        }
        if (id == kNoDevice) {
            debugMessage("Assign ID Failed!\n");
            *handle = kNoDevice;
            return Result::Failed;
        }
        g_reserved[id] = true;
    }
    auto release = [id] {
        std::lock_guard<std::mutex> lock(tableMutex());
        g_reserved[id] = false;
    };

    emitTempId(id);
    Device& dev = device(id);
    sockaddr_in peer{};
    // An address text that does not parse is refused here rather than connected as 255.255.255.255.
    const int fd = net::makeAddress(ip, port, peer) ? net::createTcpSocket() : -1;
    if (fd < 0) {
        debugMessage("Set Ethernet Config Failed!\n");
        release();
        *handle = kNoDevice;
        return Result::Failed;
    }
    dev.fd = fd;
    dev.peer = peer;
    dev.addressByte = 0;
    debugMessage("ip = %s,port = %d\n", ip, int(port));

    Result r = connectOnce(dev);
    if (r != Result::Ok) {
        sleepMs(kConnectRetryPauseMs);
        // A socket whose connect failed cannot be reused: take a fresh one for the second try.
        net::closeSocket(dev.fd);
        dev.fd = net::createTcpSocket();
        r = dev.fd >= 0 ? connectOnce(dev) : Result::ConnectFailed;
    }
    if (r != Result::Ok) {
        net::closeSocket(dev.fd);
        dev.fd = -1;
        release();
        *handle = kNoDevice;
        return Result::Failed;
    }

    if (startLink(dev) != Result::Ok) {
        abandonConnect(dev);
        release();
        *handle = kNoDevice;
        return Result::Failed;
    }

    Result known = queryAddressByte(id);
    if (known != Result::Ok) {
        // A camera that does not answer the query is nudged with its input-port configuration
        // before the second question.
        for (uint8_t inputPort = 1; inputPort <= 3; ++inputPort) {
            const auto packet = commandPacket(kInputPortConfig, {dev.addressByte.load(), 0x01, inputPort, 0x00, 0x00});
            sendOnly(dev, packet.data(), packet.size());
        }
        sleepMs(100);
        known = queryAddressByte(id);
    }
    if (known == Result::Ok) known = readIntrinsics(id);
    if (known != Result::Ok) {
        debugMessage("Connect Failed!\n");
        abandonConnect(dev);
        release();
        *handle = kNoDevice;
        return Result::Failed;
    }

    {
        std::lock_guard<std::mutex> lock(tableMutex());
        setSlot(id, id);
        g_reserved[id] = false;
    }
    emitTempId(id);
    *handle = id;
    return Result::Ok;
}

Result disconnectDevice(uint8_t id) {
    Device& dev = device(id);
    if (!dev.connected) return Result::Ok;
    // Joining a thread from itself would deadlock: a caller inside the output callback must
    // disconnect from another thread.
    if (onOwnThread(dev)) return Result::Failed;

    switchRunMode(dev, uint8_t(RunMode::Standby));  // also waits 200 ms and empties the replies
    dev.streamingState = uint8_t(StreamingState::CommandsOnly);

    stopThreads(dev);
    dev.setOutputCallback(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        setSlot(id, kNoDevice);
    }
    debugMessage("KOR3D device remove %d\n", int(id));

    if (::close(dev.fd) != 0 && errno != EINTR) return Result::Failed;
    dev.fd = -1;
    dev.connected = false;
    return Result::Ok;
}

void receiveThreadMain(Device& dev) {
    // One chunk buffer per link; receives of up to 400 KB keep the copies few at full frame rate.
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kReceiveChunk]);
    bool socketOpen = dev.fd >= 0;
    if (!socketOpen) debugMessage("DeviceFd is invalid!\n");
    while (!dev.stopReceive.load()) {
        pollfd fds[2] = {{dev.wakeFd, POLLIN, 0}, {dev.fd, POLLIN, 0}};
        // Once the peer has closed (or the socket failed) only the stop can wake us: a closed
        // socket is always readable and would spin. Loss of the camera is the heartbeat's to see.
        const int r = ::poll(fds, socketOpen ? 2 : 1, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) continue;  // stop requested; the loop condition sees it
        if (!socketOpen || fds[1].revents == 0) continue;
        // The stream ring never drops part of a frame: while it lacks room the bytes wait in the
        // socket and TCP holds the camera back until the stream thread has caught up.
        constexpr size_t kMinReceive = size_t(64) << 10;
        const size_t room = dev.streamRing->freeSpace();
        if (room < kMinReceive) {
            dev.streamRing->waitForSpace(kMinReceive, std::chrono::milliseconds(20));
            continue;
        }
        const ssize_t n = ::recv(dev.fd, chunk.get(), std::min(kReceiveChunk, room), 0);
        if (n > 0) {
            dev.bytesReceived.fetch_add(uint64_t(n), std::memory_order_relaxed);
            // Bytes that do not fit a full ring are dropped for that ring only.
            // Noted before the put (n never exceeds the room), so the stream thread always
            // finds the arrival of the bytes it takes.
            dev.arrivals.note(dev.streamRing->writePosition() + uint64_t(n), nowNs());
            dev.commandRing->put(chunk.get(), size_t(n));
            dev.streamRing->put(chunk.get(), size_t(n));
            dev.stats.noteRingFill(dev.streamRing->buffered());
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            socketOpen = false;
        }
    }
}

}  // namespace kor3d
