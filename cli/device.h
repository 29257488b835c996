// The camera as kor3d uses it: address parsing, an RAII connection over the public C interface,
// failures as exceptions that carry the result code and the library's last debug line, and a
// hand-over of copied frames from the library's stream thread to the program's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "KOR3D_SDK.h"
#include "cli/formats.h"

namespace kor3d::cli {

constexpr uint16_t kDefaultPort = 12345;

struct Endpoint {
    std::string host;
    uint16_t port = kDefaultPort;
};
// "HOST" or "HOST:PORT" with a dotted IPv4 host; empty on success, else the message.
std::string parseEndpoint(const std::string& text, Endpoint& out);

// Bad usage (exit status 2).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The camera refused or did not answer (exit status 1).
struct CameraError : std::runtime_error {
    CameraError(const std::string& what, uint8_t code, std::string debugLine);
    uint8_t code;
    std::string debugLine;
};

const char* resultName(uint8_t code);

// Registers the library's debug callback once; keeps the last line.
void installDebugCapture();
std::string lastDebugLine();
void clearDebugLine();

// Throws CameraError when code is not KOR3D_OK.
void check(uint8_t code, const std::string& what);

class Connection {
public:
    explicit Connection(const Endpoint& endpoint);  // throws CameraError
    ~Connection();                                  // standby, then disconnect
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    uint8_t handle() const { return handle_; }

private:
    uint8_t handle_ = KOR3D_NO_DEVICE;
};

// One frame copied out of the output callback.
struct Frame {
    uint8_t event = 0;
    std::chrono::steady_clock::time_point arrived;
    FrameStatistics stats;
    std::vector<uint16_t> image;       // distance (events 3, 5) or amplitude (4)
    std::vector<KOR3D_Point3D> points; // event 5
};

// Frames handed from the library's stream thread to one consumer. The callback only copies and
// queues; a full queue drops the frame and counts it.
class FrameQueue {
public:
    explicit FrameQueue(size_t capacity, bool copyImages);
    // Registers the output callback on handle (after connecting).
    void attach(uint8_t handle);
    // Waits up to timeout for a frame; false on time-out.
    bool pop(Frame& out, std::chrono::milliseconds timeout);
    uint64_t received() const;
    uint64_t dropped() const;
    bool deviceLost() const;

private:
    static void onOutput(uint8_t deviceId, uint8_t event, void* user);
    void take(uint8_t deviceId, uint8_t event);

    const size_t capacity_;
    const bool copyImages_;
    mutable std::mutex mutex_;        // guards everything below
    std::condition_variable ready_;
    std::deque<Frame> frames_;
    std::vector<Frame> spare_;        // frames whose buffers are reused
    uint64_t received_ = 0, dropped_ = 0;
    bool lost_ = false;
};

}  // namespace kor3d::cli
