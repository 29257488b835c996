/*
 * A loopback TCP client that sends raw bytes or framed commands to a simulated camera and reads
 * its output back. Received bytes accumulate in buf_ through fill, which polls until a deadline
 * and performs one recv per call. packet, packetWithCode and bytes all consume from that shared
 * buffer, so bytes left over by one call are seen by the next. packet resynchronises by discarding
 * bytes until the two-byte device header, then cuts one packet using the 32-bit length that
 * follows it. closedByPeer and stopReading work on the socket directly.
 */
#include "sim/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "link/packet.h"

namespace kor3d::test {

using Clock = std::chrono::steady_clock;

// If socket or connect fails, fd_ stays -1, so every later send returns false and fill never
// reads.
RawClient::RawClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) close();
}

RawClient::~RawClient() { close(); }

void RawClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool RawClient::send(const std::vector<uint8_t>& bytes) {
    size_t off = 0;
    while (fd_ >= 0 && off < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
        // The loop continues after partial writes.
        const ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        off += size_t(n);
    }
    return fd_ >= 0;
}

bool RawClient::sendCommand(uint8_t code, const std::vector<uint8_t>& payload) {
    return send(commandPacket(code, payload));
}

// Returns false on deadline, poll error, recv error or an orderly close (recv returning 0).
// Otherwise it appends one chunk of up to 64 KiB and returns true.
bool RawClient::fill(Clock::time_point deadline) {
    if (fd_ < 0) return false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        uint8_t chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf_.insert(buf_.end(), chunk, chunk + n);
        return true;
    }
}

std::optional<std::vector<uint8_t>> RawClient::packet(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    skipped_ = 0;
    for (;;) {
        size_t start = 0;
        while (start + 1 < buf_.size() && !(buf_[start] == kHead0 && buf_[start + 1] == kDeviceHead1)) ++start;
        if (start > 0) {
            buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(start));
            skipped_ += start;
        }
        if (buf_.size() >= 6) {
            // The header takes bytes 0 and 1 and the length takes bytes 2 to 5, so a length of 7
            // gives a 13-byte packet.
            const size_t total = size_t(readLe32(buf_.data() + 2)) + 6;
            if (buf_.size() >= total) {
                std::vector<uint8_t> p(buf_.begin(), buf_.begin() + std::ptrdiff_t(total));
                buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(total));
                return p;
            }
        }
        if (!fill(deadline)) return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> RawClient::packetWithCode(uint8_t code, std::chrono::milliseconds timeout,
                                                              size_t* skipped) {
    const auto deadline = Clock::now() + timeout;
    if (skipped) *skipped = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The timeout is clamped to at least 1 ms, so after the deadline a packet already in the
        // buffer can still be returned. A non-matching packet is consumed and counted in skipped.
        auto p = packet(std::max(left, std::chrono::milliseconds(1)));
        if (!p || (*p)[7] == code) return p;
        if (skipped) ++*skipped;
        if (Clock::now() >= deadline) return std::nullopt;
    }
}

// Takes exactly n bytes with no header search, so stray or truncated data can be read as is.
std::optional<std::vector<uint8_t>> RawClient::bytes(size_t n, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (buf_.size() < n)
        if (!fill(deadline)) return std::nullopt;
    std::vector<uint8_t> out(buf_.begin(), buf_.begin() + std::ptrdiff_t(n));
    buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(n));
    return out;
}

// Data that arrives while waiting is discarded. Returns true on EOF or a recv error, and false on
// timeout or when the socket was already closed locally.
bool RawClient::closedByPeer(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (fd_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        uint8_t chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EINTR)) return true;
    }
    return false;
}

void RawClient::stopReading() {
    // A 4096-byte receive buffer limits how much data can queue on this side once the test stops
    // reading.
    const int small = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
}

// Strips kDeviceHeadSize bytes from the front and the last four bytes. A packet shorter than
// kDeviceOverhead yields an empty body.
std::vector<uint8_t> bodyOf(const std::vector<uint8_t>& packet) {
    if (packet.size() < kDeviceOverhead) return {};
    return std::vector<uint8_t>(packet.begin() + kDeviceHeadSize, packet.end() - 4);
}

}  // namespace kor3d::test
