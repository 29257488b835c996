// Hearing camera announcements (UDP port 12345).
#pragma once

#include <cstddef>
#include <cstdint>

#include "KOR3D_SDK.h"
#include "link/packet.h"

namespace kor3d {

constexpr uint16_t kAnnouncementPort = 12345;
constexpr int kListenMs = 2000;

// Dotted address text of an announcement datagram; false when the datagram is not one.
bool parseAnnouncement(const uint8_t* datagram, size_t n, char (&text)[sizeof(KOR3D_IPText)]);

// Listens for kListenMs (or until ten distinct cameras are heard) and fills list.
Result listenForAnnouncements(KOR3D_IPText* list, uint8_t* count, uint16_t port = kAnnouncementPort,
                              int listenMs = kListenMs);

}  // namespace kor3d
