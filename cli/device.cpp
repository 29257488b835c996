/*
 * Parses camera addresses, turns library result codes into exceptions that carry the library's
 * last debug line, and wraps a connection that puts the camera in standby and releases it on
 * destruction. It also moves frames from the library's output callback into a bounded queue. The
 * debug callback is registered once per process, and each Connection clears the stored line before
 * connecting, so a CameraError from check() holds only text emitted since then. A FrameQueue is
 * attached after its Connection exists. Its callback copies statistics and, when asked, pixels and
 * points; the consumer pulls them with pop() and hands back its previous frame so the buffers can
 * be reused.
 */
#include "cli/device.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>

namespace kor3d::cli {

std::string parseEndpoint(const std::string& text, Endpoint& out) {
    Endpoint e;
    std::string host = text;
    if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        const std::string port = text.substr(colon + 1);
        char* end = nullptr;
        errno = 0;
        // end and errno let the next check reject "", "12x" and overflow; the range rejects 0 and
        // anything above 16 bits, such as "70000".
        const long v = std::strtol(port.c_str(), &end, 10);
        if (port.empty() || *end != '\0' || errno != 0 || v < 1 || v > 65535)
            return "camera \"" + text + "\": the port must be a number 1..65535";
        e.port = uint16_t(v);
    }
    in_addr addr{};
    // inet_pton with AF_INET accepts only dotted-decimal IPv4, so a name like "localhost" is
    // refused.
    if (host.empty() || inet_pton(AF_INET, host.c_str(), &addr) != 1)
        return "camera \"" + text + "\": expected HOST[:PORT] with a dotted IPv4 address";
    e.host = host;
    out = e;
    return std::string();
}

CameraError::CameraError(const std::string& what, uint8_t c, std::string line)
    : std::runtime_error(what), code(c), debugLine(std::move(line)) {}

// Short text for messages; any code not listed gives "unknown result".
const char* resultName(uint8_t code) {
    switch (code) {
    case KOR3D_OK: return "success";
    case KOR3D_FAILED: return "failed";
    case KOR3D_CONNECT_FAILED: return "connect failed";
    case KOR3D_THREAD_FAILED: return "thread not created";
    case KOR3D_SOCKET_ERROR: return "socket error";
    case KOR3D_TIMEOUT: return "no reply in time";
    case KOR3D_BAD_MARKERS: return "bad packet markers";
    case KOR3D_BAD_CHECKSUM: return "bad checksum";
    default: return "unknown result";
    }
}

namespace {

std::mutex debugMutex;
std::string debugLine;  // guarded by debugMutex

// Can run on a library thread, hence the mutex. Only the latest message is kept, with trailing
// CR/LF stripped so it prints on one line; a null message stores an empty line.
void onDebug(const char* message, void*) {
    std::lock_guard<std::mutex> lock(debugMutex);
    debugLine = message != nullptr ? message : "";
    while (!debugLine.empty() && (debugLine.back() == '\n' || debugLine.back() == '\r')) debugLine.pop_back();
}

}  // namespace

void installDebugCapture() {
    // A function-local static is initialised once even under concurrent calls, so the callback is
    // registered a single time however many connections are made.
    static const bool installed = [] {
        KOR3D_SetDebugCallBack(&onDebug, nullptr);
        return true;
    }();
    (void)installed;
}

std::string lastDebugLine() {
    std::lock_guard<std::mutex> lock(debugMutex);
    return debugLine;
}

void clearDebugLine() {
    std::lock_guard<std::mutex> lock(debugMutex);
    debugLine.clear();
}

// The debug line is read when the exception is thrown, so it may come from any library call since
// the last clearDebugLine().
void check(uint8_t code, const std::string& what) {
    if (code != KOR3D_OK) throw CameraError(what, code, lastDebugLine());
}

Connection::Connection(const Endpoint& endpoint) {
    installDebugCapture();
    // Without this, a failed connect could report a stale line from an earlier attempt.
    clearDebugLine();
    uint8_t handle = KOR3D_NO_DEVICE;
    check(KOR3D_ConnectByEthernet(endpoint.host.c_str(), endpoint.port, &handle),
          "connecting to " + endpoint.host + ":" + std::to_string(endpoint.port));
    // Set only after check() succeeds: if the constructor throws, no destructor runs and nothing
    // is disconnected.
    handle_ = handle;
}

// Failures are ignored and nothing is thrown. Standby is requested only when the mode query
// succeeds and the camera is not already in standby. The output callback is cleared before
// disconnecting, so the library no longer holds a queue pointer registered by attach().
Connection::~Connection() {
    if (handle_ == KOR3D_NO_DEVICE) return;
    uint8_t mode = KOR3D_RUN_STANDBY;
    if (KOR3D_GetRunMode(handle_, &mode) == KOR3D_OK && mode != KOR3D_RUN_STANDBY)
        KOR3D_SetRunMode(handle_, KOR3D_RUN_STANDBY);
    KOR3D_SetOutputCallBack(nullptr, handle_, nullptr);
    KOR3D_DisConnect(handle_);
}

// ---- FrameQueue ---------------------------------------------------------------------------------

FrameQueue::FrameQueue(size_t capacity, bool copyImages) : capacity_(capacity), copyImages_(copyImages) {}

// Hands this to the library as the callback's user data, so the queue must stay alive while the
// registration stands.
void FrameQueue::attach(uint8_t handle) { check(KOR3D_SetOutputCallBack(&FrameQueue::onOutput, handle, this), "registering the output callback"); }

void FrameQueue::onOutput(uint8_t deviceId, uint8_t event, void* user) {
    static_cast<FrameQueue*>(user)->take(deviceId, event);
}

// Runs on the library's stream thread. Only the counters and the queue are touched under the lock;
// the library reads happen unlocked.
void FrameQueue::take(uint8_t id, uint8_t event) {
    // notify_all wakes a waiting pop() at once instead of letting it sit out its whole timeout.
    if (event == EVENT_DEVICE_LOST) {
        std::lock_guard<std::mutex> lock(mutex_);
        lost_ = true;
        ready_.notify_all();
        return;
    }
    Frame frame;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++received_;
        // A full queue counts the frame as both received and dropped and copies nothing: with
        // capacity 4 and four unread frames, the fifth is lost.
        if (frames_.size() >= capacity_) {
            ++dropped_;
            return;
        }
        // Takes a pooled frame when one exists, so its vectors keep their earlier allocation.
        if (!spare_.empty()) {
            frame = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // Copy outside the lock: the consumer may be writing a file meanwhile.
    frame.event = event;
    frame.arrived = std::chrono::steady_clock::now();
    // Reset because a recycled frame still holds the values of its previous use.
    frame.stats = FrameStatistics{};
    // Distance statistics are read only for depth events and stay zero for the others.
    if (event == EVENT_SIMPLE_DEPTH || event == EVENT_FULL_DEPTH || event == EVENT_DEPTH_POINT_CLOUD) {
        KOR3D_GetAverageDistance_CB(id, &frame.stats.meanDistance);
        KOR3D_GetMaxDistance_CB(id, &frame.stats.maxDistance);
        KOR3D_GetMinDistance_CB(id, &frame.stats.minDistance);
        KOR3D_GetAllAverAmplitude_CB(id, &frame.stats.meanAmplitude);
    }
    KOR3D_GetValidAverAmplitude_CB(id, &frame.stats.validAmplitude);
    if (copyImages_) {
        if (event == EVENT_FULL_DEPTH || event == EVENT_DEPTH_POINT_CLOUD) {
            // Sized to kPixels before the library writes into it.
            frame.image.resize(kPixels);
            KOR3D_GetDistanceData_CB(id, frame.image.data());
        } else if (event == EVENT_AMPLITUDE) {
            frame.image.resize(kPixels);
            KOR3D_GetAmplitudeData_CB(id, frame.image.data());
        } else {
            frame.image.clear();
        }
        if (event == EVENT_DEPTH_POINT_CLOUD) {
            // Sized for the worst case, then shrunk to the count reported; a failed read leaves an
            // empty point list.
            frame.points.resize(kPixels);
            uint32_t count = 0;
            if (KOR3D_GetPointCloudData_CB(id, frame.points.data(), &count) != KOR3D_OK) count = 0;
            frame.points.resize(count);
        } else {
            frame.points.clear();
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back(std::move(frame));
    ready_.notify_one();
}

// Returns false on timeout, or once the device is lost and no frames remain; frames queued before
// the loss are still handed out.
bool FrameQueue::pop(Frame& out, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_.wait_for(lock, timeout, [this] { return !frames_.empty() || lost_; })) return false;
    if (frames_.empty()) return false;
    // The caller's previous frame goes back to the pool, so steady streaming allocates nothing.
    if (out.image.capacity() != 0 || out.points.capacity() != 0) spare_.push_back(std::move(out));
    out = std::move(frames_.front());
    frames_.pop_front();
    return true;
}

uint64_t FrameQueue::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

uint64_t FrameQueue::dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

bool FrameQueue::deviceLost() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_;
}

}  // namespace kor3d::cli
