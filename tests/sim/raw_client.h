// A bare TCP client on loopback that speaks the camera's packets byte by byte, so the simulator
// is tested without the SDK's link.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kor3d::test {

using namespace std::chrono_literals;

class RawClient {
public:
    explicit RawClient(uint16_t port);  // connects to 127.0.0.1:port
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::vector<uint8_t>& bytes);
    bool sendCommand(uint8_t code, const std::vector<uint8_t>& payload);

    // The next device packet, whole (found by its length field), or nothing when none arrives
    // in time or the connection ends. Bytes before a packet head are skipped and counted.
    std::optional<std::vector<uint8_t>> packet(std::chrono::milliseconds timeout = 5s);
    // The next packet with this code; the packets before it are counted in skipped.
    std::optional<std::vector<uint8_t>> packetWithCode(uint8_t code, std::chrono::milliseconds timeout = 5s,
                                                       size_t* skipped = nullptr);
    // Exactly n bytes as they arrive, or nothing.
    std::optional<std::vector<uint8_t>> bytes(size_t n, std::chrono::milliseconds timeout = 5s);
    // True when the camera ends the connection within the time-out (what arrives is discarded).
    bool closedByPeer(std::chrono::milliseconds timeout = 5s);
    void close();

    size_t skippedBytes() const { return skipped_; }  // before the last packet
    // Stops reading: the socket's receive buffer shrinks so that a sender soon blocks.
    void stopReading();

private:
    // Reads more into buf_ until the deadline; false on time-out or end of connection.
    bool fill(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    std::vector<uint8_t> buf_;
    size_t skipped_ = 0;
};

// Body of a device packet (offset 8 up to the CRC).
std::vector<uint8_t> bodyOf(const std::vector<uint8_t>& packet);

}  // namespace kor3d::test
