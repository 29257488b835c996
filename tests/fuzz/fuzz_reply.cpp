// Fuzzes the command exchange's check of a reply packet. Input: the command code the reply must
// answer, a byte choosing the reply buffer (short or long transaction), then the reply bytes as
// the exchange leaves them in its zeroed buffer. The same reply bytes are also checked as a
// device packet of their own length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/exchange.h"
#include "link/packet.h"

using namespace kor3d;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t command = data[0];
    const size_t cap = (data[1] & 1) != 0 ? kLongReplyCapacity : kShortReplyCapacity;
    const uint8_t* bytes = data + 2;
    const size_t n = std::min(size - 2, cap);

    uint8_t reply[kLongReplyCapacity] = {};
    std::memcpy(reply, bytes, n);
    ReplyPayload out;
    if (checkReply(reply, cap, command, &out) == Result::Ok) {
        // An accepted reply is a sound packet of the command's code whose payload was copied whole.
        const uint32_t L = readLe32(reply + 2);
        if (out.size != L - 6 || reply[7] != command || std::memcmp(out.bytes, reply + 8, out.size) != 0) __builtin_trap();
        if (checkDevicePacket(reply, L + 6) != Result::Ok) __builtin_trap();
    }
    checkDevicePacket(bytes, size - 2);
    return 0;
}
