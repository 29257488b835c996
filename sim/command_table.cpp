/*
 * Keeps one process-wide registry of command handlers and power-on hooks, filled by registration
 * objects during static initialisation and read by the camera at dispatch. Each key packs a
 * command code and an optional sub-function into one integer, so the map keeps keys sorted and a
 * lookup can try the exact sub-function key before the code's own key. Duplicate or null
 * registrations are not stored but recorded as conflicts. Request's readers give handlers
 * bounds-checked little-endian access to a payload.
 */
#include "sim/command_table.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "link/packet.h"

namespace kor3d::sim {
namespace {

// Key: code << 9 | 0x100 | sub for a sub-function entry, code << 9 for the whole code.
using Key = uint32_t;
// Bit 8 marks a sub-function key, so 0xBF with sub-function 0x00 gives 0x17F00 and never equals
// the whole-code key 0x17E00.
constexpr Key wholeCode(uint8_t code) { return Key(code) << 9; }
constexpr Key withSub(uint8_t code, uint8_t s) { return (Key(code) << 9) | 0x100 | s; }

std::string keyName(Key k) {
    char buf[16];
    if (k & 0x100)
        std::snprintf(buf, sizeof buf, "0x%02X/0x%02X", unsigned(k >> 9), unsigned(k & 0xFF));
    else
        std::snprintf(buf, sizeof buf, "0x%02X", unsigned(k >> 9));
    return buf;
}

// Filled during static initialisation (one registration object per handler) and only read
// afterwards; the mutex covers registrations from libraries loaded later.
struct Table {
    std::mutex mutex;
    std::map<Key, Handler> handlers;  // guarded by mutex
    std::vector<Key> conflicts;       // guarded by mutex
    std::vector<PowerOnFn> powerOn;   // guarded by mutex
};

Table& table() {
    // A function-local static is built on first use, so registrations running from other files'
    // initialisers never find the table unconstructed.
    static Table instance;
    return instance;
}

void add(Key key, Handler handler) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // emplace leaves an existing entry alone, so the first registration of a key wins; later ones
    // and null handlers only land in conflicts.
    if (handler == nullptr || !t.handlers.emplace(key, handler).second) t.conflicts.push_back(key);
}

}  // namespace

bool Request::u8(size_t at, uint8_t& v) const {
    if (at >= size) return false;
    v = payload[at];
    return true;
}
bool Request::u16(size_t at, uint16_t& v) const {
    // Testing size first keeps size - 2 from wrapping; with size 5, at may be at most 3, which
    // reads bytes 3 and 4.
    if (size < 2 || at > size - 2) return false;
    v = readLe16(payload + at);
    return true;
}
bool Request::u32(size_t at, uint32_t& v) const {
    if (size < 4 || at > size - 4) return false;
    v = readLe32(payload + at);
    return true;
}
bool Request::i16(size_t at, int16_t& v) const {
    uint16_t u = 0;
    if (!u16(at, u)) return false;
    v = int16_t(u);
    return true;
}
bool Request::i32(size_t at, int32_t& v) const {
    uint32_t u = 0;
    if (!u32(at, u)) return false;
    v = int32_t(u);
    return true;
}
bool Request::bytes(size_t at, size_t n, std::vector<uint8_t>& v) const {
    // Written as n > size - at so that a huge n cannot overflow at + n.
    if (at > size || n > size - at) return false;
    v.assign(payload + at, payload + at + n);
    return true;
}

void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

CommandRegistration::CommandRegistration(uint8_t code, Handler handler) { add(wholeCode(code), handler); }
CommandRegistration::CommandRegistration(uint8_t code, uint8_t subFunction, Handler handler) {
    add(withSub(code, subFunction), handler);
}

PowerOnRegistration::PowerOnRegistration(PowerOnFn fn) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (fn != nullptr) t.powerOn.push_back(fn);
}

namespace command_table {

Handler find(uint8_t code, bool hasSub, uint8_t subFunction) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // A sub-function entry wins; without one the code's whole-code entry, if any, handles the
    // request.
    if (hasSub) {
        auto it = t.handlers.find(withSub(code, subFunction));
        if (it != t.handlers.end()) return it->second;
    }
    auto it = t.handlers.find(wholeCode(code));
    return it == t.handlers.end() ? nullptr : it->second;
}

std::vector<std::string> keys() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::vector<std::string> out;
    for (const auto& entry : t.handlers) out.push_back(keyName(entry.first));
    return out;
}

std::vector<std::string> conflicts() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::vector<std::string> out;
    for (Key k : t.conflicts) out.push_back(keyName(k));
    return out;
}

std::vector<PowerOnFn> powerOnHooks() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.powerOn;
}

}  // namespace command_table
}  // namespace kor3d::sim
