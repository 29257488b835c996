// Building blocks of the configuration commands: what a command is on the wire (code, the fixed
// bytes after the address byte, how its reply is awaited), request payloads, bounded readers of
// reply payloads, and the fixed-point conversions the camera uses.
//
// Pure code over byte buffers. The SDK encodes requests and decodes replies with it; the
// simulator decodes requests and encodes replies with the same field lists, so each layout is
// written once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "link/packet.h"

namespace kor3d::cmd {

// How the host waits for a command's reply.
enum class Exchange : uint8_t {
    Short,     // 256-byte reply buffer, 500 ms
    Long,      // 2048-byte reply buffer, the op's own time-out
    SendOnly,  // written to the socket, no reply awaited
};

constexpr uint16_t kShortTimeoutMs = 500;
constexpr size_t kShortReplyBuffer = 256;   // whole reply packet of a short exchange
constexpr size_t kLongReplyBuffer = 2048;   // whole reply packet of a long exchange
constexpr size_t kMaxReplyPayload = kLongReplyBuffer - kDeviceOverhead;
constexpr size_t kMaxHead = 4;

// One row of a command table: the command code, the bytes that follow the address byte
// (sub-function and fixed selectors), and the exchange that carries it.
struct Op {
    uint8_t code = 0;
    std::array<uint8_t, kMaxHead> head{};
    uint8_t headLen = 0;
    Exchange exchange = Exchange::Short;
    uint16_t timeoutMs = kShortTimeoutMs;

    // Offset of the first parameter byte in the request payload.
    constexpr size_t paramsAt() const { return 1 + headLen; }
    // True when a received request payload starts with this op's head (address byte skipped).
    bool matches(const uint8_t* payload, size_t n) const {
        return n >= paramsAt() && std::memcmp(payload + 1, head.data(), headLen) == 0;
    }
};

template <typename... B>
constexpr Op shortOp(uint8_t code, B... head) {
    static_assert(sizeof...(B) <= kMaxHead, "at most four fixed bytes follow the address byte");
    return Op{code, {uint8_t(head)...}, uint8_t(sizeof...(B)), Exchange::Short, kShortTimeoutMs};
}
template <typename... B>
constexpr Op longOp(uint8_t code, uint16_t timeoutMs, B... head) {
    static_assert(sizeof...(B) <= kMaxHead, "at most four fixed bytes follow the address byte");
    return Op{code, {uint8_t(head)...}, uint8_t(sizeof...(B)), Exchange::Long, timeoutMs};
}
template <typename... B>
constexpr Op sendOnlyOp(uint8_t code, B... head) {
    static_assert(sizeof...(B) <= kMaxHead, "at most four fixed bytes follow the address byte");
    return Op{code, {uint8_t(head)...}, uint8_t(sizeof...(B)), Exchange::SendOnly, 0};
}

// --- Little-endian scalars ----------------------------------------------------------------------

template <typename T>
inline void storeLe(uint8_t* p, T v) {
    static_assert(std::is_integral<T>::value, "wire fields are integers");
    using U = std::make_unsigned_t<T>;
    const U u = U(v);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = uint8_t(u >> (8 * i));
}
template <typename T>
inline T loadLe(const uint8_t* p) {
    static_assert(std::is_integral<T>::value, "wire fields are integers");
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u = U(u | (U(p[i]) << (8 * i)));
    return T(u);
}

// --- Request payloads ---------------------------------------------------------------------------

// The payload of one command: address byte, the op's head, then the parameters put in order.
// Fixed capacity (252 bytes, what the one-byte length of a command packet allows); putting more
// marks the request invalid instead of writing past it.
class Request {
public:
    Request(const Op& op, uint8_t addressByte);

    template <typename T>
    Request& put(T v) {
        if (!reserve(sizeof(T))) return *this;
        storeLe(bytes_.data() + size_, v);
        size_ += sizeof(T);
        return *this;
    }
    Request& putBytes(const uint8_t* p, size_t n);

    const Op& op() const { return op_; }
    uint8_t code() const { return op_.code; }
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return size_; }
    bool valid() const { return !overflow_; }
    std::vector<uint8_t> bytes() const { return {bytes_.begin(), bytes_.begin() + size_}; }

private:
    bool reserve(size_t n);

    Op op_;
    std::array<uint8_t, kMaxCommandPayload> bytes_{};
    size_t size_ = 0;
    bool overflow_ = false;
};

// --- Bounded reads ------------------------------------------------------------------------------

// A payload as received: a reply payload on the host, a request payload in the camera.
struct View {
    const uint8_t* data = nullptr;
    size_t size = 0;
    View() = default;
    View(const uint8_t* d, size_t n) : data(d), size(n) {}
    View(const std::vector<uint8_t>& v) : data(v.data()), size(v.size()) {}  // NOLINT: implicit on purpose
};

// A cursor that never reads past the end: a read that does not fit yields 0 and clears ok().
class Reader {
public:
    explicit Reader(View v, size_t at = 0) : v_(v), at_(at) {}

    template <typename T>
    T get() {
        if (!ok_ || at_ > v_.size || v_.size - at_ < sizeof(T)) {
            ok_ = false;
            return T(0);
        }
        const T value = loadLe<T>(v_.data + at_);
        at_ += sizeof(T);
        return value;
    }
    // Reads the field at an absolute offset; the cursor moves behind it.
    template <typename T>
    T getAt(size_t at) {
        at_ = at;
        return get<T>();
    }
    bool ok() const { return ok_; }
    size_t position() const { return at_; }

private:
    View v_;
    size_t at_;
    bool ok_ = true;
};

// An ordered list of little-endian fields. The same list encodes a payload on one side of the
// link and decodes it on the other.
template <typename... T>
struct Fields {
    static constexpr size_t kSize = (size_t(0) + ... + sizeof(T));
    using Values = std::tuple<T...>;

    static Request& put(Request& r, T... v) {
        (r.put(v), ...);
        return r;
    }
    static void append(std::vector<uint8_t>& out, T... v) {
        const size_t at = out.size();
        out.resize(at + kSize);
        uint8_t* p = out.data() + at;
        ((storeLe(p, v), p += sizeof(T)), ...);
    }
    // The fields starting at offset at; nothing when the payload is too short for them.
    static std::optional<Values> read(View v, size_t at = 0) {
        if (at > v.size || v.size - at < kSize) return std::nullopt;
        Reader r(v, at);
        Values values{r.template get<T>()...};  // braced list: evaluated left to right
        return values;
    }
};

// A command with parameters: [addr, head, fields].
template <typename F>
struct Command;
template <typename... T>
struct Command<Fields<T...>> {
    using Layout = Fields<T...>;
    using Values = std::tuple<T...>;

    Op op;

    Request encode(uint8_t addressByte, T... v) const {
        Request r(op, addressByte);
        Layout::put(r, v...);
        return r;
    }
    std::optional<Values> parse(View request) const { return Layout::read(request, op.paramsAt()); }
};

// A camera setting that is written as [addr, write head, fields] and read back with
// [addr, read head], the reply carrying the same fields from offset replyAt on.
template <typename F>
struct Setting;
template <typename... T>
struct Setting<Fields<T...>> {
    using Layout = Fields<T...>;
    using Values = std::tuple<T...>;

    Op write;
    Op read;
    uint8_t replyAt;

    // Host side.
    Request encodeWrite(uint8_t addressByte, T... v) const {
        Request r(write, addressByte);
        Layout::put(r, v...);
        return r;
    }
    Request encodeRead(uint8_t addressByte) const { return Request(read, addressByte); }
    std::optional<Values> decodeReply(View reply) const { return Layout::read(reply, replyAt); }
    // The first field alone, for settings of one value.
    auto decodeValue(View reply) const -> std::optional<std::tuple_element_t<0, Values>> {
        const auto v = decodeReply(reply);
        if (!v) return std::nullopt;
        return std::get<0>(*v);
    }

    // Camera side.
    std::optional<Values> parseWrite(View request) const { return Layout::read(request, write.paramsAt()); }
    std::vector<uint8_t> replyBody(T... v) const {
        std::vector<uint8_t> body(replyAt, 0);
        Layout::append(body, v...);
        return body;
    }
};

// --- Fixed-point and integer conversions --------------------------------------------------------

// v * scale truncated toward zero into a signed 32-bit value. Nothing for NaN, infinities and
// values outside the 32-bit range (a C cast of those is undefined and would send garbage).
std::optional<int32_t> toFixed32(double v, double scale);
// v truncated toward zero; nothing when it does not fit a signed 64-bit integer. Fields narrower
// than that keep the low bytes, as the camera's firmware expects.
std::optional<int64_t> toInteger(double v);

}  // namespace kor3d::cmd
