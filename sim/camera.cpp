// The simulated camera: one server thread (accepts a client, reads and answers its commands),
// one stream thread (sends frames while the run mode asks for them) and, when asked to repeat
// its announcement, one announcement thread.
//
// Locks, always taken in this order when nested: sendMutex -> stateMutex -> logMutex. fdMutex,
// injectMutex and framesMutex are never held together with another lock of this file.
#include "sim/camera.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "link/packet.h"
#include "sim/announcement.h"
#include "sim/command_table.h"
#include "sim/frames.h"
#include "sim/scene.h"

namespace kor3d::sim {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kLogKeep = 1000;
constexpr size_t kCommandsKeep = 100000;
constexpr int kMaxStrayBytes = 65536;
constexpr uint8_t kHeartbeatSub = 0x04;
const std::array<uint8_t, kMaxStrayBytes> kZeros{};

// Takes one from a fault count: a positive count goes down by one, a negative one means always.
bool takeOne(std::atomic<int>& n) {
    int v = n.load();
    for (;;) {
        if (v == 0) return false;
        if (v < 0) return true;
        if (n.compare_exchange_weak(v, v - 1)) return true;
    }
}

std::string hexBytes(const uint8_t* p, size_t n) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", unsigned(p[i]));
        s += buf;
    }
    return s;
}

std::string hex(uint8_t v) { return "0x" + hexBytes(&v, 1); }

using Piece = OutPacket::Piece;

constexpr size_t kMaxPieces = 8;

// The pieces with bytes [from, from + len) of their concatenation left out; returns the count.
size_t withoutBytes(const Piece* in, size_t n, size_t from, size_t len, Piece* out) {
    size_t count = 0, at = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t begin = at, end = at + in[i].size;
        at = end;
        const size_t cutBegin = std::clamp(from, begin, end), cutEnd = std::clamp(from + len, begin, end);
        if (cutBegin > begin) out[count++] = Piece{in[i].data, cutBegin - begin};
        if (cutEnd < end) out[count++] = Piece{in[i].data + (cutEnd - begin), end - cutEnd};
    }
    return count;
}

// Writes every piece with one gathering call per kernel round; false when the socket fails.
bool sendGather(int fd, const Piece* pieces, size_t n) {
    std::array<iovec, kMaxPieces> iov{};
    size_t count = 0;
    for (size_t i = 0; i < n; ++i)
        if (pieces[i].size > 0) iov[count++] = {const_cast<uint8_t*>(pieces[i].data), pieces[i].size};
    size_t first = 0;
    while (first < count) {
        msghdr msg{};
        msg.msg_iov = iov.data() + first;
        msg.msg_iovlen = count - first;
        const ssize_t sent = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size_t left = size_t(sent);
        while (first < count && left >= iov[first].iov_len) left -= iov[first++].iov_len;
        if (first < count) {
            iov[first].iov_base = static_cast<uint8_t*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
    return true;
}

// Writes the pieces in separate writes of at most segment bytes each.
bool sendSegmented(int fd, const Piece* pieces, size_t n, size_t segment) {
    for (size_t i = 0; i < n; ++i) {
        for (size_t off = 0; off < pieces[i].size;) {
            const size_t len = std::min(segment, pieces[i].size - off);
            const ssize_t sent = ::send(fd, pieces[i].data + off, len, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            off += size_t(sent);
        }
    }
    return true;
}

}  // namespace

struct Camera::Impl {
    explicit Impl(Options o) : opt(std::move(o)) {
        state.addressByte = opt.addressByte;
        for (PowerOnFn hook : command_table::powerOnHooks()) {
            HandlerContext ctx{state, opt, [this](const std::string& line) { note(line); }};
            hook(ctx);
        }
    }

    const Options opt;
    Faults faults;

    // --- Lifetime: written by start() before the threads exist and by stop() after joining.
    bool running = false;
    int listenFd = -1;
    int wakeFd = -1;      // eventfd; stop() makes it readable to end the server thread's polls
    int announceFd = -1;  // UDP socket of the announcements
    Ipv4 announceAddress{};
    Clock::time_point startedAt;
    std::atomic<uint16_t> boundPort{0};
    std::thread serverThread, streamThread, announceThread;

    // --- Camera state and session, guarded by stateMutex. streamCv wakes the stream thread
    // (commands, sessions, stop) and closeClient(); stopCv cuts the waits of the announcement
    // thread and of delayed replies short.
    mutable std::mutex stateMutex;
    std::condition_variable streamCv;
    std::condition_variable stopCv;
    CameraState state;        // guarded by stateMutex
    bool stopping = false;    // guarded by stateMutex
    bool connected = false;   // guarded by stateMutex
    uint64_t sessionGen = 0;  // guarded by stateMutex; one more per accepted client

    // --- The client socket as closeClient() and stop() see it, to shut it down. Never held
    // across a blocking call.
    std::mutex fdMutex;
    int clientFd = -1;       // guarded by fdMutex
    uint64_t clientGen = 0;  // guarded by fdMutex; the session clientFd belongs to

    // --- Sending: sendMutex is held while one packet (with its fault bytes) goes out, so
    // replies and frames never interleave. Replies go first: the stream thread waits on sendCv
    // while repliesWaiting is not 0.
    std::mutex sendMutex;
    std::condition_variable sendCv;
    int sendFd = -1;                  // guarded by sendMutex
    uint64_t sendGen = 0;             // guarded by sendMutex; the session sendFd belongs to
    std::atomic<int> repliesWaiting{0};
    // A stalled send waits on stallCv (under stallMutex, taken after sendMutex) while it holds
    // sendMutex, so nothing at all goes out; stop() sets stopRequested and wakes it.
    std::mutex stallMutex;
    std::condition_variable stallCv;
    std::atomic<bool> stopRequested{false};
    std::mutex injectMutex;
    std::vector<uint8_t> injected;    // guarded by injectMutex

    // --- What the camera received and logged, guarded by logMutex.
    mutable std::mutex logMutex;
    mutable std::condition_variable logCv;
    std::deque<ReceivedCommand> received;  // guarded by logMutex
    size_t receivedCount = 0;              // guarded by logMutex; since the last clear
    std::deque<std::string> logLines;      // guarded by logMutex

    // Frames sent so far; the stream thread is its only writer and signals framesCv under
    // framesMutex after each frame.
    std::atomic<uint64_t> framesSent{0};
    mutable std::mutex framesMutex;
    mutable std::condition_variable framesCv;

    void note(const std::string& line) {
        if (opt.verbose) std::fprintf(stderr, "kor3d-sim: %s\n", line.c_str());
        std::lock_guard<std::mutex> lock(logMutex);
        logLines.push_back(line);
        if (logLines.size() > kLogKeep) logLines.pop_front();
    }

    bool start(std::string* error);
    void stop();
    void serverMain();
    void serve(int fd);
    bool watchdogOn() const;
    bool processInput(std::vector<uint8_t>& in);
    bool handleCommand(const CommandView& v);
    void sendReply(uint8_t code, uint8_t subFunction, const std::vector<uint8_t>& body);
    bool writeLocked(const Piece* pieces, size_t n, uint8_t* crc);
    void stallLocked(int ms);
    void shutClient();
    void endSession(int fd);
    void streamMain();
    enum class FrameSent { Sent, Skipped, Failed };
    FrameSent sendFrame(const OutPacket& packet, uint64_t gen, bool continuous, uint64_t counter);
    void announceMain();
    void announce();
};

bool Camera::Impl::start(std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        for (int* fd : {&listenFd, &wakeFd, &announceFd})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        return false;
    };
    if (running) return fail("the camera is already running");

    Ipv4 host{};
    if (!parseIpv4(opt.host, host)) return fail("not an IPv4 address: " + opt.host);
    const std::string shown = !opt.announceIp.empty() ? opt.announceIp
                              : opt.host == "0.0.0.0"  ? std::string("127.0.0.1")
                                                       : opt.host;
    if (!parseIpv4(shown, announceAddress)) return fail("not an IPv4 address: " + shown);

    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    const int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(opt.port);
    std::memcpy(&addr.sin_addr.s_addr, host.data(), 4);
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return fail("bind " + opt.host + ":" + std::to_string(opt.port) + ": " + std::strerror(errno));
    // Further clients wait in the backlog while one is served.
    if (::listen(listenFd, 8) != 0) return fail(std::string("listen: ") + std::strerror(errno));
    socklen_t len = sizeof addr;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    boundPort = ntohs(addr.sin_port);

    wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (wakeFd < 0) return fail(std::string("eventfd: ") + std::strerror(errno));
    if (opt.announce) {
        announceFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (announceFd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    }

    {
        std::lock_guard<std::mutex> lock(stateMutex);
        stopping = false;
    }
    stopRequested = false;
    startedAt = Clock::now();
    running = true;
    serverThread = std::thread([this] { serverMain(); });
    streamThread = std::thread([this] { streamMain(); });
    if (opt.announce) {
        announce();
        if (opt.announceMs > 0) announceThread = std::thread([this] { announceMain(); });
    }
    return true;
}

void Camera::Impl::stop() {
    if (!running) return;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        stopping = true;
    }
    streamCv.notify_all();
    stopCv.notify_all();
    {
        std::lock_guard<std::mutex> lock(stallMutex);
        stopRequested = true;
    }
    stallCv.notify_all();
    const uint64_t one = 1;
    if (::write(wakeFd, &one, sizeof one) != ssize_t(sizeof one))
        note(std::string("could not wake the server thread: ") + std::strerror(errno));
    {
        // A send blocked on a client that does not read returns once its socket is shut down.
        std::lock_guard<std::mutex> lock(fdMutex);
        if (clientFd >= 0) ::shutdown(clientFd, SHUT_RDWR);
    }
    for (std::thread* t : {&serverThread, &streamThread, &announceThread})
        if (t->joinable()) t->join();
    for (int* fd : {&listenFd, &wakeFd, &announceFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    running = false;
}

void Camera::Impl::serverMain() {
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            note(std::string("poll: ") + std::strerror(errno));
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;  // the client gave up already, or an interrupted call
        serve(fd);
    }
}

void Camera::Impl::serve(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // replies go out at once
    uint64_t gen;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        connected = true;
        gen = ++sessionGen;
    }
    {
        std::lock_guard<std::mutex> lock(fdMutex);
        clientFd = fd;
        clientGen = gen;
    }
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        sendFd = fd;
        sendGen = gen;
    }
    streamCv.notify_all();
    if (opt.verbose) note("client connected");

    std::vector<uint8_t> in;
    in.reserve(8192);
    std::array<uint8_t, 4096> chunk;
    // The watchdog: while it is switched on, a client silent for opt.watchdogMs is dropped, so
    // one that hangs (even halfway through a command) does not hold the camera for good.
    Clock::time_point lastHeard = Clock::now();
    for (bool open = true; open;) {
        int timeoutMs = -1;
        if (watchdogOn()) {
            const auto left = std::chrono::duration_cast<milliseconds>(lastHeard + milliseconds(opt.watchdogMs) - Clock::now());
            if (left.count() <= 0) {
                note("watchdog: nothing heard from the client for " + std::to_string(opt.watchdogMs) + " ms, connection closed");
                break;
            }
            // Waking at least once a second also notices the watchdog being switched on.
            timeoutMs = int(std::min<int64_t>(left.count() + 1, 1000));
        } else {
            lastHeard = Clock::now();
            timeoutMs = 1000;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) continue;
        if (fds[1].revents != 0) break;
        if (fds[0].revents == 0) continue;
        lastHeard = Clock::now();
        const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        in.insert(in.end(), chunk.data(), chunk.data() + n);
        open = processInput(in);
    }
    endSession(fd);
    if (opt.verbose) note("client gone");
}

bool Camera::Impl::watchdogOn() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    const std::vector<uint8_t> on = state.setting("watchdog", {0});
    return !on.empty() && on[0] != 0;
}

// Takes every whole command out of in; false when a handler asked to end the connection.
bool Camera::Impl::processInput(std::vector<uint8_t>& in) {
    size_t pos = 0, skipped = 0;
    bool open = true;
    while (open && pos < in.size()) {
        CommandView view;
        size_t used = 0;
        const CommandParse r = parseCommandPacket(in.data() + pos, in.size() - pos, view, used);
        if (r == CommandParse::NeedMore) break;
        if (r == CommandParse::BadHead) {
            ++pos;
            ++skipped;
            continue;
        }
        if (skipped > 0) {
            note("skipped " + std::to_string(skipped) + " bytes that start no command");
            skipped = 0;
        }
        if (r == CommandParse::BadChecksum) {
            note("dropped a command with a bad CRC (code " + hex(in[pos + 3]) + ")");
        } else {
            open = handleCommand(view);
        }
        pos += used;
    }
    if (skipped > 0) note("skipped " + std::to_string(skipped) + " bytes that start no command");
    in.erase(in.begin(), in.begin() + std::ptrdiff_t(pos));
    return open;
}

bool Camera::Impl::handleCommand(const CommandView& v) {
    {
        std::lock_guard<std::mutex> lock(logMutex);
        received.push_back(ReceivedCommand{v.command, std::vector<uint8_t>(v.payload, v.payload + v.payloadLen), Clock::now()});
        if (received.size() > kCommandsKeep) received.pop_front();
        ++receivedCount;
    }
    logCv.notify_all();

    const Request req{v.command, v.payload, v.payloadLen};
    const std::string shown = hex(v.command) + " [" + hexBytes(v.payload, v.payloadLen) + "]";
    Reply reply;
    bool close = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        const uint8_t addr = req.address();
        const bool addressed = req.size > 0 && (addr == state.addressByte || addr == 0 ||
                                                (addr == 0xFF && v.command == 0xBA));
        if (!addressed) {
            note(shown + ": not addressed to this camera (address byte " + hex(state.addressByte) + ")");
            return true;
        }
        const Handler handler = command_table::find(v.command, req.hasSub(), req.sub());
        if (handler == nullptr) {
            note(shown + ": unknown command, not answered");
            return true;
        }
        HandlerContext ctx{state, opt, [this](const std::string& line) { note(line); }};
        reply = handler(ctx, req);
        close = ctx.closeAfterReply;
    }
    streamCv.notify_all();  // the command may have changed what streams
    if (opt.verbose)
        note(shown + (reply ? " -> " + std::to_string(reply->size()) + "-byte reply" : " -> no reply"));
    if (reply) sendReply(v.command, req.sub(), *reply);
    return !close;
}

void Camera::Impl::sendReply(uint8_t code, uint8_t subFunction, const std::vector<uint8_t>& body) {
    if (faults.silent) return;
    if (code == packet_code::Heartbeat && subFunction == kHeartbeatSub && faults.ignoreHeartbeats) return;
    if (takeOne(faults.dropReplies)) {
        if (opt.verbose) note("reply to " + hex(code) + " dropped");
        return;
    }
    const int delayMs = faults.replyDelayMs;
    if (delayMs > 0) {
        std::unique_lock<std::mutex> lock(stateMutex);
        if (stopCv.wait_for(lock, milliseconds(delayMs), [this] { return stopping; })) return;
    }
    std::vector<uint8_t> packet = devicePacket(code, body);
    std::vector<uint8_t> inject;
    {
        std::lock_guard<std::mutex> lock(injectMutex);
        inject.swap(injected);
    }
    ++repliesWaiting;
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        if (!inject.empty() && sendFd >= 0) {
            const Piece raw{inject.data(), inject.size()};
            sendGather(sendFd, &raw, 1);
        }
        const Piece piece{packet.data(), packet.size()};
        writeLocked(&piece, 1, packet.data() + packet.size() - 4);
    }
    --repliesWaiting;
    sendCv.notify_all();
}

// One packet with the fault knobs applied. The caller holds sendMutex.
bool Camera::Impl::writeLocked(const Piece* pieces, size_t n, uint8_t* crc) {
    if (sendFd < 0) return false;
    if (faults.silent) return true;
    if (crc != nullptr && takeOne(faults.corruptCrc)) crc[0] ^= 0xFF;
    std::array<Piece, kMaxPieces> all{};
    size_t count = 0;
    const int stray = std::clamp(faults.strayBytes.load(), 0, kMaxStrayBytes);
    if (stray > 0) all[count++] = Piece{kZeros.data(), size_t(stray)};
    for (size_t i = 0; i < n && count < all.size(); ++i) all[count++] = pieces[i];
    const int segment = faults.segmentBytes;
    return segment > 0 ? sendSegmented(sendFd, all.data(), count, size_t(segment))
                       : sendGather(sendFd, all.data(), count);
}

// The client is gone (or sent away): the camera drops back to standby, so that the next client
// does not find frames in its first reply.
void Camera::Impl::endSession(int fd) {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        connected = false;
        state.runMode = run_mode::Standby;
        state.singleShotsPending = 0;
    }
    streamCv.notify_all();
    {
        std::lock_guard<std::mutex> lock(fdMutex);
        ::shutdown(fd, SHUT_RDWR);  // ends a frame send that is blocked on this client
        clientFd = -1;
    }
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        sendFd = -1;
    }
    ::close(fd);
}

// Holds every send back for ms milliseconds (a stop cuts it short). The caller holds sendMutex.
void Camera::Impl::stallLocked(int ms) {
    std::unique_lock<std::mutex> lock(stallMutex);
    stallCv.wait_for(lock, milliseconds(ms), [this] { return stopRequested.load(); });
}

// Shuts the client's socket down; the server thread then ends the session as for a client that
// left.
void Camera::Impl::shutClient() {
    std::lock_guard<std::mutex> lock(fdMutex);
    if (clientFd >= 0) ::shutdown(clientFd, SHUT_RDWR);
}

Camera::Impl::FrameSent Camera::Impl::sendFrame(const OutPacket& packet, uint64_t gen, bool continuous,
                                                uint64_t counter) {
    std::unique_lock<std::mutex> lock(sendMutex);
    sendCv.wait(lock, [this] { return repliesWaiting.load() == 0; });
    if (sendFd < 0 || sendGen != gen) return FrameSent::Failed;  // not the client it was made for
    if (continuous) {
        // No continuous frame follows the answer to a standby command: the answer needs
        // sendMutex, so a frame that gets it later sees the new run mode here.
        std::lock_guard<std::mutex> stateLock(stateMutex);
        if (state.runMode != run_mode::Continuous) return FrameSent::Skipped;
    }
    if (const int ms = faults.stallMs.exchange(0); ms > 0) stallLocked(ms);
    const int every = faults.corruptEvery;
    if (every > 0 && (counter + 1) % uint64_t(every) == 0) packet.crc[0] ^= 0xFF;
    const int drop = faults.dropBytes.exchange(0);
    if (drop <= 0) return writeLocked(packet.pieces.data(), packet.count, packet.crc) ? FrameSent::Sent : FrameSent::Failed;
    // Bytes lost from the middle of the frame: the client must find the next frame's head again.
    size_t total = 0;
    for (size_t i = 0; i < packet.count; ++i) total += packet.pieces[i].size;
    const size_t len = std::min(size_t(drop), total / 2);
    std::array<Piece, kMaxPieces> cut{};
    const size_t n = withoutBytes(packet.pieces.data(), packet.count, total / 2 - len / 2, len, cut.data());
    return writeLocked(cut.data(), n, nullptr) ? FrameSent::Sent : FrameSent::Failed;
}

void Camera::Impl::streamMain() {
    // The scene is rendered when the first frame is due (a fraction of a second, once per
    // process), so that cameras which never stream cost nothing.
    const Scene* scene = nullptr;
    FrameBuilder builder;
    const bool paced = opt.fps > 0;
    // A silent camera still measures, at the paced rate (30 frames/s when unpaced), into nothing.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / (paced ? opt.fps : 30.0)));
    Clock::time_point due = Clock::now();
    uint64_t failedGen = 0;  // the session whose socket failed: no more frames for it
    bool streaming = false;  // continuous frames went out in the previous pass

    for (;;) {
        FrameKind kind;
        RoiSnapshot rois;
        uint64_t gen;
        bool single;
        {
            std::unique_lock<std::mutex> lock(stateMutex);
            auto wanted = [&] {
                return connected && sessionGen != failedGen &&
                       (state.runMode == run_mode::Continuous || state.singleShotsPending > 0);
            };
            if (!stopping && !wanted()) {
                streaming = false;
                streamCv.wait(lock, [&] { return stopping || wanted(); });
            }
            if (stopping) return;
            single = state.singleShotsPending > 0;
            if (!single && (paced || faults.silent)) {
                const Clock::time_point now = Clock::now();
                if (!streaming) due = now;
                if (now < due) {
                    streaming = true;
                    auto changed = [&] { return stopping || !wanted() || state.singleShotsPending > 0; };
                    if (streamCv.wait_until(lock, due, changed)) continue;
                }
                due += period;
                if (due + period < Clock::now()) due = Clock::now();  // fell behind: no burst
            }
            streaming = !single;
            kind = frameKindFor(state);
            if (kind == FrameKind::FullRoi || kind == FrameKind::SimpleRoi || kind == FrameKind::SolidRoi)
                rois = roiSnapshot(state, kind == FrameKind::SolidRoi);
            gen = sessionGen;
            if (single && --state.singleShotsPending == 0 && state.runMode == run_mode::Single)
                state.runMode = run_mode::Standby;
        }
        if (faults.silent) continue;
        const auto sinceStart = std::chrono::duration_cast<milliseconds>(Clock::now() - startedAt);
        const int step = opt.sceneStep >= 0 ? std::min(opt.sceneStep, Scene::kSteps - 1) : Scene::stepAt(sinceStart);
        if (scene == nullptr) scene = &Scene::instance();
        const OutPacket& packet = builder.build(kind, scene->step(step),
                                                uint32_t(framesSent.load()), uint32_t(sinceStart.count()), rois);
        switch (sendFrame(packet, gen, !single, framesSent.load())) {
        case FrameSent::Sent: {
            {
                std::lock_guard<std::mutex> lock(framesMutex);
                ++framesSent;
            }
            framesCv.notify_all();
            int left = faults.closeAfterFrames.load();
            while (left > 0 && !faults.closeAfterFrames.compare_exchange_weak(left, left - 1)) {
            }
            if (left == 1) {
                note("connection closed after the frames asked for");
                shutClient();
            }
            break;
        }
        case FrameSent::Skipped:
            break;
        case FrameSent::Failed:
            failedGen = gen;
            break;
        }
    }
}

void Camera::Impl::announce() {
    const Ipv4 mask{255, 255, 255, 0};
    const Ipv4 gateway{announceAddress[0], announceAddress[1], announceAddress[2], 1};
    const std::vector<uint8_t> packet = announcementPacket(announceAddress, mask, gateway, boundPort);
    // Only ever to this machine: the address in the payload is never a destination.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(opt.announcePort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::sendto(announceFd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        note(std::string("announcement not sent: ") + std::strerror(errno));
}

void Camera::Impl::announceMain() {
    std::unique_lock<std::mutex> lock(stateMutex);
    while (!stopCv.wait_for(lock, milliseconds(opt.announceMs), [this] { return stopping; })) {
        lock.unlock();
        announce();
        lock.lock();
    }
}

// --- Camera -------------------------------------------------------------------------------------

Camera::Camera(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Camera::~Camera() { stop(); }

bool Camera::start(std::string* error) { return impl_->start(error); }
void Camera::stop() { impl_->stop(); }
uint16_t Camera::port() const { return impl_->boundPort; }
Faults& Camera::faults() { return impl_->faults; }

std::vector<ReceivedCommand> Camera::commands() const {
    std::lock_guard<std::mutex> lock(impl_->logMutex);
    return {impl_->received.begin(), impl_->received.end()};
}

void Camera::clearCommands() {
    std::lock_guard<std::mutex> lock(impl_->logMutex);
    impl_->received.clear();
    impl_->receivedCount = 0;
}

bool Camera::waitForCommands(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(impl_->logMutex);
    return impl_->logCv.wait_for(lock, timeout, [&] { return impl_->receivedCount >= n; });
}

bool Camera::sendRaw(const std::vector<uint8_t>& bytes) { return sendRaw(bytes.data(), bytes.size()); }

bool Camera::sendRaw(const uint8_t* data, size_t n) {
    Impl& d = *impl_;
    ++d.repliesWaiting;
    bool ok;
    {
        std::lock_guard<std::mutex> lock(d.sendMutex);
        const Piece piece{data, n};
        ok = d.sendFd >= 0 && sendGather(d.sendFd, &piece, 1);
    }
    --d.repliesWaiting;
    d.sendCv.notify_all();
    return ok;
}

void Camera::injectBeforeNextReply(std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(impl_->injectMutex);
    impl_->injected.insert(impl_->injected.end(), bytes.begin(), bytes.end());
}

void Camera::closeClient() {
    Impl& d = *impl_;
    uint64_t gen;
    {
        std::lock_guard<std::mutex> lock(d.stateMutex);
        if (!d.connected) return;
        gen = d.sessionGen;
    }
    {
        std::lock_guard<std::mutex> lock(d.fdMutex);
        if (d.clientFd >= 0 && d.clientGen == gen) ::shutdown(d.clientFd, SHUT_RDWR);
    }
    // Returns once the session has ended (bounded: the server thread ends it at once).
    std::unique_lock<std::mutex> lock(d.stateMutex);
    d.streamCv.wait_for(lock, std::chrono::seconds(2), [&] { return !d.connected || d.sessionGen != gen; });
}

bool Camera::clientConnected() const {
    std::lock_guard<std::mutex> lock(impl_->stateMutex);
    return impl_->connected;
}

uint8_t Camera::runMode() const {
    std::lock_guard<std::mutex> lock(impl_->stateMutex);
    return impl_->state.runMode;
}

uint64_t Camera::framesSent() const { return impl_->framesSent; }

bool Camera::waitForFrames(uint64_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(impl_->framesMutex);
    return impl_->framesCv.wait_for(lock, timeout, [&] { return impl_->framesSent.load() >= n; });
}

CameraState Camera::state() const {
    std::lock_guard<std::mutex> lock(impl_->stateMutex);
    return impl_->state;
}

void Camera::updateState(const std::function<void(CameraState&)>& change) {
    {
        std::lock_guard<std::mutex> lock(impl_->stateMutex);
        change(impl_->state);
    }
    impl_->streamCv.notify_all();
}

std::vector<std::string> Camera::log() const {
    std::lock_guard<std::mutex> lock(impl_->logMutex);
    return {impl_->logLines.begin(), impl_->logLines.end()};
}

}  // namespace kor3d::sim
