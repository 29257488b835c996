// The few socket operations the link needs, on POSIX sockets.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

namespace kor3d::net {

// Parses dotted IPv4 text and a port into addr. False for text that is not an IPv4 address.
bool makeAddress(const char* ipText, uint16_t port, sockaddr_in& addr);

int createTcpSocket();  // -1 on failure
void closeSocket(int fd);

enum class ConnectOutcome { Connected, TimedOut, Failed };
// Non-blocking connect that waits up to timeoutMs for the socket to become writable. The socket
// is left non-blocking.
ConnectOutcome connectWithTimeout(int fd, const sockaddr_in& addr, int timeoutMs, bool* nonBlockingOk);

// Writes all n bytes (waiting for room while the socket buffer is full, up to timeoutMs).
bool sendAll(int fd, const uint8_t* data, size_t n, int timeoutMs = 1000);

}  // namespace kor3d::net
