/*
 * Minimal POSIX socket helpers for the camera link: parse an IPv4 address, make a TCP socket,
 * close it, connect within a deadline and send a whole buffer. connectWithTimeout leaves the
 * socket non-blocking, so sendAll treats EAGAIN as a full buffer and waits on poll.
 */
#include "link/socket_io.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kor3d::net {

bool makeAddress(const char* ipText, uint16_t port, sockaddr_in& addr) {
    addr = sockaddr_in{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // inet_pton returns 1 only for valid dotted IPv4 text, so null or malformed text gives false,
    // though family and port are already set.
    return ipText != nullptr && inet_pton(AF_INET, ipText, &addr.sin_addr) == 1;
}

int createTcpSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    // Commands are a few bytes each and wait for their answer: don't let Nagle hold them back.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Room for several full-depth frames while the receive thread is busy.
    const int rcvbuf = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    return fd;
}

void closeSocket(int fd) {
    if (fd >= 0) ::close(fd);
}

ConnectOutcome connectWithTimeout(int fd, const sockaddr_in& addr, int timeoutMs, bool* nonBlockingOk) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    const bool nb = flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    if (nonBlockingOk) *nonBlockingOk = nb;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return ConnectOutcome::Connected;
    // EINPROGRESS is the usual non-blocking result, and after EINTR the connect also continues in
    // the background, so both go on to poll.
    if (errno != EINPROGRESS && errno != EINTR) return ConnectOutcome::Failed;
    pollfd p{fd, POLLOUT, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return ConnectOutcome::TimedOut;
    if (r < 0) return ConnectOutcome::Failed;
    int err = 0;
    socklen_t len = sizeof err;
    // A writable socket alone does not prove success; SO_ERROR holds the connect's own result.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return ConnectOutcome::Failed;
    return ConnectOutcome::Connected;
}

bool sendAll(int fd, const uint8_t* data, size_t n, int timeoutMs) {
    if (fd < 0) return false;
    size_t sent = 0;
    while (sent < n) {
        const ssize_t w = ::send(fd, data + sent, n - sent, MSG_NOSIGNAL);
        if (w > 0) {
            sent += size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            // A timeout or poll error returns false even when part of the data has already been
            // sent.
            if (::poll(&p, 1, timeoutMs) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace kor3d::net
