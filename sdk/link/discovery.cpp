/*
 * Listens on a UDP port for camera announcements and collects the address of each distinct camera
 * it hears. The socket is bound to every local address and given a short receive time-out, so the
 * loop wakes regularly to check its deadline. Listening ends when the deadline passes or
 * KOR3D_SCAN_MAX_DEVICES cameras are listed, and the count is written only on that path.
 */
#include "link/discovery.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace kor3d {

bool parseAnnouncement(const uint8_t* d, size_t n, char (&text)[sizeof(KOR3D_IPText)]) {
    // The address sits at bytes 16..19: a shorter datagram is not an announcement.
    if (n < 20 || d[0] != kHead0 || d[1] != kDeviceHead1 || d[7] != packet_code::Announcement) return false;
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", d[16], d[17], d[18], d[19]);
    return true;
}

Result listenForAnnouncements(KOR3D_IPText* list, uint8_t* count, uint16_t port, int listenMs) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("socket");
        return Result::Failed;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::perror("connect");
        ::close(fd);
        return Result::Failed;
    }
    // Without this 100 ms time-out, recv could block past the deadline when no camera speaks.
    timeval tv{0, 100 * 1000};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
        ::close(fd);
        return Result::Failed;
    }

    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(listenMs);
    uint8_t found = 0;
    uint8_t datagram[256];
    while (clock::now() < end && found < KOR3D_SCAN_MAX_DEVICES) {
        const ssize_t n = ::recv(fd, datagram, sizeof datagram, 0);
        // Time-outs and errors both arrive here and only lead to another try until the deadline.
        if (n <= 0) continue;
        char text[sizeof(KOR3D_IPText)];
        if (!parseAnnouncement(datagram, size_t(n), text)) continue;
        bool known = false;
        // A camera announcing several times is listed once; the search is linear over at most the
        // found entries.
        for (uint8_t i = 0; i < found && !known; ++i) known = std::strcmp(list[i], text) == 0;
        if (known) continue;
        std::memcpy(list[found], text, sizeof text);
        ++found;
    }
    ::close(fd);
    *count = found;
    return Result::Ok;
}

}  // namespace kor3d
