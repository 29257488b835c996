// The simulated camera as a program: kor3d-sim, and kor3d's "sim" subcommand, share these flags.
#include "sim/program.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/camera.h"
#include "sim/camera_group.h"

namespace kor3d::sim {

namespace {

// Printed through printf with the program name as its only argument, so the text may hold no other
// conversion; a literal percent sign would have to be written doubled.
const char kUsage[] =
    "usage: %s [options]\n"
    "\n"
    "The simulated 3D910 time-of-flight camera: answers the camera's commands on TCP, streams\n"
    "frames of a synthetic room and announces itself by UDP to 127.0.0.1.\n"
    "\n"
    "  --host ADDR            address to listen on (default 127.0.0.1)\n"
    "  --port N               TCP port (default 12345; 0 picks a free one)\n"
    "  --cameras N            N cameras (1..4) on ports N, N+1, ... (each on a free port with\n"
    "                         --port 0), each with its own settings, scene phase and counter\n"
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
    "Faults (for testing clients); they apply to every camera, or after --on-camera K to camera\n"
    "K (0-based) alone:\n"
    "  --on-camera K          the fault flags that follow apply to camera K only\n"
    "  --ignore-heartbeats    do not answer heartbeats\n"
    "  --reply-delay-ms N     delay every command reply by N ms\n"
    "  --drop-replies N       drop the next N command replies (-1: all)\n"
    "  --corrupt-crc N        corrupt the CRC of the next N packets sent (-1: all)\n"
    "  --stray-bytes N        put N zero bytes before every packet\n"
    "  --segment-bytes N      write packets in segments of N bytes\n"
    "  --silent               read commands but send nothing\n"
    "  --drop-bytes N         the first frame goes out N bytes short (bytes lost mid-frame)\n"
    "  --corrupt-every K      every K-th frame carries a wrong CRC\n"
    "  --stall-ms M           send nothing for M ms before the first frame\n"
    "  --close-after-frames N shut the connection after N frames\n"
    "  --help                 show this text\n";

// Returns 2 so that each parse failure can be handed straight back as the exit status, after one
// line naming the program and pointing to --help.
int usageError(const std::string& program, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n(see %s --help)\n", program.c_str(), what.c_str(), program.c_str());
    return 2;
}

// Base 0 lets strtol take decimal, hex and octal, so "0x10" gives 16 and "010" gives 8. Empty
// text, trailing characters such as "12ms", overflow (errno set) and values outside lo..hi all
// fail. out is written only on success.
bool parseLong(const std::string& text, long lo, long hi, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The range test is written as a negated conjunction so that a NaN, which strtod accepts from
// "nan", fails it as well. As in parseLong, trailing text and overflow fail, and out is left as it
// was on failure.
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

int runProgram(const std::string& program, const std::vector<std::string>& args) {
    Options opt;
    long cameraCount = 1;
    // Values are kept as long, as parsed, and narrowed to int when copied into each camera's
    // Faults. Every range accepted below fits in an int.
    struct FaultFlags {
        bool ignoreHeartbeats = false, silent = false;
        long replyDelayMs = 0, dropReplies = 0, corruptCrc = 0, strayBytes = 0, segmentBytes = 0;
        long dropBytes = 0, corruptEvery = 0, stallMs = 0, closeAfterFrames = 0;
    };
    // Per camera; before any --on-camera a fault flag goes to all of them.
    constexpr long kMaxCameras = 4;
    // Sized for the largest group rather than cameraCount, because --cameras may come after the
    // fault flags. Slots past the final count are never copied.
    std::vector<FaultFlags> perCamera(kMaxCameras);
    long target = -1;  // -1: every camera
    // Writes value through the member pointer into every slot while target is -1, else into slot
    // target only. --on-camera accepts only 0..3, so once given, every later fault flag goes to
    // one camera. Example: "--drop-replies 3 --on-camera 1 --drop-replies 0" leaves cameras 0, 2
    // and 3 dropping three replies and camera 1 none.
    auto setFault = [&](auto member, auto value) {
        for (long k = 0; k < kMaxCameras; ++k)
            if (target < 0 || target == k) perCamera[size_t(k)].*member = value;
    };

    const size_t argc = args.size();
    for (size_t i = 0; i < argc; ++i) {
        std::string flag = args[i], value;
        bool inlineValue = false;
        // Only arguments that start with "--" are split at their first '=', so "--port=0" becomes
        // flag "--port" with value "0". "-h" and "-v" are never split.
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
            out = args[++i];
            return true;
        };
        // A missing value and a bad or out-of-range value both fail, so each flag reports them
        // with one message.
        auto number = [&](long lo, long hi, long& out) {
            std::string text;
            return next(text) && parseLong(text, lo, hi, out);
        };
        long n = 0;
        if (flag == "--help" || flag == "-h") {
            std::printf(kUsage, program.c_str());
            return 0;
        } else if (flag == "--host") {
            if (!next(opt.host)) return usageError(program, "--host needs an address");
        } else if (flag == "--port") {
            if (!number(0, 65535, n)) return usageError(program, "--port needs a number 0..65535");
            opt.port = uint16_t(n);
        } else if (flag == "--fps") {
            std::string text;
            // Parsed straight into opt.fps; on failure the value is left untouched and the program
            // returns anyway.
            if (!next(text) || !parseDouble(text, 0.0, 10000.0, opt.fps))
                return usageError(program, "--fps needs a number 0..10000");
        } else if (flag == "--announce-ms") {
            if (!number(0, 3600000, n)) return usageError(program, "--announce-ms needs a number of milliseconds");
            opt.announceMs = int(n);
        } else if (flag == "--announce-port") {
            if (!number(1, 65535, n)) return usageError(program, "--announce-port needs a number 1..65535");
            opt.announcePort = uint16_t(n);
        } else if (flag == "--announce-ip") {
            if (!next(opt.announceIp)) return usageError(program, "--announce-ip needs an address");
        } else if (flag == "--no-announce") {
            opt.announce = false;
        } else if (flag == "--address-byte") {
            if (!number(0, 255, n)) return usageError(program, "--address-byte needs a number 0..255");
            opt.addressByte = uint8_t(n);
        } else if (flag == "--state") {
            if (!next(opt.statePath)) return usageError(program, "--state needs a file name");
        } else if (flag == "--verbose" || flag == "-v") {
            opt.verbose = true;
        } else if (flag == "--cameras") {
            // Parsed straight into cameraCount, so a later --cameras overrides an earlier one.
            if (!number(1, kMaxCameras, cameraCount)) return usageError(program, "--cameras needs a number 1..4");
        } else if (flag == "--on-camera") {
            // Sets the target for every fault flag that follows; fault flags given before it stay
            // with every camera.
            if (!number(0, kMaxCameras - 1, target)) return usageError(program, "--on-camera needs a number 0..3");
        } else if (flag == "--ignore-heartbeats") {
            setFault(&FaultFlags::ignoreHeartbeats, true);
        } else if (flag == "--silent") {
            setFault(&FaultFlags::silent, true);
        } else if (flag == "--reply-delay-ms") {
            if (!number(0, 600000, n)) return usageError(program, "--reply-delay-ms needs a number");
            setFault(&FaultFlags::replyDelayMs, n);
        } else if (flag == "--drop-replies") {
            if (!number(-1, 1000000000, n)) return usageError(program, "--drop-replies needs a number (-1: all)");
            setFault(&FaultFlags::dropReplies, n);
        } else if (flag == "--corrupt-crc") {
            if (!number(-1, 1000000000, n)) return usageError(program, "--corrupt-crc needs a number (-1: all)");
            setFault(&FaultFlags::corruptCrc, n);
        } else if (flag == "--stray-bytes") {
            if (!number(0, 65536, n)) return usageError(program, "--stray-bytes needs a number 0..65536");
            setFault(&FaultFlags::strayBytes, n);
        } else if (flag == "--segment-bytes") {
            if (!number(0, 1 << 24, n)) return usageError(program, "--segment-bytes needs a number");
            setFault(&FaultFlags::segmentBytes, n);
        } else if (flag == "--drop-bytes") {
            if (!number(0, 1 << 24, n)) return usageError(program, "--drop-bytes needs a number");
            setFault(&FaultFlags::dropBytes, n);
        } else if (flag == "--corrupt-every") {
            if (!number(0, 1000000000, n)) return usageError(program, "--corrupt-every needs a number");
            setFault(&FaultFlags::corruptEvery, n);
        } else if (flag == "--stall-ms") {
            if (!number(0, 600000, n)) return usageError(program, "--stall-ms needs a number of milliseconds");
            setFault(&FaultFlags::stallMs, n);
        } else if (flag == "--close-after-frames") {
            if (!number(0, 1000000000, n)) return usageError(program, "--close-after-frames needs a number");
            setFault(&FaultFlags::closeAfterFrames, n);
        } else {
            return usageError(program, "unknown option " + flag);
        }
    }

    // SIGINT and SIGTERM are taken by sigwait below; blocked before any thread starts, so no
    // thread of the camera is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Checked only after the loop, since --cameras may follow --on-camera; "--on-camera 2
    // --cameras 2" fails here and not while parsing.
    if (target >= cameraCount) return usageError(program, "--on-camera " + std::to_string(target) + " names no camera");
    // Port 0 is exempt because each camera then picks a free port. Example: --port 65534 with
    // --cameras 3 would need 65536, so it is rejected.
    if (cameraCount > 1 && opt.port != 0 && long(opt.port) + cameraCount - 1 > 65535)
        return usageError(program, "--port leaves no room for --cameras");

    CameraGroup cameras(opt, size_t(cameraCount));
    // Each camera's faults are copied from its slot before start, so they are set before any
    // client can connect.
    for (size_t k = 0; k < cameras.size(); ++k) {
        const FaultFlags& faults = perCamera[k];
        Faults& f = cameras[k].faults();
        f.ignoreHeartbeats = faults.ignoreHeartbeats;
        f.silent = faults.silent;
        f.replyDelayMs = int(faults.replyDelayMs);
        f.dropReplies = int(faults.dropReplies);
        f.corruptCrc = int(faults.corruptCrc);
        f.strayBytes = int(faults.strayBytes);
        f.segmentBytes = int(faults.segmentBytes);
        f.dropBytes = int(faults.dropBytes);
        f.corruptEvery = int(faults.corruptEvery);
        f.stallMs = int(faults.stallMs);
        f.closeAfterFrames = int(faults.closeAfterFrames);
    }

    std::string error;
    // start fills error with the reason; the program exits with 1 and starts nothing more.
    if (!cameras.start(&error)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 1;
    }
    // Printed after start, so with --port 0 each line shows the port that camera actually took.
    for (size_t k = 0; k < cameras.size(); ++k)
        std::printf("%s: listening on %s:%u\n", program.c_str(), opt.host.c_str(), unsigned(cameras[k].port()));
    // stdout is fully buffered when it is not a terminal, so without the flush a process reading
    // the listening lines through a pipe could wait for them until exit.
    std::fflush(stdout);

    int sig = 0;
    // sigwait returns an error number rather than setting errno, and the loop simply retries while
    // it is nonzero. On success sig holds whichever of the two blocked signals arrived.
    while (sigwait(&stopSignals, &sig) != 0) {
    }
    cameras.stop();
    unsigned long long frames = 0;
    // Frames are summed over every camera of the group once stop has returned.
    for (size_t k = 0; k < cameras.size(); ++k) frames += cameras[k].framesSent();
    // The report goes to stderr. The signal name is chosen only between the two signals waited for
    // above.
    std::fprintf(stderr, "%s: stopped (%s), %llu frames sent\n", program.c_str(), sig == SIGINT ? "SIGINT" : "SIGTERM", frames);
    return 0;
}

}  // namespace kor3d::sim
