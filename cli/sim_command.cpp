// kor3d sim: the simulated camera in this program, with kor3d-sim's flags.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/device.h"
#include "sim/camera.h"

namespace kor3d::cli {

namespace {

const char kSimUsage[] =
    "usage: kor3d sim [options]\n"
    "\n"
    "Runs the simulated 3D910 camera (the same as kor3d-sim) until Ctrl+C.\n"
    "\n"
    "  --host ADDR            address to listen on (default 127.0.0.1)\n"
    "  --port N               TCP port (default 12345; 0 picks a free one)\n"
    "  --fps F                continuous-mode frame rate (default 30; 0 = as fast as read)\n"
    "  --announce-ms N        repeat the UDP announcement every N ms (default 0: at start only)\n"
    "  --announce-port N      UDP port the announcement goes to on 127.0.0.1 (default 12345)\n"
    "  --announce-ip ADDR     address put in the announcement (default: the --host address)\n"
    "  --no-announce          send no announcement\n"
    "  --address-byte N       the camera's bus address byte (default 1)\n"
    "  --state FILE           keep saved profiles in FILE (default: in memory)\n"
    "  --verbose              log every command to stderr\n"
    "  --ignore-heartbeats    do not answer heartbeats\n"
    "  --reply-delay-ms N     delay every command reply by N ms\n"
    "  --drop-replies N       drop the next N command replies (-1: all)\n"
    "  --corrupt-crc N        corrupt the CRC of the next N packets sent (-1: all)\n"
    "  --stray-bytes N        put N zero bytes before every packet\n"
    "  --segment-bytes N      write packets in segments of N bytes\n"
    "  --silent               read commands but send nothing\n"
    "  --help                 show this text\n";

bool parseNumber(const std::string& text, double lo, double hi, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

}  // namespace

int runSim(const std::vector<std::string>& args) {
    sim::Options opt;
    bool ignoreHeartbeats = false, silent = false;
    double replyDelayMs = 0, dropReplies = 0, corruptCrc = 0, strayBytes = 0, segmentBytes = 0;

    for (size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i], value;
        bool inlineValue = false;
        if (const size_t eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            inlineValue = true;
        }
        auto next = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        auto number = [&](double lo, double hi, double& out, const char* what) {
            std::string text;
            if (!next(text) || !parseNumber(text, lo, hi, out)) throw UsageError(flag + " needs " + what);
        };
        double n = 0;
        if (flag == "--help" || flag == "-h") {
            std::fputs(kSimUsage, stdout);
            return 0;
        } else if (flag == "--host") {
            if (!next(opt.host)) throw UsageError("--host needs an address");
        } else if (flag == "--port") {
            number(0, 65535, n, "a whole number 0..65535");
            opt.port = uint16_t(n);
        } else if (flag == "--fps") {
            number(0, 10000, opt.fps, "a number 0..10000");
        } else if (flag == "--announce-ms") {
            number(0, 3600000, n, "a number of milliseconds");
            opt.announceMs = int(n);
        } else if (flag == "--announce-port") {
            number(1, 65535, n, "a number 1..65535");
            opt.announcePort = uint16_t(n);
        } else if (flag == "--announce-ip") {
            if (!next(opt.announceIp)) throw UsageError("--announce-ip needs an address");
        } else if (flag == "--no-announce") {
            opt.announce = false;
        } else if (flag == "--address-byte") {
            number(0, 255, n, "a number 0..255");
            opt.addressByte = uint8_t(n);
        } else if (flag == "--state") {
            if (!next(opt.statePath)) throw UsageError("--state needs a file name");
        } else if (flag == "--verbose" || flag == "-v") {
            opt.verbose = true;
        } else if (flag == "--ignore-heartbeats") {
            ignoreHeartbeats = true;
        } else if (flag == "--silent") {
            silent = true;
        } else if (flag == "--reply-delay-ms") {
            number(0, 600000, replyDelayMs, "a number of milliseconds");
        } else if (flag == "--drop-replies") {
            number(-1, 1e9, dropReplies, "a number (-1: all)");
        } else if (flag == "--corrupt-crc") {
            number(-1, 1e9, corruptCrc, "a number (-1: all)");
        } else if (flag == "--stray-bytes") {
            number(0, 65536, strayBytes, "a number 0..65536");
        } else if (flag == "--segment-bytes") {
            number(0, 1 << 24, segmentBytes, "a number");
        } else {
            throw UsageError("unknown option " + flag + " (kor3d sim --help)");
        }
    }

    // SIGINT and SIGTERM are taken by sigwait below; blocked before the camera's threads start.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::Camera camera(opt);
    sim::Faults& f = camera.faults();
    f.ignoreHeartbeats = ignoreHeartbeats;
    f.silent = silent;
    f.replyDelayMs = int(replyDelayMs);
    f.dropReplies = int(dropReplies);
    f.corruptCrc = int(corruptCrc);
    f.strayBytes = int(strayBytes);
    f.segmentBytes = int(segmentBytes);
    std::string error;
    if (!camera.start(&error)) {
        std::fprintf(stderr, "kor3d sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("kor3d sim: listening on %s:%u\n", opt.host.c_str(), unsigned(camera.port()));
    std::fflush(stdout);
    int sig = 0;
    while (sigwait(&stopSignals, &sig) != 0) {
    }
    camera.stop();
    std::fprintf(stderr, "kor3d sim: stopped, %llu frames sent\n", static_cast<unsigned long long>(camera.framesSent()));
    return 0;
}

}  // namespace kor3d::cli
