/*
 * Describes each camera setting that the command line can read or write as a Setting row. Each
 * row's get and set closures call the KOR3D library on a device handle, and the whole table is
 * built once on first use. findSetting looks rows up by name, parseSettingValue and describeRange
 * turn user text into a checked number for a setter, and valueText turns a get result back into
 * text. The second half moves the settings-file record to and from the camera in a fixed order,
 * with a pause after each call. It also converts that record to and from grouped JSON through the
 * key/value texts of the INI functions.
 */
#include "cli/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "cli/device.h"

namespace kor3d::cli {

using nlohmann::json;

namespace {

// The largest uint32_t value as a double, used as the upper bound of every 32-bit unsigned
// setting.
constexpr double kU32 = 4294967295.0;

// Prints up to 15 significant digits in default notation, so whole numbers print without a decimal
// point (4294967295) and 2147.483647 prints unchanged.
std::string number(double v) {
    std::ostringstream o;
    o.precision(15);
    o << v;
    return o.str();
}

// Builders for the table's rows.
Setting row(std::string name, std::string help, ValueKind kind, double lo, double hi) {
    // Fills only the name, help, kind and range; get and set stay empty for the caller to fill.
    Setting s;
    s.name = std::move(name);
    s.help = std::move(help);
    s.kind = kind;
    s.lo = lo;
    s.hi = hi;
    return s;
}

// Returns the word in s.names whose value equals v, or else v as a JSON number.
json named(const Setting& s, long v) {
    for (const auto& [word, value] : s.names)
        if (value == v) return word;
    return v;
}

std::vector<Setting> buildTable() {
    // The table keeps the order in which rows are added here.
    std::vector<Setting> t;
    // The returned reference points into t and stays valid only until the next push_back. Each
    // row's closures must therefore be filled right after its add, before the next one.
    auto add = [&t](Setting s) -> Setting& {
        t.push_back(std::move(s));
        return t.back();
    };
    using K = ValueKind;

    // ---- Identity (read-only) ----
    add(row("version", "firmware version and build date", K::Text, 0, 0)).get = [](uint8_t h) -> json {
        // The library fills six bytes. The format uses bytes 3..5 as the version and bytes 0..2 as
        // a two-digit year, a month and a day.
        uint8_t v[6] = {};
        check(KOR3D_GetDeviceVersion(h, v), "reading the device version");
        char buf[48];
        std::snprintf(buf, sizeof buf, "V%u.%u.%u (20%02u/%02u/%02u)", v[3], v[4], v[5], v[0], v[1], v[2]);
        return std::string(buf);
    };
    add(row("serial", "serial number", K::Text, 0, 0)).get = [](uint8_t h) -> json {
        // The resize cuts the string at its first NUL, so the buffer's padding never reaches the
        // output.
        std::string sn(KOR3D_SN_BUFFER_SIZE, '\0');
        check(KOR3D_GetDeviceSN(h, sn.data()), "reading the serial number");
        sn.resize(std::strlen(sn.c_str()));
        return sn;
    };

    // ---- Core parameters ----
    auto byte = [&add](const char* name, const char* help, K kind, double lo, double hi,
                       uint8_t (*get)(uint8_t, uint8_t*), uint8_t (*set)(uint8_t, uint8_t),
                       std::vector<std::pair<std::string, long>> names = {}) {
        // Builds a row for a setting held in one byte. A null set leaves s.set empty.
        Setting& s = add(row(name, help, kind, lo, hi));
        s.names = std::move(names);
        const std::string n = name;
        const bool flag = kind == K::Flag;
        // The closure takes its own copies of the name, the flag and the word list, because s
        // lives in t and may move when later rows are added.
        s.get = [get, n, flag, names = s.names](uint8_t h) -> json {
            uint8_t v = 0;
            check(get(h, &v), "reading " + n);
            // Flags come back as JSON booleans. A value that has a word becomes that word
            // (output_type 2 → "simple"); other values stay numbers.
            if (flag) return v != 0;
            for (const auto& [word, value] : names)
                if (value == v) return word;
            return v;
        };
        // The double is truncated to uint8_t. parseSettingValue checks the value against lo..hi,
        // and for these rows that range fits in a byte.
        if (set != nullptr) s.set = [set, n](uint8_t h, double v) { check(set(h, uint8_t(v)), "setting " + n); };
    };
    byte("run_mode", "run mode", K::Unsigned, 0, 2, KOR3D_GetRunMode, KOR3D_SetRunMode,
         {{"standby", 0}, {"single", 1}, {"continuous", 2}});
    byte("output_type", "output data type", K::Unsigned, 0, 2, KOR3D_GetOutputDataType, KOR3D_SetOutputDataType,
         {{"amplitude", 0}, {"full", 1}, {"simple", 2}});
    byte("measure_mode", "measure mode", K::Unsigned, 1, 4, KOR3D_GetMeasureMode, KOR3D_SetMeasureMode,
         {{"common", 1}, {"short", 2}, {"dual", 3}, {"long", 4}});
    {
        // This value is 32 bits wide, so it gets its own row instead of going through byte.
        Setting& s = add(row("integration_time", "integration time, microseconds", K::Unsigned, 0, kU32));
        s.get = [](uint8_t h) -> json {
            uint32_t v = 0;
            check(KOR3D_GetIntegTime(h, &v), "reading integration_time");
            return v;
        };
        s.set = [](uint8_t h, double v) { check(KOR3D_SetIntegTime(h, uint32_t(v)), "setting integration_time"); };
    }
    byte("hdr", "high dynamic range", K::Flag, 0, 1, KOR3D_GetHDREnable, KOR3D_SetHDREnable);
    byte("flip_mirror", "image flip and mirror", K::Unsigned, 1, 4, KOR3D_GetFlipAndMirror, KOR3D_SetFlipAndMirror,
         {{"none", 1}, {"horizontal", 2}, {"vertical", 3}, {"rotation", 4}});
    byte("fps_div", "output frame-rate divider", K::Unsigned, 0, 255, KOR3D_GetOutputFpsDiv, KOR3D_SetOutputFpsDiv);
    byte("watchdog", "watchdog", K::Flag, 0, 1, KOR3D_GetWatchDogEnable, KOR3D_SetWatchDogEnable);
    {
        // Read only: the row gets no setter.
        Setting& s = add(row("temperature", "external sensor temperature, degrees Celsius", K::Real, 0, 0));
        s.get = [](uint8_t h) -> json {
            double v = 0;
            check(KOR3D_GetExternalSensorTemperature(h, &v), "reading temperature");
            return v;
        };
    }

    // ---- Pairs and groups: written whole, so a write reads the other members first ----
    auto member = [&add](std::string name, std::string help, K kind, double lo, double hi, auto read, auto write,
                         std::vector<std::pair<std::string, long>> names = {}) {
        // Builds a row for a value that shares one library call with other values. read yields a
        // double, get converts it to the JSON type given by kind, and write becomes the setter
        // unchanged.
        Setting& s = add(row(name, std::move(help), kind, lo, hi));
        s.names = std::move(names);
        s.get = [read, kind, names = s.names](uint8_t h) -> json {
            const double v = read(h);
            // Flags and reals return before the word lookup. Words are matched after truncating to
            // long.
            if (kind == K::Flag) return v != 0;
            if (kind == K::Real) return v;
            for (const auto& [word, value] : names)
                if (value == long(v)) return word;
            // Signed values come back as long and all others as unsigned long, so a negative
            // offset keeps its sign.
            if (kind == K::Signed) return long(v);
            return static_cast<unsigned long>(v);
        };
        s.set = write;
    };
    // enable and mode travel in one call. Each setter therefore reads the current pair, changes
    // its own field and writes both back, so every write costs a read first.
    struct PointCloud {
        uint8_t enable = 0, mode = 0;
    };
    auto readPc = [](uint8_t h) {
        PointCloud p;
        check(KOR3D_GetPointCloudMode(h, &p.enable, &p.mode), "reading the point-cloud mode");
        return p;
    };
    auto writePc = [](uint8_t h, const PointCloud& p) {
        check(KOR3D_SetPointCloudMode(h, p.enable, p.mode), "setting the point-cloud mode");
    };
    member("point_cloud.enable", "point clouds computed from depth frames", K::Flag, 0, 1,
           [readPc](uint8_t h) { return double(readPc(h).enable); },
           [readPc, writePc](uint8_t h, double v) { auto p = readPc(h); p.enable = uint8_t(v); writePc(h, p); });
    member("point_cloud.mode", "point-cloud axis orientation", K::Unsigned, 0, 3,
           [readPc](uint8_t h) { return double(readPc(h).mode); },
           [readPc, writePc](uint8_t h, double v) { auto p = readPc(h); p.mode = uint8_t(v); writePc(h, p); });

    // Same read-modify-write pattern as the point-cloud pair, here for the filter type and frame
    // count.
    struct Smooth {
        uint8_t type = 0;
        uint32_t times = 0;
    };
    auto readSm = [](uint8_t h) {
        Smooth s;
        check(KOR3D_GetSmoothFilter(h, &s.type, &s.times), "reading the smoothing filter");
        return s;
    };
    auto writeSm = [](uint8_t h, const Smooth& s) {
        check(KOR3D_SetSmoothFilter(h, s.type, s.times), "setting the smoothing filter");
    };
    member("smooth.type", "smoothing filter", K::Unsigned, 0, 2, [readSm](uint8_t h) { return double(readSm(h).type); },
           [readSm, writeSm](uint8_t h, double v) { auto s = readSm(h); s.type = uint8_t(v); writeSm(h, s); },
           {{"none", 0}, {"sliding", 1}, {"gaussian", 2}});
    member("smooth.times", "smoothing filter frame count", K::Unsigned, 0, kU32,
           [readSm](uint8_t h) { return double(readSm(h).times); },
           [readSm, writeSm](uint8_t h, double v) { auto s = readSm(h); s.times = uint32_t(v); writeSm(h, s); });

    struct Kalman {
        uint8_t enable = 0;
        double k = 0;
        uint32_t frames = 0, threshold = 0;
    };
    auto readKa = [](uint8_t h) {
        Kalman k;
        check(KOR3D_GetSimpleKalmanFilter(h, &k.enable, &k.k, &k.frames, &k.threshold), "reading the Kalman filter");
        return k;
    };
    // Shared by the three parameter rows; the enable row below uses its own setter.
    auto writeKa = [](uint8_t h, const Kalman& k) {
        // The library sends only the switch while the filter is off: parameters written then
        // would be lost without a word.
        if (k.enable == 0)
            throw UsageError("the Kalman parameters are only written while the filter is on "
                             "(kor3d set CAMERA kalman.enable=true kalman.k=...)");
        check(KOR3D_SetSimpleKalmanFilter(h, k.enable, k.k, k.frames, k.threshold), "setting the Kalman filter");
    };
    member("kalman.enable", "Kalman filter", K::Flag, 0, 1, [readKa](uint8_t h) { return double(readKa(h).enable); },
           [readKa](uint8_t h, double v) {
               auto k = readKa(h);
               check(KOR3D_SetSimpleKalmanFilter(h, uint8_t(v), k.k, k.frames, k.threshold), "setting the Kalman filter");
           });
    // The gain travels in thousandths of a 32-bit value, so its ceiling is kU32 / 1000 =
    // 4294967.295.
    member("kalman.k", "Kalman gain K (travels in thousandths)", K::Real, 0, kU32 / 1000.0,
           [readKa](uint8_t h) { return readKa(h).k; },
           [readKa, writeKa](uint8_t h, double v) { auto k = readKa(h); k.k = v; writeKa(h, k); });
    member("kalman.frames", "Kalman filter frame count", K::Unsigned, 0, kU32,
           [readKa](uint8_t h) { return double(readKa(h).frames); },
           [readKa, writeKa](uint8_t h, double v) { auto k = readKa(h); k.frames = uint32_t(v); writeKa(h, k); });
    member("kalman.threshold", "Kalman noise threshold", K::Unsigned, 0, kU32,
           [readKa](uint8_t h) { return double(readKa(h).threshold); },
           [readKa, writeKa](uint8_t h, double v) { auto k = readKa(h); k.threshold = uint32_t(v); writeKa(h, k); });

    // Same read-modify-write pattern again: enable and threshold are read and written back
    // together.
    struct Edge {
        uint8_t enable = 0;
        uint32_t threshold = 0;
    };
    auto readEd = [](uint8_t h) {
        Edge e;
        check(KOR3D_GetEdgeFilter(h, &e.enable, &e.threshold), "reading the edge filter");
        return e;
    };
    auto writeEd = [](uint8_t h, const Edge& e) {
        check(KOR3D_SetEdgeFilter(h, e.enable, e.threshold), "setting the edge filter");
    };
    member("edge.enable", "edge filter (kept by the library for one connection)", K::Flag, 0, 1,
           [readEd](uint8_t h) { return double(readEd(h).enable); },
           [readEd, writeEd](uint8_t h, double v) { auto e = readEd(h); e.enable = uint8_t(v); writeEd(h, e); });
    member("edge.threshold", "edge filter threshold (kept by the library for one connection)", K::Unsigned, 0, kU32,
           [readEd](uint8_t h) { return double(readEd(h).threshold); },
           [readEd, writeEd](uint8_t h, double v) { auto e = readEd(h); e.threshold = uint32_t(v); writeEd(h, e); });
    {
        // Write only: the row has a setter and no getter.
        Setting& s = add(row("invalid_points", "invalid pixels left out of point clouds (library-wide, write only)",
                             K::Flag, 0, 1));
        s.set = [](uint8_t h, double v) { check(KOR3D_SetInvalidPointEnable(h, uint8_t(v)), "setting invalid_points"); };
    }

    // ---- Calibration ----
    {
        // The range is that of int16_t, the type the library takes.
        Setting& s = add(row("offset", "distance offset, millimetres", K::Signed, -32768, 32767));
        s.get = [](uint8_t h) -> json {
            int16_t v = 0;
            check(KOR3D_GetOffset(h, &v), "reading offset");
            return v;
        };
        s.set = [](uint8_t h, double v) { check(KOR3D_SetOffset(h, int16_t(v)), "setting offset"); };
    }
    byte("optical", "optical compensation", K::Flag, 0, 1, KOR3D_GetOpticalEnable, KOR3D_SetOpticalEnable);
    byte("lens", "lens distortion correction", K::Flag, 0, 1, KOR3D_GetLensEnable, KOR3D_SetLensEnable);
    byte("temper", "temperature compensation", K::Flag, 0, 1, KOR3D_GetTemperEnable, KOR3D_SetTemperEnable);
    byte("nonlinear", "non-linearity compensation", K::Flag, 0, 1, KOR3D_GetNonlinerEnable, KOR3D_SetNonlinerEnable);
    // The phase value and its switch share one call, so they are read and written back together.
    struct Phase {
        uint16_t phase = 0;
        uint8_t enable = 0;
    };
    auto readPh = [](uint8_t h) {
        Phase p;
        check(KOR3D_GetStartPhaseConf(h, &p.phase, &p.enable), "reading the start phase");
        return p;
    };
    auto writePh = [](uint8_t h, const Phase& p) {
        check(KOR3D_SetStartPhaseConf(h, p.phase, p.enable), "setting the start phase");
    };
    member("start_phase.phase", "first phase", K::Unsigned, 0, 65535,
           [readPh](uint8_t h) { return double(readPh(h).phase); },
           [readPh, writePh](uint8_t h, double v) { auto p = readPh(h); p.phase = uint16_t(v); writePh(h, p); });
    member("start_phase.enable", "start phase", K::Flag, 0, 1, [readPh](uint8_t h) { return double(readPh(h).enable); },
           [readPh, writePh](uint8_t h, double v) { auto p = readPh(h); p.enable = uint8_t(v); writePh(h, p); });
    // Indexed by i up to KOR3D_CAMERA_PARAM_COUNT, so that count must not exceed these eight
    // names. The first four are the intrinsics.
    static const char* const kParams[] = {"cx", "cy", "fx", "fy", "k1", "k2", "p1", "p2"};
    for (int i = 0; i < KOR3D_CAMERA_PARAM_COUNT; ++i) {
        // Each read fetches the whole parameter array and returns element i.
        auto read = [i](uint8_t h) {
            double p[KOR3D_CAMERA_PARAM_COUNT] = {};
            check(KOR3D_GetCameraParam(h, p), "reading the camera parameters");
            return p[i];
        };
        // A write reads all parameters, replaces element i and sends the whole array back, so the
        // other parameters keep their values. The range given below is int32_t counted in
        // millionths: 2147483647 / 1000000 = 2147.483647.
        auto write = [i](uint8_t h, double v) {
            double p[KOR3D_CAMERA_PARAM_COUNT] = {};
            check(KOR3D_GetCameraParam(h, p), "reading the camera parameters");
            p[i] = v;
            check(KOR3D_SetCameraParam(h, p), "setting the camera parameters");
        };
        // Millionths travel as signed 32-bit values.
        member(std::string("camera.") + kParams[i], i < 4 ? "intrinsics, pixels" : "distortion coefficient", K::Real,
               -2147.483648, 2147.483647, read, write);
    }
    // Read-only calibration values, named in the order of the library's array.
    static const char* const kMisc[] = {"f1", "f2", "temperature_reference", "modulation_frequency", "minimum_amplitude"};
    for (int i = 0; i < KOR3D_MISC_READ_COUNT; ++i) {
        Setting& s = add(row(std::string("misc.") + kMisc[i], "calibration value (read only)", K::Real, 0, 0));
        s.get = [i](uint8_t h) -> json {
            double v[KOR3D_MISC_READ_COUNT] = {};
            check(KOR3D_GetMiscParam(h, v, v), "reading the misc parameters");
            return v[i];
        };
    }

    // ---- ROIs ----
    {
        // roi_group is a single byte, read and written on its own.
        Setting& s = add(row("roi_group", "ROI group", K::Unsigned, 0, 255));
        s.get = [](uint8_t h) -> json {
            uint8_t v = 0;
            check(KOR3D_GetROIGroup(h, &v), "reading roi_group");
            return v;
        };
        s.set = [](uint8_t h, double v) { check(KOR3D_SetROIGroup(h, uint8_t(v)), "setting roi_group"); };
    }
    // Each ROI gets one enable row and four edge rows, named roi0.enable, roi0.left and so on.
    for (int id = 0; id < KOR3D_MAX_ROIS; ++id) {
        const std::string prefix = "roi" + std::to_string(id) + ".";
        auto read = [id](uint8_t h) {
            KOR3D_RoiConf c{};
            check(KOR3D_GetROIConfById(h, uint8_t(id), &c), "reading ROI " + std::to_string(id));
            return c;
        };
        // The enable flag has its own library call, so it is written without reading the rectangle
        // first.
        member(prefix + "enable", "ROI enabled", K::Flag, 0, 1, [read](uint8_t h) { return double(read(h).enabled); },
               [id](uint8_t h, double v) {
                   check(KOR3D_SetROIEnable(h, uint8_t(id), uint8_t(v)), "setting ROI " + std::to_string(id));
               });
        static const char* const kEdges[] = {"left", "top", "right", "bottom"};
        // Each edge write reads the rectangle, replaces one edge and sends all four, so changing
        // left keeps top, right and bottom.
        for (int e = 0; e < 4; ++e) {
            member(prefix + kEdges[e], "ROI rectangle edge, pixels (inclusive)", K::Unsigned, 0, 65535,
                   [read, e](uint8_t h) {
                       const KOR3D_RoiConf c = read(h);
                       const uint16_t edges[4] = {c.left, c.top, c.right, c.bottom};
                       return double(edges[e]);
                   },
                   [read, id, e](uint8_t h, double v) {
                       const KOR3D_RoiConf c = read(h);
                       uint16_t edges[4] = {c.left, c.top, c.right, c.bottom};
                       edges[e] = uint16_t(v);
                       check(KOR3D_SetROIRegion(h, uint8_t(id), edges[0], edges[1], edges[2], edges[3]),
                             "setting ROI " + std::to_string(id));
                   });
        }
    }

    // ---- Digital ports ----
    for (int n = 1; n <= 3; ++n) {
        for (const bool output : {false, true}) {
            // Input n is port n and output n is port 9 + n. So in1..in3 are ports 1..3 and
            // out1..out3 are ports 10..12, matching the settings record.
            const uint8_t port = uint8_t(output ? 9 + n : n);
            using Get = uint8_t (*)(uint8_t, uint8_t, uint8_t*, uint8_t*);
            using Set = uint8_t (*)(uint8_t, uint8_t, uint8_t, uint8_t);
            const Get get = output ? KOR3D_GetComOutConf : KOR3D_GetComInConf;
            const Set set = output ? KOR3D_SetComOutConf : KOR3D_SetComInConf;
            const std::string prefix = (output ? "out" : "in") + std::to_string(n) + ".";
            auto read = [get, port](uint8_t h) {
                std::pair<uint8_t, uint8_t> fp{};
                check(get(h, port, &fp.first, &fp.second), "reading port " + std::to_string(port));
                return fp;
            };
            auto write = [set, port](uint8_t h, std::pair<uint8_t, uint8_t> fp) {
                check(set(h, port, fp.first, fp.second), "setting port " + std::to_string(port));
            };
            // Outputs accept function 0..3 and inputs 0..2. Polarity is 0..1, with the words low
            // and high.
            member(prefix + "function", output ? "output port function" : "input port function", K::Unsigned, 0,
                   output ? 3 : 2, [read](uint8_t h) { return double(read(h).first); },
                   [read, write](uint8_t h, double v) { auto fp = read(h); fp.first = uint8_t(v); write(h, fp); });
            member(prefix + "polarity", "port polarity", K::Unsigned, 0, 1,
                   [read](uint8_t h) { return double(read(h).second); },
                   [read, write](uint8_t h, double v) { auto fp = read(h); fp.second = uint8_t(v); write(h, fp); },
                   {{"low", 0}, {"high", 1}});
        }
    }
    (void)named;
    return t;
}

}  // namespace

// Built once, on the first call. C++ runs a function-local static's initializer only once, even
// when several threads call.
const std::vector<Setting>& settingsTable() {
    static const std::vector<Setting> table = buildTable();
    return table;
}

// Linear search by exact name; returns nullptr for an unknown name.
const Setting* findSetting(const std::string& name) {
    for (const Setting& s : settingsTable())
        if (s.name == name) return &s;
    return nullptr;
}

// Produces text for help and error messages. Flags give "true|false", a writable real gives
// "lo..hi" and a read-only real gives "number". Integers give their words followed by the range,
// e.g. "amplitude|full|simple (or 0..2)", or just "0..255" when there are no words.
std::string describeRange(const Setting& s) {
    switch (s.kind) {
    case ValueKind::Text: return "text";
    case ValueKind::Flag: return "true|false";
    case ValueKind::Real: return s.writable() ? number(s.lo) + ".." + number(s.hi) : "number";
    default: break;
    }
    std::string words;
    for (const auto& [word, value] : s.names) words += (words.empty() ? "" : "|") + word;
    const std::string range = number(s.lo) + ".." + number(s.hi);
    return words.empty() ? range : words + " (or " + range + ")";
}

// An empty result means success, with value holding the number. On an error value is left
// untouched, and the message names the setting and the text. The checks run in this order:
// read-only first, then exact words, then flag words, then numbers.
std::string parseSettingValue(const Setting& s, const std::string& text, double& value) {
    const std::string bad = s.name + ": \"" + text + "\" is not ";
    if (!s.writable()) return s.name + " is read-only";
    // Words must match exactly and skip the range check.
    for (const auto& [word, v] : s.names) {
        if (word == text) {
            value = double(v);
            return std::string();
        }
    }
    // Flags also accept on/off and 1/0; any other text is refused.
    if (s.kind == ValueKind::Flag) {
        if (text == "true" || text == "on" || text == "1") value = 1;
        else if (text == "false" || text == "off" || text == "0") value = 0;
        else return bad + "true or false";
        return std::string();
    }
    // This check is needed because strtod and strtoll leave end at the terminating NUL for an
    // empty string. An empty text would then pass the check below as 0.
    if (text.empty()) return bad + "a value";
    char* end = nullptr;
    // errno is cleared so that any ERANGE seen below comes from this conversion.
    errno = 0;
    double v = 0;
    if (s.kind == ValueKind::Real) {
        v = std::strtod(text.c_str(), &end);
        // The whole text must be a finite number within the range of double, so "1.5x", "inf" and
        // "nan" are refused.
        if (*end != '\0' || !std::isfinite(v) || errno != 0) return bad + "a number (" + describeRange(s) + ")";
    } else {
        // Base 10 only: for "1.5" or "0x10", end stops early and the text is refused.
        const long long n = std::strtoll(text.c_str(), &end, 10);
        if (*end != '\0' || errno != 0) return bad + "a whole number (" + describeRange(s) + ")";
        v = double(n);
    }
    // The range is inclusive. For example, fps_div=300 fails against 0..255 with: fps_div: "300"
    // is not within 0..255.
    if (v < s.lo || v > s.hi) return bad + "within " + describeRange(s);
    value = v;
    return std::string();
}

// Strings come back without quotes, booleans as true/false, floats through number() and integers
// through dump().
std::string valueText(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number_float()) return number(v.get<double>());
    return v.dump();
}

// ---- Settings-file record -----------------------------------------------------------------------

namespace {

// The viewer paces consecutive configuration commands with 10 ms pauses; so does kor3d, for
// cameras that need a moment between writes.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

}  // namespace

// Reads the record in the fixed order of the calls below, waiting 10 ms after each one. Each
// result goes through check before the wait.
SettingsRecord readSettingsRecord(uint8_t h) {
    SettingsRecord r;
    auto ok = [](uint8_t code, const char* what) {
        check(code, std::string("reading ") + what);
        pause();
    };
    // The library reports these as single bytes; they are widened into the record's 32-bit fields
    // afterwards.
    uint8_t type = 0, enable = 0, mirror = 0, mode = 0;
    ok(KOR3D_GetOutputDataType(h, &type), "the output data type");
    ok(KOR3D_GetPointCloudMode(h, &enable, &mirror), "the point-cloud mode");
    ok(KOR3D_GetMeasureMode(h, &mode), "the measure mode");
    ok(KOR3D_GetOffset(h, &r.offset), "the offset");
    ok(KOR3D_GetIntegTime(h, &r.integTime), "the integration time");
    r.outputDataType = type;
    r.pointCloudEnable = enable;
    r.pointCloudMirror = mirror;
    r.measureMode = mode;
    // Reads input ports 1..3 and output ports 10..12, alternating per index.
    for (int i = 0; i < 3; ++i) {
        uint8_t f = 0, p = 0;
        ok(KOR3D_GetComInConf(h, uint8_t(i + 1), &f, &p), "an input port");
        r.inputs[i] = {f, p};
        ok(KOR3D_GetComOutConf(h, uint8_t(i + 10), &f, &p), "an output port");
        r.outputs[i] = {f, p};
    }
    ok(KOR3D_GetROIGroup(h, &r.roiGroup), "the ROI group");
    // Eight ROIs with ids 0..7, each copied as its rectangle followed by its enable flag.
    for (uint8_t id = 0; id < 8; ++id) {
        KOR3D_RoiConf c{};
        ok(KOR3D_GetROIConfById(h, id, &c), "a ROI");
        r.rois[id] = {c.left, c.top, c.right, c.bottom, c.enabled};
    }
    uint8_t smooth = 0;
    ok(KOR3D_GetSmoothFilter(h, &smooth, &r.smoothTimes), "the smoothing filter");
    r.smoothType = smooth;
    ok(KOR3D_GetSimpleKalmanFilter(h, &r.kalmanEnable, &r.kalmanK, &r.kalmanNumber, &r.kalmanThreshold),
       "the Kalman filter");
    return r;
}

// Writes the record in the same order it is read, with the same 10 ms pause after each call. If a
// later call fails, the calls already made are not undone.
void applySettingsRecord(uint8_t h, const SettingsRecord& r) {
    auto ok = [](uint8_t code, const char* what) {
        check(code, std::string("setting ") + what);
        pause();
    };
    ok(KOR3D_SetOutputDataType(h, uint8_t(r.outputDataType)), "the output data type");
    // The enable value is reduced to 0 or 1 before it is sent.
    ok(KOR3D_SetPointCloudMode(h, uint8_t(r.pointCloudEnable != 0), uint8_t(r.pointCloudMirror)), "the point-cloud mode");
    ok(KOR3D_SetMeasureMode(h, uint8_t(r.measureMode)), "the measure mode");
    ok(KOR3D_SetOffset(h, r.offset), "the offset");
    ok(KOR3D_SetIntegTime(h, r.integTime), "the integration time");
    for (int i = 0; i < 3; ++i) {
        ok(KOR3D_SetComInConf(h, uint8_t(i + 1), uint8_t(r.inputs[i].function), uint8_t(r.inputs[i].polarity)),
           "an input port");
        ok(KOR3D_SetComOutConf(h, uint8_t(i + 10), uint8_t(r.outputs[i].function), uint8_t(r.outputs[i].polarity)),
           "an output port");
    }
    ok(KOR3D_SetROIGroup(h, r.roiGroup), "the ROI group");
    for (uint8_t id = 0; id < 8; ++id) {
        const RoiSetting& roi = r.rois[id];
        // Each ROI receives its rectangle before its enable flag.
        ok(KOR3D_SetROIRegion(h, id, roi.left, roi.top, roi.right, roi.bottom), "a ROI rectangle");
        ok(KOR3D_SetROIEnable(h, id, roi.enable), "a ROI enable flag");
    }
    ok(KOR3D_SetSmoothFilter(h, uint8_t(r.smoothType), r.smoothTimes), "the smoothing filter");
    ok(KOR3D_SetSimpleKalmanFilter(h, r.kalmanEnable, r.kalmanK, r.kalmanNumber, r.kalmanThreshold), "the Kalman filter");
}

// Builds {group: {key: value}} in settingsKeys order, splitting each "GROUP/Key" at its first
// slash. The texts true and false become booleans, and every other text is parsed as JSON.
// values.at requires settingsValues to supply every key.
nlohmann::ordered_json settingsJson(const SettingsRecord& r) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    const auto values = settingsValues(r);
    for (const std::string& k : settingsKeys()) {
        const size_t slash = k.find('/');
        const std::string& text = values.at(k);
        nlohmann::ordered_json v;
        if (text == "true" || text == "false") v = text == "true";
        else v = nlohmann::ordered_json::parse(text);
        j[k.substr(0, slash)][k.substr(slash + 1)] = v;
    }
    return j;
}

// Flattens {group: {key: value}} back into "group/key" texts and leaves their checking to
// settingsFromValues, so record changes only when every key is good.
std::string settingsFromJson(const json& j, SettingsRecord& record) {
    if (!j.is_object()) return "the file is not a JSON object of groups";
    std::map<std::string, std::string> values;
    for (const auto& [group, keys] : j.items()) {
        // Group entries that are not objects are skipped.
        if (!keys.is_object()) continue;
        for (const auto& [name, v] : keys.items()) {
            std::string text;
            // Floats go through number(), so up to 15 significant digits survive. Integers keep
            // dump()'s exact digits, strings pass unquoted, and any other JSON type is passed on
            // as its dump text.
            if (v.is_boolean()) text = v.get<bool>() ? "true" : "false";
            else if (v.is_number_float()) text = number(v.get<double>());
            else if (v.is_number()) text = v.dump();
            else if (v.is_string()) text = v.get<std::string>();
            else text = v.dump();
            values[group + "/" + name] = text;
        }
    }
    return settingsFromValues(values, record);
}

}  // namespace kor3d::cli
