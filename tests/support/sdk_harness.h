// Test support: a simulated camera on 127.0.0.1 and a capture of the SDK's debug lines.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KOR3D_SDK.h"
#include "sim/camera.h"

namespace kor3d::test {

// Collects debug lines for the lifetime of the object.
class DebugCapture {
public:
    DebugCapture() { KOR3D_SetDebugCallBack(&DebugCapture::onLine, this); }
    ~DebugCapture() { KOR3D_SetDebugCallBack(nullptr, nullptr); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    size_t count(const std::string& line) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return size_t(std::count(lines_.begin(), lines_.end(), line));
    }
    bool contains(const std::string& line) const { return count(line) > 0; }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    static void onLine(const char* line, void* user) {
        auto* self = static_cast<DebugCapture*>(user);
        if (std::getenv("KOR3D_TEST_DEBUG") != nullptr) std::fprintf(stderr, "[sdk] %s", line);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.emplace_back(line);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;  // guarded by mutex_
};

// A simulated camera listening on a free loopback port, not announcing itself.
inline std::unique_ptr<sim::Camera> startCamera(sim::Options options = {}) {
    options.host = "127.0.0.1";
    options.port = 0;
    options.announce = false;
    if (std::getenv("KOR3D_TEST_DEBUG") != nullptr) options.verbose = true;
    auto camera = std::make_unique<sim::Camera>(options);
    std::string error;
    if (!camera->start(&error)) return nullptr;
    return camera;
}

// Connects the SDK to camera; returns the handle or KOR3D_NO_DEVICE.
inline uint8_t connectTo(const sim::Camera& camera) {
    uint8_t handle = KOR3D_NO_DEVICE;
    KOR3D_ConnectByEthernet("127.0.0.1", camera.port(), &handle);
    return handle;
}

// Commands of one code in the camera's log.
inline std::vector<sim::ReceivedCommand> commandsWithCode(const sim::Camera& camera, uint8_t code) {
    std::vector<sim::ReceivedCommand> out;
    for (auto& c : camera.commands())
        if (c.code == code) out.push_back(c);
    return out;
}

// Returns a TCP port on 127.0.0.1 where nothing listens (bound once, then closed).
uint16_t closedLoopbackPort();

}  // namespace kor3d::test
