// The simulated 3D910 camera: a TCP server that speaks the camera's wire protocol, keeps the
// camera's settings, streams frames of a synthetic scene and can be told to misbehave.
//
// Used in-process by tests and benchmarks, and by the kor3d-sim program.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/state.h"

namespace kor3d::sim {

struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 12345;          // 0 picks a free port (see Camera::port())
    double fps = 30.0;              // continuous mode frame rate; 0 = as fast as the socket takes
    bool announce = true;           // UDP announcement to 127.0.0.1:announcePort at start
    int announceMs = 0;             // > 0: announce again every announceMs
    uint16_t announcePort = 12345;
    std::string announceIp;         // address put in the announcement; empty = host
    uint8_t addressByte = 0x01;     // the camera's bus address (answer to 0xBA)
    std::string statePath;          // where profiles persist; empty = in memory
    bool verbose = false;           // log every command to stderr
    int sceneStep = -1;             // >= 0: the scene stands still at this motion step
    // While the camera's watchdog is switched on (0xBF sub-function 2; off at power-on), a
    // client that sends nothing for this long is dropped.
    int watchdogMs = 10000;
};

// Misbehaviour for tests. Every knob can be changed at any time from any thread.
struct Faults {
    std::atomic<bool> ignoreHeartbeats{false};  // no 0xBF reply to heartbeats
    std::atomic<int> replyDelayMs{0};           // delay every command reply
    std::atomic<int> dropReplies{0};            // drop the next N command replies (-1: all)
    std::atomic<int> corruptCrc{0};             // corrupt the CRC of the next N packets sent
    std::atomic<int> strayBytes{0};             // put this many 0x00 bytes before every packet
    std::atomic<int> segmentBytes{0};           // > 0: write packets in segments of this size
    std::atomic<bool> silent{false};            // read commands but send nothing at all
    // Frame faults (replies are left alone).
    std::atomic<int> dropBytes{0};              // > 0: the next frame goes out this many bytes short
    std::atomic<int> corruptEvery{0};           // > 0: every k-th frame (by frame counter) has a wrong CRC
    std::atomic<int> stallMs{0};                // > 0: nothing is sent for this long before the next frame
    std::atomic<int> closeAfterFrames{0};       // > 0: the connection is shut after this many more frames
};

// One command the camera received, as decoded from its packet.
struct ReceivedCommand {
    uint8_t code = 0;
    std::vector<uint8_t> payload;               // address byte, sub-function, parameters
    std::chrono::steady_clock::time_point at;
};

class Camera {
public:
    explicit Camera(Options options = {});
    ~Camera();                                  // stops and joins everything
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    bool start(std::string* error = nullptr);   // binds, listens, starts its threads
    void stop();
    uint16_t port() const;                      // the bound TCP port

    Faults& faults();

    // Commands received so far, oldest first (heartbeats included).
    std::vector<ReceivedCommand> commands() const;
    void clearCommands();
    // Waits until at least n commands have been received (true) or the time-out passes.
    bool waitForCommands(size_t n, std::chrono::milliseconds timeout) const;

    // Writes raw bytes to the connected client (e.g. an unsolicited packet).
    bool sendRaw(const std::vector<uint8_t>& bytes);
    bool sendRaw(const uint8_t* data, size_t n);
    // Sends these bytes right before the reply to the next command.
    void injectBeforeNextReply(std::vector<uint8_t> bytes);
    // Closes the client connection (the camera "goes away"); a new client may connect.
    void closeClient();
    bool clientConnected() const;

    uint8_t runMode() const;
    uint64_t framesSent() const;
    // Waits until at least n frames have been sent (true) or the time-out passes.
    bool waitForFrames(uint64_t n, std::chrono::milliseconds timeout) const;

    // A copy of the camera's state, and a change of it under the state lock (as a command
    // handler would make it; streaming follows at the next frame).
    CameraState state() const;
    void updateState(const std::function<void(CameraState&)>& change);
    // Lines the camera logged (refused requests, unknown commands, handler reports), oldest
    // first; the last 1,000 are kept.
    std::vector<std::string> log() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kor3d::sim
