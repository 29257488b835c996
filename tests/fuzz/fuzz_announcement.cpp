// Fuzzes the device search's parse of UDP datagrams. Input: a run of datagrams, each a length
// byte followed by that many bytes (the last one takes what is left); each is appended to the
// search's 1024-byte ring, which is then parsed until it has nothing more to decide. The whole
// input is also checked as one datagram of its own.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "AnnouncementRing.h"

using namespace kor910::search;

namespace {

void checkFound(const Announcement& a) {
    // Only our model is reported, with a dotted address.
    if (a.model != kModelName || a.ip.empty() || a.ip.size() > 15) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Announcement whole;
    if (parseAnnouncement(data, size, whole) == PassResult::Found) checkFound(whole);

    AnnouncementRing ring;
    size_t at = 0;
    while (at < size) {
        size_t n = data[at++];
        if (n > size - at) n = size - at;
        ring.append(data + at, n);
        at += n;
        // Every pass that is not Idle consumes bytes, so this ends within count() passes.
        for (size_t guard = 0; guard <= kRingSize + 1; ++guard) {
            const size_t before = ring.count();
            const PassResult r = ring.pass();
            if (ring.count() > kRingSize) __builtin_trap();
            if (r == PassResult::Idle) break;
            if (ring.count() >= before) __builtin_trap();
            if (r == PassResult::Found) checkFound(ring.announcement());
            if (guard == kRingSize + 1) __builtin_trap();
        }
    }
    return 0;
}
