// kor3d-sim: the simulated 3D910 camera as a program. Serves one client at a time until SIGINT
// or SIGTERM.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/camera.h"

namespace {

const char kUsage[] =
    "usage: kor3d-sim [options]\n"
    "\n"
    "The simulated 3D910 time-of-flight camera: answers the camera's commands on TCP, streams\n"
    "frames of a synthetic room and announces itself by UDP to 127.0.0.1.\n"
    "\n"
    "  --host ADDR            address to listen on (default 127.0.0.1)\n"
    "  --port N               TCP port (default 12345; 0 picks a free one)\n"
    "  --fps F                continuous-mode frame rate (default 30; 0 = as fast as the\n"
    "                         client takes them)\n"
    "  --announce-ms N        repeat the UDP announcement every N ms (default 0: at start only)\n"
    "  --announce-port N      UDP port the announcement goes to on 127.0.0.1 (default 12345)\n"
    "  --announce-ip ADDR     address put in the announcement (default: the --host address)\n"
    "  --no-announce          send no announcement\n"
    "  --address-byte N       the camera's bus address byte (default 1)\n"
    "  --state FILE           keep saved profiles in FILE (default: in memory)\n"
    "  --verbose              log every command to stderr\n"
    "\n"
    "Faults (for testing clients):\n"
    "  --ignore-heartbeats    do not answer heartbeats\n"
    "  --reply-delay-ms N     delay every command reply by N ms\n"
    "  --drop-replies N       drop the next N command replies (-1: all)\n"
    "  --corrupt-crc N        corrupt the CRC of the next N packets sent (-1: all)\n"
    "  --stray-bytes N        put N zero bytes before every packet\n"
    "  --segment-bytes N      write packets in segments of N bytes\n"
    "  --silent               read commands but send nothing\n"
    "  --help                 show this text\n";

int usageError(const std::string& what) {
    std::fprintf(stderr, "kor3d-sim: %s\n(see kor3d-sim --help)\n", what.c_str());
    return 2;
}

bool parseLong(const std::string& text, long lo, long hi, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseDouble(const std::string& text, double lo, double hi, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    kor3d::sim::Options opt;
    struct FaultFlags {
        bool ignoreHeartbeats = false, silent = false;
        long replyDelayMs = 0, dropReplies = 0, corruptCrc = 0, strayBytes = 0, segmentBytes = 0;
    } faults;

    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i], value;
        bool inlineValue = false;
        if (const size_t eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            inlineValue = true;
        }
        // The value of a flag that takes one (--flag VALUE or --flag=VALUE).
        auto next = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        auto number = [&](long lo, long hi, long& out) {
            std::string text;
            return next(text) && parseLong(text, lo, hi, out);
        };
        long n = 0;
        if (flag == "--help" || flag == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (flag == "--host") {
            if (!next(opt.host)) return usageError("--host needs an address");
        } else if (flag == "--port") {
            if (!number(0, 65535, n)) return usageError("--port needs a number 0..65535");
            opt.port = uint16_t(n);
        } else if (flag == "--fps") {
            std::string text;
            if (!next(text) || !parseDouble(text, 0.0, 10000.0, opt.fps))
                return usageError("--fps needs a number 0..10000");
        } else if (flag == "--announce-ms") {
            if (!number(0, 3600000, n)) return usageError("--announce-ms needs a number of milliseconds");
            opt.announceMs = int(n);
        } else if (flag == "--announce-port") {
            if (!number(1, 65535, n)) return usageError("--announce-port needs a number 1..65535");
            opt.announcePort = uint16_t(n);
        } else if (flag == "--announce-ip") {
            if (!next(opt.announceIp)) return usageError("--announce-ip needs an address");
        } else if (flag == "--no-announce") {
            opt.announce = false;
        } else if (flag == "--address-byte") {
            if (!number(0, 255, n)) return usageError("--address-byte needs a number 0..255");
            opt.addressByte = uint8_t(n);
        } else if (flag == "--state") {
            if (!next(opt.statePath)) return usageError("--state needs a file name");
        } else if (flag == "--verbose" || flag == "-v") {
            opt.verbose = true;
        } else if (flag == "--ignore-heartbeats") {
            faults.ignoreHeartbeats = true;
        } else if (flag == "--silent") {
            faults.silent = true;
        } else if (flag == "--reply-delay-ms") {
            if (!number(0, 600000, faults.replyDelayMs)) return usageError("--reply-delay-ms needs a number");
        } else if (flag == "--drop-replies") {
            if (!number(-1, 1000000000, faults.dropReplies)) return usageError("--drop-replies needs a number (-1: all)");
        } else if (flag == "--corrupt-crc") {
            if (!number(-1, 1000000000, faults.corruptCrc)) return usageError("--corrupt-crc needs a number (-1: all)");
        } else if (flag == "--stray-bytes") {
            if (!number(0, 65536, faults.strayBytes)) return usageError("--stray-bytes needs a number 0..65536");
        } else if (flag == "--segment-bytes") {
            if (!number(0, 1 << 24, faults.segmentBytes)) return usageError("--segment-bytes needs a number");
        } else {
            return usageError("unknown option " + flag);
        }
    }

    // SIGINT and SIGTERM are taken by sigwait below; blocked before any thread starts, so no
    // thread of the camera is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    kor3d::sim::Camera camera(opt);
    kor3d::sim::Faults& f = camera.faults();
    f.ignoreHeartbeats = faults.ignoreHeartbeats;
    f.silent = faults.silent;
    f.replyDelayMs = int(faults.replyDelayMs);
    f.dropReplies = int(faults.dropReplies);
    f.corruptCrc = int(faults.corruptCrc);
    f.strayBytes = int(faults.strayBytes);
    f.segmentBytes = int(faults.segmentBytes);

    std::string error;
    if (!camera.start(&error)) {
        std::fprintf(stderr, "kor3d-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("kor3d-sim: listening on %s:%u\n", opt.host.c_str(), unsigned(camera.port()));
    std::fflush(stdout);

    int sig = 0;
    while (sigwait(&stopSignals, &sig) != 0) {
    }
    camera.stop();
    std::fprintf(stderr, "kor3d-sim: stopped (%s), %llu frames sent\n", sig == SIGINT ? "SIGINT" : "SIGTERM",
                 static_cast<unsigned long long>(camera.framesSent()));
    return 0;
}
