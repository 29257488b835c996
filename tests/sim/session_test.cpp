// Connections, the UDP announcement and the kor3d-sim program.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>

#include "sim/sim_fixture.h"

// posix_spawn takes the environment explicitly, so the spawned program gets the test's own
// environment through this declaration.
extern char** environ;

namespace kor3d::test {
namespace {

using Sessions = SimFixture;

// The fixture's client is connected first. The second client's address query (0xBA) is sent before
// the first session does anything, and the test expects it to go unread until the first client
// leaves.
TEST_F(Sessions, ASecondClientWaitsUntilTheFirstLeavesAndFindsTheCameraInStandby) {
    RawClient second(camera->port());
    ASSERT_TRUE(second.connected());  // accepted by the kernel, not yet by the camera
    ASSERT_TRUE(second.sendCommand(0xBA, {0xFF, 0x02}));

    // Continuous mode (2) and a 0xA0 answer keep the camera busy with the first client while the
    // second one's query waits.
    setRunMode(2);
    ASSERT_TRUE(client->packetWithCode(0x18).has_value());
    ASSERT_TRUE(ask(0xA0, {0x01}).has_value());
    // The camera has read nothing of the second client while serving the first.
    for (const auto& c : camera->commands()) EXPECT_NE(c.code, 0xBA);

    // Closing the first client lets the camera turn to the second. Its first packet must be the
    // answer to its queued 0xBA, with no frame left over from the first session's continuous mode,
    // and the run mode must be back at standby (0).
    client->close();
    const auto reply = second.packet();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)[7], 0xBA) << "the second client got something before its answer";
    EXPECT_EQ(camera->runMode(), 0);
}

// A datagram on a loopback UDP port of our own (not 12345, which other tests may hold).
class UdpListener {
public:
    // Binding to loopback with port 0 lets the kernel pick a free port, and getsockname reads back
    // which one, so this listener never collides with a fixed announcement port.
    UdpListener() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~UdpListener() { ::close(fd_); }
    uint16_t port() const { return port_; }
    // Waits with poll up to the time-out, then takes one datagram into a 512-byte buffer shrunk to
    // the received length. It returns nothing on time-out, on a poll error or on a recv error.
    std::optional<std::vector<uint8_t>> receive(std::chrono::milliseconds timeout = 5s) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(timeout.count())) <= 0) return std::nullopt;
        std::vector<uint8_t> buf(512);
        const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
        if (n < 0) return std::nullopt;
        buf.resize(size_t(n));
        return buf;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// With an empty announceIp the announced address must be 127.0.0.1. With an explicit address, its
// four octets must appear in order.
TEST(Announcement, GoesToLoopbackAtStartAndRepeatsWithModelAddressAndPort) {
    struct Row {
        std::string announceIp;
        std::vector<uint8_t> address;
    };
    const Row rows[] = {{"", {127, 0, 0, 1}}, {"192.168.30.202", {192, 168, 30, 202}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.announceIp);
        UdpListener listener;
        sim::Options o;
        o.port = 0;
        o.announcePort = listener.port();
        // A 50 ms period makes the repeat arrive well within receive's 5-second wait.
        o.announceMs = 50;
        o.announceIp = row.announceIp;
        sim::Camera camera(o);
        ASSERT_TRUE(camera.start());
        for (int k = 0; k < 2; ++k) {  // the one at start, then a repeat
            const auto d = listener.receive();
            ASSERT_TRUE(d.has_value());
            // Each announcement is a 34-byte device packet with code 0xB9 at offset 7. Bytes 8..15
            // hold the model string and 16..19 the IPv4 address. The little-endian value at 28 is
            // the TCP port, which the camera chose itself because port 0 was requested.
            ASSERT_EQ(d->size(), 34u);
            EXPECT_EQ(checkDevicePacket(d->data(), d->size()), Result::Ok);
            EXPECT_EQ((*d)[7], 0xB9);
            EXPECT_EQ(std::string(d->begin() + 8, d->begin() + 16), "KOR3D910");
            EXPECT_EQ(std::vector<uint8_t>(d->begin() + 16, d->begin() + 20), row.address);
            EXPECT_EQ(readLe16(d->data() + 28), camera.port());
        }
    }
}

// "localhost:1" is not a dotted IPv4 address, so start fails and its error names the address. The
// second half binds a new camera to the port the first already holds, which must fail with a bind
// error. announce is off so neither camera sends datagrams.
TEST(Camera, RefusesAnAddressThatIsNotIpv4AndAPortInUse) {
    sim::Options bad;
    bad.host = "localhost:1";
    std::string error;
    EXPECT_FALSE(sim::Camera(bad).start(&error));
    EXPECT_NE(error.find("localhost:1"), std::string::npos);

    sim::Options o;
    o.port = 0;
    o.announce = false;
    sim::Camera first(o);
    ASSERT_TRUE(first.start());
    o.port = first.port();
    sim::Camera second(o);
    EXPECT_FALSE(second.start(&error));
    EXPECT_NE(error.find("bind"), std::string::npos);
}

#ifdef KOR3D_SIM_PROGRAM
// Runs kor3d-sim with its standard output on a pipe.
class Program {
public:
    // argv points into the strings of args, a by-value parameter that lives until after
    // posix_spawn; the program path from KOR3D_SIM_PROGRAM becomes argv[0].
    explicit Program(std::vector<std::string> args) {
        args.insert(args.begin(), KOR3D_SIM_PROGRAM);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Both pipe ends are close-on-exec, and dup2 onto descriptor 1 gives the child a plain
        // standard output. The parent closes its write end so that read sees end of file once the
        // child exits. If pipe2 fails, pid_ and out_ stay -1.
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    // Kills and reaps a child still running when a test ends early; after exitCode has reaped it,
    // pid_ is -1 and this is skipped.
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    // One line of its standard output.
    std::string line(std::chrono::milliseconds timeout = 10s) {
        // Reads one byte at a time so nothing past the newline is consumed. The time-out applies
        // to each byte's wait, not the whole line. The line ends without its newline at a newline,
        // time-out, end of file or read error, and whatever was read is returned.
        std::string s;
        char c;
        pollfd p{out_, POLLIN, 0};
        while (::poll(&p, 1, int(timeout.count())) > 0 && ::read(out_, &c, 1) == 1 && c != '\n') s += c;
        return s;
    }
    void signal(int sig) { ::kill(pid_, sig); }
    // Its exit code, or -1 when it has not ended in time.
    int exitCode(std::chrono::milliseconds timeout = 10s) {
        // waitpid blocks, so it runs on its own thread and wait_for supplies the time-out. The
        // result is the exit status after a normal exit, or -2 after death by a signal or a failed
        // waitpid.
        auto waited = std::async(std::launch::async, [pid = pid_] {
            int status = 0;
            return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        });
        // On time-out the child is killed and the future is awaited so that the thread reaps it;
        // -1 keeps this case apart from -2.
        if (waited.wait_for(timeout) != std::future_status::ready) {
            ::kill(pid_, SIGKILL);
            waited.wait();
            pid_ = -1;
            return -1;
        }
        // The child has been reaped, so clearing pid_ keeps the destructor from signalling a
        // process id that may have been reused.
        pid_ = -1;
        return waited.get();
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// With --port 0 the program picks its own port and prints it after the prefix; parsing that line
// is the only way to learn it. One continuous-mode command must yield a 0xBF-free depth frame
// (0x18), then SIGTERM must end the program with exit code 0.
TEST(Program, ListensAnswersAndStopsCleanlyOnSigterm) {
    Program sim({"--port", "0", "--no-announce", "--fps=0"});
    const std::string line = sim.line();
    const std::string prefix = "kor3d-sim: listening on 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    RawClient client(uint16_t(std::stoi(line.substr(prefix.size()))));
    ASSERT_TRUE(client.sendCommand(0xA3, {0x01, 0x01, 0x02}));
    ASSERT_TRUE(client.packetWithCode(0x18).has_value());
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(Program, SeveralCamerasPrintOneListeningLineEach) {
    // The test takes the k-th listening line as camera k; --on-camera 1 applies
    // --ignore-heartbeats only to camera 1.
    Program sim({"--cameras", "3", "--port", "0", "--no-announce", "--on-camera", "1", "--ignore-heartbeats"});
    const std::string prefix = "kor3d-sim: listening on 127.0.0.1:";
    std::vector<uint16_t> ports;
    for (int k = 0; k < 3; ++k) {
        const std::string line = sim.line();
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        ports.push_back(uint16_t(std::stoi(line.substr(prefix.size()))));
    }
    // Camera 1 alone ignores heartbeats.
    for (int k = 0; k < 3; ++k) {
        RawClient client(ports[size_t(k)]);
        // A camera that answers the 0xBF command sends that answer before the address answer.
        // Camera 1 ignores it, so its first packet is the 0xBA answer.
        ASSERT_TRUE(client.sendCommand(0xBF, {0x01, 0x04}));
        ASSERT_TRUE(client.sendCommand(0xBA, {0xFF, 0x02}));
        const auto first = client.packet();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ((*first)[7], k == 1 ? 0xBA : 0xBF) << "camera " << k;
    }
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(Program, HelpAndBadFlags) {
    struct Row {
        std::vector<std::string> args;
        int exit;
    };
    // Help exits with 0. Flags that cannot be parsed or are out of range exit with 2, as with port
    // 70000 above 65535, a missing or non-numeric value, five cameras, or --on-camera 2 with two
    // cameras, while 1 with three is accepted above. A host that parses but is not an IPv4 address
    // lets the camera fail to start, which exits with 1.
    const Row rows[] = {
        {{"--help"}, 0},
        {{"--port", "70000"}, 2},
        {{"--fps"}, 2},
        {{"--fps", "fast"}, 2},
        {{"--no-such-flag"}, 2},
        {{"--cameras", "5"}, 2},
        {{"--cameras", "2", "--on-camera", "2", "--silent"}, 2},
        {{"--corrupt-every", "x"}, 2},
        {{"--host", "not-an-address", "--no-announce"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.args));
        // A program that keeps running past exitCode's 10 seconds yields -1 and fails its row.
        Program sim(row.args);
        EXPECT_EQ(sim.exitCode(), row.exit);
    }
}
#endif

}  // namespace
}  // namespace kor3d::test
