/*
 * Implements the command-line tool's subcommands: listening for cameras, reading and writing
 * settings, streaming, recording to files, exporting and importing settings files, and firmware
 * upgrades. Each command first checks its arguments and any input file, throwing UsageError before
 * it connects when something is wrong. It then opens a Connection from the camera's endpoint text
 * and drives the library through it. Results go to stdout as text or as two-space JSON, and
 * progress goes to stderr. Each returns an exit code: 0, 1 on a camera or write failure, or 130
 * when the shared interrupted flag stopped it.
 */
#include "cli/commands.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

#include "KOR3D_SDK.h"
#include "cli/device.h"
#include "cli/formats.h"
#include "cli/progress.h"
#include "cli/settings.h"

namespace kor3d::cli {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Shared stop flag: the long-running loops here poll it between steps, and a command that ends
// because of it returns 130.
std::atomic<bool> interrupted{false};

// std::endl flushes, so the JSON is complete on stdout before the command returns its exit code.
void printJson(const json& j) { std::cout << j.dump(2) << std::endl; }

namespace {

// A malformed camera address becomes a UsageError here, before any connection is tried.
Endpoint endpointOf(const std::string& camera) {
    Endpoint e;
    if (std::string error = parseEndpoint(camera, e); !error.empty()) throw UsageError(error);
    return e;
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Measurement kinds: output data type and the frame event each produces.
struct MeasureKind {
    const char* name;
    uint8_t outputType;
    uint8_t event;
};
// Maps each --mode name to the output type sent to the camera and the frame event that type makes
// the queue deliver.
const MeasureKind kKinds[] = {{"full", KOR3D_OUTPUT_FULL_DEPTH, EVENT_FULL_DEPTH},
                              {"amplitude", KOR3D_OUTPUT_AMPLITUDE, EVENT_AMPLITUDE},
                              {"simple", KOR3D_OUTPUT_SIMPLE_DEPTH, EVENT_SIMPLE_DEPTH}};

// Linear search by exact name; an unknown mode is reported with the text quoted, so an empty or
// mistyped value is visible.
const MeasureKind& kindOf(const std::string& mode) {
    for (const MeasureKind& k : kKinds)
        if (mode == k.name) return k;
    throw UsageError("--mode must be full, amplitude or simple, not \"" + mode + "\"");
}

// The buffer starts as KOR3D_SN_BUFFER_SIZE zero bytes; after the library writes into it, the
// string is cut at the first NUL so the trailing zeros are not part of the serial.
std::string serialOf(uint8_t h) {
    std::string sn(KOR3D_SN_BUFFER_SIZE, '\0');
    check(KOR3D_GetDeviceSN(h, sn.data()), "reading the serial number");
    sn.resize(std::strlen(sn.c_str()));
    return sn;
}

// Reads the whole file as bytes. Only bad() counts as failure, because reaching the end sets
// eofbit and failbit, which are expected here.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Looks at the file name only, so a dot in a directory does not count: "conf.d/cam" gives "",
// "cam.tar.json" gives "json". The comparison is case-sensitive, so callers reject "CAM.INI".
std::string suffixOf(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

// ---- scan ---------------------------------------------------------------------------------------

int runScan(double seconds, bool asJson) {
    // Written as a negation so that NaN also fails: every comparison with NaN is false.
    if (!(seconds > 0 && seconds <= 600)) throw UsageError("--seconds must be more than 0 and at most 600");
    installDebugCapture();
    // Each library scan listens 2 s; repeat until the time asked for is covered.
    const int rounds = std::max(1, int(std::ceil(seconds / 2.0)));
    std::set<std::string> found;
    for (int i = 0; i < rounds && !interrupted; ++i) {
        // Zeroed each round so entries beyond count hold no text from an earlier round.
        KOR3D_IPText list[KOR3D_SCAN_MAX_DEVICES] = {};
        uint8_t count = 0;
        check(KOR3D_ScanDeviceIP(list, &count), "listening for camera announcements");
        // The count is clamped to the array size, and the last byte of each entry is forced to
        // NUL, so an oversized count or an unterminated entry cannot read past the buffer.
        for (uint8_t n = 0; n < count && n < KOR3D_SCAN_MAX_DEVICES; ++n) {
            list[n][sizeof(KOR3D_IPText) - 1] = '\0';
            found.insert(list[n]);
        }
    }
    if (asJson) {
        json j = json::array();
        for (const std::string& ip : found) j.push_back({{"address", ip}});
        printJson(j);
    } else {
        for (const std::string& ip : found) std::cout << ip << "\n";
        // The summary goes to stderr so stdout carries only addresses, one per line, for scripts.
        std::cerr << found.size() << (found.size() == 1 ? " camera" : " cameras") << " heard\n";
    }
    return 0;
}

// ---- info, get, set -----------------------------------------------------------------------------

int runInfo(const std::string& camera, bool asJson) {
    const Endpoint e = endpointOf(camera);
    Connection c(e);
    json j;
    j["camera"] = e.host + ":" + std::to_string(e.port);
    // Each name is looked up and dereferenced without a null check, so these names must stay in
    // the settings table.
    for (const char* name : {"version", "serial", "output_type", "measure_mode", "integration_time", "hdr"})
        j[name] = findSetting(name)->get(c.handle());
    json intrinsics;
    // The lens values live under "camera."-prefixed setting names; they are read as numbers and
    // printed with %.6g below.
    for (const char* p : {"cx", "cy", "fx", "fy", "k1", "k2", "p1", "p2"})
        intrinsics[p] = findSetting(std::string("camera.") + p)->get(c.handle());
    j["intrinsics"] = intrinsics;
    if (asJson) {
        printJson(j);
        return 0;
    }
    // Labels are padded to 18 columns so the values line up.
    auto line = [](const char* label, const std::string& value) { std::printf("%-18s %s\n", label, value.c_str()); };
    line("camera", j["camera"].get<std::string>());
    line("version", j["version"].get<std::string>());
    line("serial number", j["serial"].get<std::string>());
    line("output type", valueText(j["output_type"]));
    line("measure mode", valueText(j["measure_mode"]));
    line("integration time", valueText(j["integration_time"]) + " us");
    line("HDR", valueText(j["hdr"]));
    char buf[160];
    std::snprintf(buf, sizeof buf, "cx %.6g  cy %.6g  fx %.6g  fy %.6g", intrinsics["cx"].get<double>(),
                  intrinsics["cy"].get<double>(), intrinsics["fx"].get<double>(), intrinsics["fy"].get<double>());
    line("intrinsics", buf);
    std::snprintf(buf, sizeof buf, "k1 %.6g  k2 %.6g  p1 %.6g  p2 %.6g", intrinsics["k1"].get<double>(),
                  intrinsics["k2"].get<double>(), intrinsics["p1"].get<double>(), intrinsics["p2"].get<double>());
    line("distortion", buf);
    return 0;
}

int runGetList(bool asJson) {
    json j = json::array();
    for (const Setting& s : settingsTable()) {
        // A setting that is not readable is shown as "wo" whether or not it is writable.
        const char* access = s.readable() && s.writable() ? "rw" : s.readable() ? "ro" : "wo";
        if (asJson) {
            j.push_back({{"name", s.name}, {"access", access}, {"values", describeRange(s)}, {"help", s.help}});
        } else {
            std::printf("%-24s %s  %-44s %s\n", s.name.c_str(), access, describeRange(s).c_str(), s.help.c_str());
        }
    }
    if (asJson) printJson(j);
    return 0;
}

int runGet(const std::string& camera, const std::vector<std::string>& names, bool asJson) {
    // Every name is checked before the connection is opened, so a typo fails without touching the
    // camera.
    std::vector<const Setting*> wanted;
    for (const std::string& n : names) {
        const Setting* s = findSetting(n);
        if (s == nullptr) throw UsageError("unknown setting \"" + n + "\" (kor3d get --list shows the names)");
        if (!s->readable()) throw UsageError(n + " is write-only");
        wanted.push_back(s);
    }
    // No names given means every readable setting, in table order.
    if (wanted.empty()) {
        for (const Setting& s : settingsTable())
            if (s.readable()) wanted.push_back(&s);
    }
    Connection c(endpointOf(camera));
    json j = json::object();
    for (const Setting* s : wanted) {
        j[s->name] = s->get(c.handle());
        // Text lines are printed as each value is read, so a failing read leaves the earlier lines
        // on stdout.
        if (!asJson) std::cout << s->name << "=" << valueText(j[s->name]) << std::endl;
    }
    if (asJson) printJson(j);
    return 0;
}

int runSet(const std::string& camera, const std::vector<std::string>& assignments) {
    // Every value is checked before anything is sent.
    std::vector<std::pair<const Setting*, double>> writes;
    for (const std::string& a : assignments) {
        // Only the first '=' splits, so a value may itself contain '='.
        const size_t eq = a.find('=');
        if (eq == std::string::npos) throw UsageError("\"" + a + "\": expected NAME=VALUE");
        const std::string name = a.substr(0, eq);
        const Setting* s = findSetting(name);
        if (s == nullptr) throw UsageError("unknown setting \"" + name + "\" (kor3d get --list shows the names)");
        double value = 0;
        if (std::string error = parseSettingValue(*s, a.substr(eq + 1), value); !error.empty()) throw UsageError(error);
        writes.emplace_back(s, value);
    }
    // Writes go out in the order given; a setting named twice is written twice and the camera ends
    // with the later value.
    Connection c(endpointOf(camera));
    for (const auto& [s, value] : writes) s->set(c.handle(), value);
    return 0;
}

// ---- stream -------------------------------------------------------------------------------------

int runStream(const std::string& camera, const std::string& mode, double seconds, bool asJson) {
    const MeasureKind& kind = kindOf(mode);
    if (!(seconds > 0 && seconds <= 86400)) throw UsageError("--seconds must be more than 0 and at most 86400");
    // Locals are destroyed in reverse order, so declaring the queue before the Connection makes it
    // die after the disconnect; moving it below would free it while the callback may still run.
    FrameQueue queue(64, false);  // outlives the connection: the callback may run until disconnect
    Connection c(endpointOf(camera));
    const uint8_t h = c.handle();
    check(KOR3D_SetOutputDataType(h, kind.outputType), "setting the output data type");
    queue.attach(h);

    // Latency: single measurements, from the request to the decoded frame in this program.
    std::vector<double> latencies;
    Frame frame;
    // Three single shots; the median of those measured is reported as latency_ms. An interrupt
    // leaves fewer samples, and none gives 0.
    for (int i = 0; i < 3 && !interrupted; ++i) {
        const Clock::time_point asked = Clock::now();
        check(KOR3D_SetRunMode(h, KOR3D_RUN_SINGLE), "starting a single measurement");
        bool got = false;
        // Frames of other events are skipped. This wait does not poll the interrupt flag, so it
        // can last up to 3 s after an interrupt.
        while (!got && msSince(asked) < 3000) {
            if (queue.pop(frame, std::chrono::milliseconds(100)) && frame.event == kind.event) got = true;
        }
        if (!got) throw CameraError("no frame within 3 s of a single measurement", KOR3D_TIMEOUT, lastDebugLine());
        // Measured to frame.arrived, the time stamped when the frame reached the queue, not when
        // it was popped here.
        latencies.push_back(std::chrono::duration<double, std::milli>(frame.arrived - asked).count());
    }

    // On a terminal each report overwrites one line with a carriage return; otherwise each report
    // is a separate line, for logs.
    const bool terminal = isatty(fileno(stderr)) == 1;
    // The library's link counts from here on: frames the camera numbered but never delivered,
    // packets it threw away, and its own socket-to-callback latency.
    check(KOR3D_ResetLinkStats(h), "resetting the link statistics");
    const auto linkStats = [h] {
        KOR3D_LinkStats stats{};
        KOR3D_GetLinkStats(h, &stats);
        return stats;
    };
    const auto packetsDropped = [](const KOR3D_LinkStats& s) {
        return s.droppedBadChecksum + s.droppedBadHead + s.droppedBadTail + s.droppedMalformed;
    };
    check(KOR3D_SetRunMode(h, KOR3D_RUN_CONTINUOUS), "starting continuous measurement");
    const Clock::time_point start = Clock::now();
    uint64_t frames = 0, lastFrames = 0, foreign = 0;
    double maxGapMs = 0;
    Clock::time_point lastArrival{}, lastReport = start;
    // Stops on interrupt, when the requested time is up, or when the queue reports the device
    // lost, whichever comes first.
    while (!interrupted && msSince(start) < seconds * 1000.0 && !queue.deviceLost()) {
        if (queue.pop(frame, std::chrono::milliseconds(100))) {
            if (frame.event != kind.event) {
                ++foreign;
                continue;
            }
            // The first frame has no predecessor, so gaps start with the second one.
            if (frames > 0) maxGapMs = std::max(maxGapMs, std::chrono::duration<double, std::milli>(frame.arrived - lastArrival).count());
            lastArrival = frame.arrived;
            ++frames;
        }
        if (msSince(lastReport) >= 1000.0) {
            // The rate uses the real time since the last report, for example 95 frames over 1020
            // ms gives 93.1 frames/s.
            const double fps = double(frames - lastFrames) * 1000.0 / msSince(lastReport);
            const KOR3D_LinkStats now = linkStats();
            std::fprintf(stderr,
                         terminal ? "\r%7.1f frames/s  %llu frames  %llu lost  %llu dropped  latency %.2f ms  gap max %.1f ms   "
                                  : "%.1f frames/s  %llu frames  %llu lost  %llu dropped  latency %.2f ms  gap max %.1f ms\n",
                         fps, (unsigned long long)frames, (unsigned long long)now.framesLost,
                         (unsigned long long)(packetsDropped(now) + queue.dropped()), now.latencyLastUs / 1000.0, maxGapMs);
            lastReport = Clock::now();
            lastFrames = frames;
        }
    }
    const double elapsed = msSince(start) / 1000.0;
    // Read before switching to standby, so the counts cover only the continuous run.
    const KOR3D_LinkStats link = linkStats();
    check(KOR3D_SetRunMode(h, KOR3D_RUN_STANDBY), "stopping measurement");
    if (terminal) std::fputc('\n', stderr);
    std::sort(latencies.begin(), latencies.end());

    json j{{"mode", kind.name},
           {"seconds", elapsed},
           {"frames", frames},
           {"frames_per_second", elapsed > 0 ? double(frames) / elapsed : 0.0},
           {"dropped", queue.dropped()},
           {"lost", link.framesLost},
           {"packets_dropped", packetsDropped(link)},
           {"link_latency_mean_ms", link.latencyMeanUs / 1000.0},
           {"link_latency_max_ms", link.latencyMaxUs / 1000.0},
           {"max_interval_ms", maxGapMs},
           {"latency_ms", latencies.empty() ? 0.0 : latencies[latencies.size() / 2]},
           {"device_lost", queue.deviceLost()},
           {"interrupted", interrupted.load()}};
    if (asJson) {
        printJson(j);
    } else {
        std::printf("%s: %llu frames in %.1f s, %.1f frames/s, %llu lost, %llu dropped, max interval %.1f ms, "
                    "latency %.1f ms (socket to callback: mean %.2f ms, max %.2f ms)\n",
                    kind.name, (unsigned long long)frames, elapsed, j["frames_per_second"].get<double>(),
                    (unsigned long long)link.framesLost, (unsigned long long)(packetsDropped(link) + queue.dropped()),
                    maxGapMs, j["latency_ms"].get<double>(), link.latencyMeanUs / 1000.0, link.latencyMaxUs / 1000.0);
    }
    // A lost device takes precedence over an interrupt and gives exit code 1.
    if (queue.deviceLost()) {
        std::fprintf(stderr, "kor3d: the camera stopped answering heartbeats\n");
        return 1;
    }
    return interrupted ? 130 : 0;
}

// ---- record -------------------------------------------------------------------------------------

int runRecord(const RecordOptions& o) {
    const bool ply = o.format == "ply";
    if (!ply && o.format != "csv") throw UsageError("--format must be csv or ply, not \"" + o.format + "\"");
    // PLY always uses full depth; csv validates --mode here, and a PLY run with any other mode is
    // rejected on the next line.
    const MeasureKind& kind = kindOf(ply ? "full" : o.mode);
    if (ply && o.mode != "full") throw UsageError("PLY recordings are of full-depth frames (--mode full)");
    const unsigned maxFrames = ply ? 2000 : 10000;
    if (o.frames < 1 || o.frames > maxFrames)
        throw UsageError("--frames must be 1.." + std::to_string(maxFrames) + " for " + o.format);
    if (o.out.empty()) throw UsageError("--out DIR is required");
    // A name containing '/' could put files outside the chosen folder, so only plain names pass.
    if (o.name.empty() || o.name.find('/') != std::string::npos) throw UsageError("--name must be a plain file name");
    const Endpoint e = endpointOf(o.camera);

    // Where the files go, as the viewer lays them out: a "Distance", "Amplitude" or "PointCloud"
    // folder, or the statistics file itself for simple depth.
    const char* folderName = ply ? "PointCloud" : kind.event == EVENT_AMPLITUDE ? "Amplitude" : "Distance";
    const bool simple = kind.event == EVENT_SIMPLE_DEPTH;
    const fs::path folder = simple ? fs::path(o.out) : fs::path(o.out) / folderName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw UsageError("cannot create " + folder.string() + ": " + ec.message());

    // Disk: the viewer's budget per frame, 90 % of the free space in units of 1,044,480 bytes.
    struct statvfs vfs {};
    // Skipped for simple depth, which writes a single growing file, and skipped when statvfs
    // fails. Example: 10,000,000,000 bytes free gives 10e9 / 1,044,480 * 0.9 = 8616 units, enough
    // for 1436 PLY frames at 6 units or 5385 csv frames at 1.6.
    if (!simple && statvfs(folder.c_str(), &vfs) == 0) {
        const double units = double(vfs.f_bavail) * double(vfs.f_frsize) / 1044480.0 * 0.9;
        const double perFrame = ply ? 6.0 : 1.6;
        if (double(o.frames) * perFrame > units) {
            std::fprintf(stderr, "kor3d: not enough disk space in %s: at most %llu frames fit\n", folder.c_str(),
                         (unsigned long long)(units / perFrame));
            return 1;
        }
    }

    FrameQueue queue(16, !simple);
    Connection c(e);
    const uint8_t h = c.handle();
    std::string serial = serialOf(h);
    // A serial longer than 7 characters loses its first 7, so a 12-character serial contributes
    // its last 5.
    const std::string stem = (serial.size() > 7 ? serial.substr(7) : serial) + "+" + o.name;
    check(KOR3D_SetOutputDataType(h, kind.outputType), "setting the output data type");
    uint8_t pcEnable = 0, pcMode = 0;
    // The current point-cloud setting is saved so it can be restored after the run; only the
    // enable flag is changed, and the mode is kept.
    if (ply) {
        check(KOR3D_GetPointCloudMode(h, &pcEnable, &pcMode), "reading the point-cloud mode");
        check(KOR3D_SetPointCloudMode(h, 1, pcMode), "switching point clouds on");
    }
    // PLY files are built from the point-cloud event, not from the full-depth event the output
    // type would otherwise yield.
    const uint8_t wantedEvent = ply ? uint8_t(EVENT_DEPTH_POINT_CLOUD) : kind.event;
    queue.attach(h);

    std::ofstream statistics;
    const fs::path statisticsPath = folder / (stem + ".csv");
    if (simple) {
        statistics.open(statisticsPath, std::ios::binary | std::ios::trunc);
        if (!statistics) throw UsageError("cannot write " + statisticsPath.string());
        statistics << kStatisticsHeader;
    }

    check(KOR3D_SetRunMode(h, KOR3D_RUN_CONTINUOUS), "starting continuous measurement");
    Progress progress("recording", o.frames);
    progress.update(0);
    unsigned written = 0;
    std::string failure;
    Frame frame;
    // The 5 s timeout is restarted by any frame, even one of an unwanted event, because lastFrame
    // is set before the event check.
    Clock::time_point lastFrame = Clock::now();
    std::vector<std::array<int32_t, 3>> points;
    while (written < o.frames && !interrupted) {
        if (queue.deviceLost()) {
            failure = "the camera stopped answering heartbeats";
            break;
        }
        if (!queue.pop(frame, std::chrono::milliseconds(100))) {
            if (msSince(lastFrame) > 5000) {
                failure = "no frame for 5 s";
                break;
            }
            continue;
        }
        lastFrame = Clock::now();
        if (frame.event != wantedEvent) continue;
        bool ok = true;
        if (simple) {
            // One line per frame, flushed at once, so every recorded line is on disk even if the
            // run stops later; ok then reflects any write error on the stream.
            statistics << statisticsLine(statisticsTime(std::time(nullptr)), frame.stats);
            statistics.flush();
            ok = bool(statistics);
        } else {
            // Files are numbered by frames written, so the numbers run 0 to n-1 without holes even
            // when frames of other events are skipped.
            const fs::path path = folder / (stem + "_" + std::to_string(written) + (ply ? ".ply" : ".csv"));
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            if (ply) {
                // The buffer is reused across frames and only resized, avoiding a new allocation
                // each frame.
                points.resize(frame.points.size());
                for (size_t i = 0; i < frame.points.size(); ++i)
                    points[i] = {toMillimetres(frame.points[i].x), toMillimetres(frame.points[i].y),
                                 toMillimetres(frame.points[i].z)};
                out << plyText(points);
            } else if (frame.image.size() == kPixels) {
                writeFrameCsv(out, frame.image.data());
            }
            out.close();
            ok = bool(out);
            if (!ok) failure = "cannot write " + path.string();
        }
        if (!ok) {
            // Only the simple-depth branch reaches here without a message, so the message names
            // the statistics file.
            if (failure.empty()) failure = "cannot write " + statisticsPath.string();
            break;
        }
        ++written;
        progress.update(written);
    }
    progress.finish();
    // Standby and the point-cloud setting are restored whatever ended the loop; their return codes
    // are not checked.
    KOR3D_SetRunMode(h, KOR3D_RUN_STANDBY);
    if (ply) KOR3D_SetPointCloudMode(h, pcEnable, pcMode);
    if (simple) statistics.close();

    const std::string where = simple ? statisticsPath.string() : folder.string();
    json j{{"format", o.format},     {"mode", kind.name},           {"frames_requested", o.frames},
           {"frames_written", written}, {"path", where},             {"interrupted", interrupted.load()},
           {"dropped", queue.dropped()}};
    if (!failure.empty()) j["error"] = failure;
    if (o.json) {
        printJson(j);
    } else {
        std::printf("%s %u of %u frames to %s\n", interrupted ? "interrupted: wrote" : "wrote", written, o.frames,
                    where.c_str());
    }
    // A write failure or lost camera takes precedence over an interrupt and gives 1.
    if (!failure.empty()) {
        std::fprintf(stderr, "kor3d: %s\n", failure.c_str());
        return 1;
    }
    return interrupted ? 130 : 0;
}

// ---- config -------------------------------------------------------------------------------------

int runConfigExport(const std::string& camera, const std::string& file) {
    const std::string suffix = suffixOf(file);
    // The suffix is checked before connecting, so a wrong name fails without contacting the
    // camera.
    if (suffix != "ini" && suffix != "json") throw UsageError("the settings file must end in .ini or .json");
    Connection c(endpointOf(camera));
    const SettingsRecord r = readSettingsRecord(c.handle());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (suffix == "json") out << settingsJson(r).dump(2) << "\n";
    else out << settingsIni(r);
    out.close();
    // Checked after close() so that errors flushing the buffered text are caught too.
    if (!out) throw UsageError("cannot write " + file);
    std::fprintf(stderr, "settings of %s written to %s\n", camera.c_str(), file.c_str());
    return 0;
}

int runConfigImport(const std::string& camera, const std::string& file) {
    const std::string suffix = suffixOf(file);
    if (suffix != "ini" && suffix != "json") throw UsageError("the settings file must end in .ini or .json");
    std::string text;
    if (!readFile(file, text)) throw UsageError("cannot read " + file);
    SettingsRecord r;
    std::string error;
    if (suffix == "json") {
        // Parsed with exceptions disabled; invalid text yields a discarded value that is turned
        // into an error message.
        const json j = json::parse(text, nullptr, false);
        error = j.is_discarded() ? std::string("not valid JSON") : settingsFromJson(j, r);
    } else {
        error = settingsFromValues(parseIni(text), r);
    }
    // The whole file is validated before connecting, so a bad file changes nothing on the camera.
    if (!error.empty()) throw UsageError(file + ": " + error + "; nothing was sent to the camera");
    Connection c(endpointOf(camera));
    uint8_t mode = 0;
    // Continuous measurement is stopped before settings are applied; if the run mode cannot be
    // read, the settings are applied without stopping.
    if (KOR3D_GetRunMode(c.handle(), &mode) == KOR3D_OK && mode == KOR3D_RUN_CONTINUOUS)
        check(KOR3D_SetRunMode(c.handle(), KOR3D_RUN_STANDBY), "stopping continuous measurement");
    applySettingsRecord(c.handle(), r);
    std::fprintf(stderr, "settings from %s loaded into %s\n", file.c_str(), camera.c_str());
    return 0;
}

// ---- firmware -----------------------------------------------------------------------------------

int runFirmware(const std::string& camera, const std::string& file, bool asJson) {
    const Endpoint e = endpointOf(camera);
    std::string text;
    if (!readFile(file, text)) throw UsageError("cannot open " + file);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    // The package is validated before connecting, so a bad file never reaches the camera.
    const PackageCheck pkg = checkPackage(bytes);
    if (!pkg.ok) throw UsageError(file + ": " + pkg.error);
    std::fprintf(stderr, "%s: %s package, %zu bytes of body, announced size %u, checksum 0x%08X\n", file.c_str(),
                 pkg.typeText.c_str(), pkg.bodySize, pkg.announcedSize, pkg.bodyCrc);

    Connection c(e);
    const uint8_t h = c.handle();
    uint8_t mode = 0;
    if (KOR3D_GetRunMode(h, &mode) == KOR3D_OK && mode == KOR3D_RUN_CONTINUOUS)
        check(KOR3D_SetRunMode(h, KOR3D_RUN_STANDBY), "stopping continuous measurement");
    // The transfer's exchanges take the link; the heartbeat pauses meanwhile and always resumes.
    check(KOR3D_StopHeartbeat(h), "pausing the heartbeat");
    // The destructor resumes the heartbeat on every way out, including the throws below. It is
    // built only after the pause succeeded, so a failed pause does not trigger a resume.
    struct HeartbeatBack {
        uint8_t h;
        ~HeartbeatBack() { KOR3D_RecoverHeartbeat(h); }
    } heartbeatBack{h};

    check(KOR3D_SetFirmwareInfo(h, pkg.format, pkg.announcedSize), "announcing the package");
    const uint8_t* body = bytes.data() + kPackageHeaderSize;
    // Rounds up so a partial last frame is sent: a 2500-byte body in 1024-byte frames gives 3
    // frames, the last of 452 bytes.
    const size_t frames = (pkg.bodySize + kFirmwareFrameSize - 1) / kFirmwareFrameSize;
    Progress progress("firmware", frames);
    progress.update(0);
    size_t sent = 0;
    for (; sent < frames && !interrupted; ++sent) {
        const size_t at = sent * kFirmwareFrameSize;
        const size_t length = std::min(kFirmwareFrameSize, pkg.bodySize - at);
        // Zero-filled so the short last frame is padded with zeros, while the real length is what
        // gets passed to the camera.
        uint8_t buffer[kFirmwareFrameSize] = {};
        std::memcpy(buffer, body + at, length);
        const uint8_t code = KOR3D_FwFrameWrite(h, buffer, int(length));
        if (code != KOR3D_OK) {
            // A frame the camera did not take leaves a hole in the image: stop rather than
            // overwrite the firmware with it.
            progress.finish();
            throw CameraError("firmware frame " + std::to_string(sent + 1) + " of " + std::to_string(frames) +
                                  " refused; the transfer was stopped before the overwrite",
                              code, lastDebugLine());
        }
        progress.update(sent + 1);
    }
    progress.finish();
    // Because the overwrite is never issued, an interrupted transfer leaves the running firmware
    // as it was.
    if (interrupted) {
        std::fprintf(stderr, "kor3d: interrupted after %zu of %zu frames; the firmware was not overwritten\n", sent, frames);
        return 130;
    }
    // Reached only after every frame was accepted and no interrupt occurred, so the overwrite
    // never uses an incomplete image.
    check(KOR3D_FwFrameOverWrite(h), "finishing the upgrade");
    if (asJson) {
        printJson({{"file", file}, {"type", pkg.typeText}, {"frames", frames}, {"bytes", pkg.bodySize}, {"result", "ok"}});
    } else {
        std::printf("upgrade succeeded: %zu frames, %zu bytes\n", frames, pkg.bodySize);
    }
    return 0;
}

}  // namespace kor3d::cli
