// Hearing camera announcements on UDP port 12345 (loopback only).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "link/discovery.h"
#include "link/packet.h"
#include "support/sdk_harness.h"

using namespace kor3d;
using namespace std::chrono_literals;

namespace {

// Builds a 20-byte announcement for the address a.b.c.d. Body indices are written as packet
// offsets minus 8, so the four address bytes land at packet offsets 16 to 19. A 19-byte cut of
// this packet is refused below, so these are bytes the parser needs.
std::vector<uint8_t> announcement(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    std::vector<uint8_t> body(20 - 8, 0);
    body[16 - 8] = a;
    body[17 - 8] = b;
    body[18 - 8] = c;
    body[19 - 8] = d;
    return devicePacket(packet_code::Announcement, body);
}

// Sends datagrams to 127.0.0.1:12345 until stopped.
class Announcer {
public:
    // The thread starts in the constructor body, after datagrams_ has been filled from the
    // argument, so run() reads a complete list.
    explicit Announcer(std::vector<std::vector<uint8_t>> datagrams) : datagrams_(std::move(datagrams)) {
        thread_ = std::thread([this] { run(); });
    }
    // stop_ is checked once per round, so join waits for at most one round of sends and one 20 ms
    // sleep.
    ~Announcer() {
        stop_ = true;
        thread_.join();
    }

private:
    // Each round sends every datagram in turn to the loopback address on the announcement port,
    // then sleeps, until stop_ is set.
    void run() {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kAnnouncementPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        while (!stop_) {
            for (const auto& d : datagrams_)
                ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            std::this_thread::sleep_for(20ms);  // a camera announces periodically
        }
        ::close(fd);
    }
    std::vector<std::vector<uint8_t>> datagrams_;
    // Atomic because the destructor writes it on the test's thread while run() reads it on its
    // own.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

// An announcement is accepted only at full length, with the announcement code at byte 7 and the
// expected byte at offset 1. Changing any one of these gets it refused.
TEST(Announcement, ParsedOnlyWhenItIsOne) {
    char text[sizeof(KOR3D_IPText)];
    const auto good = announcement(192, 168, 30, 202);
    ASSERT_TRUE(parseAnnouncement(good.data(), good.size(), text));
    EXPECT_STREQ(text, "192.168.30.202");
    EXPECT_FALSE(parseAnnouncement(good.data(), 19, text)) << "too short to hold an address";
    auto wrongCode = good;
    wrongCode[7] = 0xBA;
    EXPECT_FALSE(parseAnnouncement(wrongCode.data(), wrongCode.size(), text));
    auto wrongHead = good;
    wrongHead[1] = 0x0A;
    EXPECT_FALSE(parseAnnouncement(wrongHead.data(), wrongHead.size(), text));
}

TEST(ScanDeviceIP, HearsTheSimulatorOnce) {
    KOR3D_IPText list[KOR3D_SCAN_MAX_DEVICES] = {};
    // Starts at 0xFF, so the test sees that the scan wrote the count.
    uint8_t count = 0xFF;
    uint8_t result = 0;
    // The scan blocks while it listens, so it runs on its own thread and the simulator starts
    // after it.
    std::thread listener([&] { result = KOR3D_ScanDeviceIP(list, &count); });
    std::this_thread::sleep_for(100ms);  // let the listener bind before the first announcement
    sim::Options options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.announce = true;
    options.announceMs = 100;
    sim::Camera camera(options);
    ASSERT_TRUE(camera.start());
    listener.join();
    EXPECT_EQ(result, KOR3D_OK);
    // The simulator announces every 100 ms, many times during one scan, yet its address is listed
    // once.
    EXPECT_EQ(count, 1) << "twenty announcements, one camera";
    EXPECT_STREQ(list[0], "127.0.0.1");
}

// Twelve distinct addresses and one datagram that is no announcement are sent over and over. The
// scan keeps ten addresses and ignores the rest.
TEST(ScanDeviceIP, StopsAtTenCameras) {
    std::vector<std::vector<uint8_t>> datagrams;
    for (uint8_t i = 1; i <= 12; ++i) datagrams.push_back(announcement(127, 0, 0, i));
    datagrams.push_back({0xF5, 0x5F, 0, 0});  // not an announcement
    Announcer announcer(datagrams);

    KOR3D_IPText list[KOR3D_SCAN_MAX_DEVICES] = {};
    uint8_t count = 0;
    ASSERT_EQ(KOR3D_ScanDeviceIP(list, &count), KOR3D_OK);
    EXPECT_EQ(count, 10);
    // The set holds every list entry, so ten distinct values means no address was listed twice.
    std::set<std::string> distinct(std::begin(list), std::end(list));
    EXPECT_EQ(distinct.size(), 10u);
}

// Each output pointer is checked on its own, and either null one is refused.
TEST(ScanDeviceIP, RefusesNullArguments) {
    uint8_t count = 0;
    KOR3D_IPText list[KOR3D_SCAN_MAX_DEVICES];
    EXPECT_EQ(KOR3D_ScanDeviceIP(nullptr, &count), KOR3D_FAILED);
    EXPECT_EQ(KOR3D_ScanDeviceIP(list, nullptr), KOR3D_FAILED);
}
