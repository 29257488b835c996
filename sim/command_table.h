// The simulated camera's command handlers: one table keyed by command code (and, where a code
// carries several operations, by sub-function), filled by the files of sim/commands/.
//
// Adding a family: create sim/commands/<family>.cpp with handler functions and register them at
// namespace scope; nothing else needs to change (the sim library is linked as objects, so every
// registration runs):
//
//     namespace kor3d::sim {
//     namespace {
//     Reply integrationTime(HandlerContext& ctx, const Request& req) {
//         if (req.sub() == sub::Write) { ...; return ack(); }
//         ...
//     }
//     const CommandRegistration reg[] = {
//         {0xA4, integrationTime},                 // every sub-function of 0xA4
//         {0xBF, 0x02, watchdogWrite},             // only sub-function 0x02 of 0xBF
//     };
//     }  // namespace
//     }  // namespace kor3d::sim
//
// A handler runs on the camera's session thread with the camera's state lock held for the whole
// call, so it reads and writes ctx.state freely and must not block or touch the socket. The
// camera checks the address byte before dispatching, logs the command, applies the fault knobs
// and wraps the returned body into a device packet whose code is the command code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/state.h"

namespace kor3d::sim {

struct Options;  // camera.h

// Sub-function values shared by most commands (payload byte 1).
namespace sub {
constexpr uint8_t Write = 0x01;
constexpr uint8_t Read = 0x02;
}  // namespace sub

// The payload of one command packet: address byte, sub-function, parameters.
struct Request {
    uint8_t code = 0;
    const uint8_t* payload = nullptr;
    size_t size = 0;

    uint8_t address() const { return size > 0 ? payload[0] : 0; }
    bool hasSub() const { return size > 1; }
    uint8_t sub() const { return size > 1 ? payload[1] : 0; }

    // Bounds-checked little-endian reads at a payload offset (0 = address byte). Each returns
    // false and leaves v alone when the payload is too short, so a handler can refuse a
    // truncated request instead of reading past it.
    bool u8(size_t at, uint8_t& v) const;
    bool u16(size_t at, uint16_t& v) const;
    bool u32(size_t at, uint32_t& v) const;
    bool i16(size_t at, int16_t& v) const;
    bool i32(size_t at, int32_t& v) const;
    // Copies n bytes from offset at.
    bool bytes(size_t at, size_t n, std::vector<uint8_t>& v) const;
};

// The reply body, or no reply at all (std::nullopt).
using Reply = std::optional<std::vector<uint8_t>>;
// The camera stays silent: unknown operation, malformed or refused request.
inline Reply noReply() { return std::nullopt; }
// The body with which the camera acknowledges a write.
inline Reply ack() { return std::vector<uint8_t>{0x01}; }

// Helpers to build little-endian reply bodies.
void putU16(std::vector<uint8_t>& out, uint16_t v);
void putU32(std::vector<uint8_t>& out, uint32_t v);
inline void putI32(std::vector<uint8_t>& out, int32_t v) { putU32(out, uint32_t(v)); }

// What a handler works with besides the request.
struct HandlerContext {
    CameraState& state;           // the camera's state; its lock is held during the call
    const Options& options;       // how the camera was started (e.g. statePath for profiles)
    // Writes one line to the camera's log (stderr in verbose mode, and the log kept for tests).
    std::function<void(const std::string&)> log;
    // Set by a handler to end the client connection after its reply has been sent.
    bool closeAfterReply = false;
};

using Handler = Reply (*)(HandlerContext& ctx, const Request& req);

// Registers handler for every sub-function of code, or for one sub-function only. Lookup
// prefers the (code, sub-function) entry and falls back to the code's entry.
struct CommandRegistration {
    CommandRegistration(uint8_t code, Handler handler);
    CommandRegistration(uint8_t code, uint8_t subFunction, Handler handler);
};

// Runs fn on the state of every camera when it is created, after the defaults and Options are
// applied: the place to load what a camera keeps across power cycles (e.g. saved profiles).
using PowerOnFn = void (*)(HandlerContext& ctx);
struct PowerOnRegistration {
    explicit PowerOnRegistration(PowerOnFn fn);
};

namespace command_table {
// The handler for a request, or nullptr when the camera does not know the command.
Handler find(uint8_t code, bool hasSub, uint8_t subFunction);
// Every registered key as "0xCC" or "0xCC/0xSS", sorted.
std::vector<std::string> keys();
// Keys registered more than once (the later registration is ignored); empty when sound.
std::vector<std::string> conflicts();
// The power-on functions, in registration order.
std::vector<PowerOnFn> powerOnHooks();
}  // namespace command_table

}  // namespace kor3d::sim
