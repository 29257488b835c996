// The thin edge every exported command shares: argument checks with their fixed messages, the
// standby bracket, and running one request through the exchange its op names.
#pragma once

#include <cstdint>
#include <utility>

#include "commands/wire_codec.h"
#include "link/arg_check.h"
#include "link/debug_log.h"
#include "link/device.h"
#include "link/exchange.h"

namespace kor3d::cmd {

inline uint8_t addressOf(const Device& dev) { return dev.addressByte.load(); }

// Sends the request by the exchange of its op; a reply payload (if any) lands in reply.
Result transact(Device& dev, const Request& request, ReplyPayload* reply = nullptr);

// Sends the request and turns its reply into *out by rule (a function View -> optional value).
// *out is written only on success; a reply too short for the rule is refused with 2.
template <typename Rule, typename Out>
Result query(Device& dev, const Request& request, Rule&& rule, Out* out) {
    ReplyPayload reply;
    const Result r = transact(dev, request, &reply);
    if (r != Result::Ok) return r;
    const auto value = rule(View(reply.bytes, reply.size));
    if (!value) return Result::Failed;
    *out = *value;
    return Result::Ok;
}

// Runs body(Device&) -> Result inside the standby bracket of device id and returns its code.
template <typename Body>
uint8_t bracketed(uint8_t id, Body&& body) {
    Device& dev = device(id);
    return code(withStandbyBracket(dev, [&] { return body(dev); }));
}

// Sends one command with its parameters, inside the bracket.
template <typename F, typename... A>
uint8_t sendCommand(uint8_t id, const Command<F>& command, A... args) {
    return bracketed(id, [&](Device& dev) { return transact(dev, command.encode(addressOf(dev), args...)); });
}

// Writes the value of a single-field setting, inside the bracket.
template <typename T>
uint8_t writeSetting(uint8_t id, const Setting<Fields<T>>& setting, T value) {
    return bracketed(id, [&](Device& dev) { return transact(dev, setting.encodeWrite(addressOf(dev), value)); });
}

// Reads the value of a single-field setting (the raw field, no conversion).
template <typename T>
Result readValue(Device& dev, const Setting<Fields<T>>& setting, T* out) {
    return query(dev, setting.encodeRead(addressOf(dev)), [&](View d) { return setting.decodeValue(d); }, out);
}
// Reads every field of a setting.
template <typename F>
Result readFields(Device& dev, const Setting<F>& setting, typename Setting<F>::Values* out) {
    return query(dev, setting.encodeRead(addressOf(dev)), [&](View d) { return setting.decodeReply(d); }, out);
}
template <typename T>
uint8_t readSetting(uint8_t id, const Setting<Fields<T>>& setting, T* out) {
    return bracketed(id, [&](Device& dev) { return readValue(dev, setting, out); });
}

// The first failure of a sequence whose steps all run (the camera sees every request) but whose
// caller must not be told "success" when an early step failed.
inline Result firstFailure(Result a, Result b) { return a != Result::Ok ? a : b; }

}  // namespace kor3d::cmd
