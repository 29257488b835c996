/*
 * Writes and reads the tool's text formats: CSV pixel grids and statistics rows, ASCII PLY point
 * clouds and INI settings files. It also checks firmware packages. Every settings path goes
 * through orderedValues, which fixes the key names, the order they are written in, and the key set
 * that settingsFromValues requires; a setting added there changes all three. parseIni flattens
 * sections into "group/key" names, so its map matches settingsKeys and settingsValues. The
 * per-pixel and per-point paths use hand-written digit code instead of streams.
 */
#include "cli/formats.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <ostream>
#include <sstream>

namespace kor3d::cli {

namespace {

// Decimal digits of v at p, returning the end (no locale, no allocation).
char* putUnsigned(char* p, unsigned v) {
    // Ten digits cover 4294967295, the largest 32-bit unsigned. Digits are produced lowest first,
    // then copied back in reverse; the do-while writes "0" for zero. No terminator is added.
    char tmp[10];
    int n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) *p++ = tmp[--n];
    return p;
}

constexpr const char* kMeasure = "MEASURE_PARAMTER";
constexpr const char* kInput = "INPUT_COM_SETTING";
constexpr const char* kOutput = "OUTPUT_COM_SETTING";
constexpr const char* kRoi = "ROI_SETTING";
constexpr const char* kFilter = "FILTER_SETTING";

// Strips only spaces, tabs and CR, so CRLF lines read with getline come out clean; an all-blank
// line gives "".
std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string boolText(uint32_t v) { return v != 0 ? "true" : "false"; }

std::string doubleText(double v) {
    // Shortest text that reads back as the same double, as the viewer's settings files hold it.
    char buf[32];
    // Tries increasing precision until the text reads back exactly: 0.5 stops at "%.1g". Seventeen
    // significant digits reproduce any finite double.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace

// ---- CSV ----------------------------------------------------------------------------------------

void writeFrameCsv(std::ostream& out, const uint16_t* pixels) {
    // Six characters per pixel (up to five digits of a uint16 plus a comma) and one newline; the
    // buffer is reused, with one write per row. pixels must hold kWidth * kHeight values.
    std::string line;
    line.resize(size_t(kWidth) * 6 + 1);
    for (int y = 0; y < kHeight; ++y) {
        char* p = line.data();
        const uint16_t* row = pixels + size_t(y) * kWidth;
        for (int x = 0; x < kWidth; ++x) {
            if (x != 0) *p++ = ',';
            p = putUnsigned(p, row[x]);
        }
        *p++ = '\n';
        out.write(line.data(), p - line.data());
    }
}

// The trailing comma matches the one statisticsLine ends with, so both have the same number of
// columns.
const char kStatisticsHeader[] = "SaveTime,MeanDistance,MaxDistance,MinDistance,MeanAmplitude,ValidMeanAmplitude,\n";

std::string statisticsLine(const std::string& time, const FrameStatistics& s) {
    // Numbers use the stream's default formatting, with no fixed precision set here.
    std::ostringstream o;
    o << time << ',' << s.meanDistance << ',' << s.maxDistance << ',' << s.minDistance << ',' << s.meanAmplitude << ','
      << s.validAmplitude << ",\n";
    return o.str();
}

std::string statisticsTime(std::time_t t) {
    std::tm tm{};
    // localtime_r fills a local tm instead of sharing static storage between callers.
    localtime_r(&t, &tm);
    char buf[40];
    // Month, hours, minutes and seconds are zero-padded but the day is not, and date and time are
    // separated by two spaces.
    std::snprintf(buf, sizeof buf, "%04d/%02d/%d  %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// ---- PLY ----------------------------------------------------------------------------------------

int32_t toMillimetres(double metres) {
    // Truncates toward zero: 1.2345 m gives 1234 and -0.0009 m gives 0. Infinities and huge values
    // clamp to the int32 limits.
    const double mm = std::trunc(metres * 1000.0);
    // NaN is the only value that is not equal to itself.
    if (!(mm == mm)) return 0;  // NaN
    if (mm >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (mm <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(mm);
}

// Writes millimetres as metres with exactly three decimals: -1234 gives "-1.234" and 5 gives
// "0.005".
void appendMetres(std::string& out, int32_t mm) {
    // Whole range of the 32-bit value (not only two integer digits): the magnitude in 64 bits.
    int64_t m = mm;
    // The 64-bit copy lets the minimum int32 be negated without overflow.
    if (m < 0) {
        out += '-';
        m = -m;
    }
    // At most seven integer digits (2147483), a dot and three decimals fit.
    char buf[16];
    char* p = putUnsigned(buf, unsigned(m / 1000));
    const unsigned frac = unsigned(m % 1000);
    *p++ = '.';
    *p++ = char('0' + frac / 100);
    *p++ = char('0' + frac / 10 % 10);
    *p++ = char('0' + frac % 10);
    out.append(buf, p);
}

std::string plyText(const std::vector<std::array<int32_t, 3>>& pointsMm) {
    std::string out;
    // The reserve is only an estimate to limit reallocation; the output is correct either way.
    out.reserve(120 + pointsMm.size() * 24);
    out += "ply\nformat ascii 1.0\nelement vertex ";
    // The vertex count in the header is the vector's size, which matches the number of lines
    // written below.
    out += std::to_string(pointsMm.size());
    out += "\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
    for (const auto& p : pointsMm) {
        appendMetres(out, p[0]);
        out += ' ';
        appendMetres(out, p[1]);
        out += ' ';
        appendMetres(out, p[2]);
        out += '\n';
    }
    return out;
}

// ---- INI ----------------------------------------------------------------------------------------

bool SettingsRecord::operator==(const SettingsRecord& o) const {
    // Both records hold three inputs and three outputs, each compared on function and polarity.
    for (size_t i = 0; i < 3; ++i) {
        if (inputs[i].function != o.inputs[i].function || inputs[i].polarity != o.inputs[i].polarity) return false;
        if (outputs[i].function != o.outputs[i].function || outputs[i].polarity != o.outputs[i].polarity) return false;
    }
    for (size_t i = 0; i < rois.size(); ++i) {
        const RoiSetting &a = rois[i], &b = o.rois[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom || a.enable != b.enable)
            return false;
    }
    return outputDataType == o.outputDataType && pointCloudEnable == o.pointCloudEnable &&
           pointCloudMirror == o.pointCloudMirror && measureMode == o.measureMode && offset == o.offset &&
           integTime == o.integTime && roiGroup == o.roiGroup && smoothType == o.smoothType &&
           smoothTimes == o.smoothTimes && kalmanEnable == o.kalmanEnable && kalmanK == o.kalmanK &&
           kalmanNumber == o.kalmanNumber && kalmanThreshold == o.kalmanThreshold;
}

namespace {

// Same "group/name" form that parseIni produces for keys inside a section.
std::string key(const char* group, const std::string& name) { return std::string(group) + "/" + name; }
// Numbered from zero, so the first region is "ROI0_Enable".
std::string roiKey(int n, const char* field) { return "ROI" + std::to_string(n) + "_" + field; }
const char* const kRoiFields[] = {"Enable", "Left_Top_X", "Left_Top_Y", "Right_Bottom_X", "Right_Bottom_Y"};

// (group/key, value) pairs in file order.
std::vector<std::pair<std::string, std::string>> orderedValues(const SettingsRecord& r) {
    // The order of the add calls is the file order; flags become true/false and Kalman K the
    // shortest round-trip decimal.
    std::vector<std::pair<std::string, std::string>> v;
    auto add = [&v](const char* group, const std::string& name, std::string value) {
        v.emplace_back(key(group, name), std::move(value));
    };
    add(kMeasure, "Out_Put_Data_Type", std::to_string(int32_t(r.outputDataType)));
    add(kMeasure, "Point_Cloud_Enable", boolText(r.pointCloudEnable));
    add(kMeasure, "Point_Cloud_Mirror_Mode", std::to_string(int32_t(r.pointCloudMirror)));
    add(kMeasure, "Measure_Mode", std::to_string(int32_t(r.measureMode)));
    add(kMeasure, "Offset", std::to_string(int(r.offset)));
    add(kMeasure, "Integ_Time", std::to_string(r.integTime));
    for (int n = 0; n < 3; ++n)
        add(kInput, "COM_IN" + std::to_string(n + 1) + "_Function", std::to_string(int32_t(r.inputs[n].function)));
    for (int n = 0; n < 3; ++n)
        add(kInput, "COM_IN" + std::to_string(n + 1) + "_Polarity", std::to_string(int32_t(r.inputs[n].polarity)));
    for (int n = 0; n < 3; ++n)
        add(kOutput, "COM_OUT" + std::to_string(n + 1) + "_Function", std::to_string(int32_t(r.outputs[n].function)));
    for (int n = 0; n < 3; ++n)
        add(kOutput, "COM_OUT" + std::to_string(n + 1) + "_Polarity", std::to_string(int32_t(r.outputs[n].polarity)));
    add(kRoi, "Group_ID", std::to_string(int(r.roiGroup)));
    for (int n = 0; n < 8; ++n) {
        const RoiSetting& roi = r.rois[size_t(n)];
        add(kRoi, roiKey(n, "Enable"), boolText(roi.enable));
        add(kRoi, roiKey(n, "Left_Top_X"), std::to_string(roi.left));
        add(kRoi, roiKey(n, "Left_Top_Y"), std::to_string(roi.top));
        add(kRoi, roiKey(n, "Right_Bottom_X"), std::to_string(roi.right));
        add(kRoi, roiKey(n, "Right_Bottom_Y"), std::to_string(roi.bottom));
    }
    add(kFilter, "Smooth_Filter_Type", std::to_string(int32_t(r.smoothType)));
    add(kFilter, "Smooth_Filter_Times", std::to_string(r.smoothTimes));
    add(kFilter, "Kalman_Filter_Enable", boolText(r.kalmanEnable));
    add(kFilter, "Kalman_Filter_K", doubleText(r.kalmanK));
    add(kFilter, "Kalman_Filter_Number", std::to_string(r.kalmanNumber));
    add(kFilter, "Kalman_Filter_Threshold", std::to_string(r.kalmanThreshold));
    return v;
}

}  // namespace

const std::vector<std::string>& settingsKeys() {
    // Only the keys of a default record are kept; the values do not matter. The list is built
    // once, on first use.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (auto& kv : orderedValues(SettingsRecord{})) k.push_back(kv.first);
        return k;
    }();
    return keys;
}

std::map<std::string, std::string> settingsValues(const SettingsRecord& r) {
    // A map sorted by key, so file order is lost here; settingsIni uses orderedValues directly.
    std::map<std::string, std::string> m;
    for (auto& kv : orderedValues(r)) m.insert(kv);
    return m;
}

// A section header is written whenever the group prefix changes, with a blank line between
// sections. orderedValues keeps each group contiguous, so each section appears once.
std::string settingsIni(const SettingsRecord& r) {
    std::string out, group;
    for (const auto& [k, value] : orderedValues(r)) {
        const size_t slash = k.find('/');
        const std::string g = k.substr(0, slash);
        if (g != group) {
            if (!group.empty()) out += '\n';
            out += "[" + g + "]\n";
            group = g;
        }
        out += k.substr(slash + 1) + "=" + value + "\n";
    }
    return out;
}

// Skips blank lines, ';' and '#' comments and lines without '='. Keys before any section or under
// [General] stay bare. A repeated key keeps its last value.
std::map<std::string, std::string> parseIni(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line, group;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            group = trim(line.substr(1, line.size() - 2));
            continue;
        }
        // Splits at the first '=', so a value may itself contain '='.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = trim(line.substr(eq + 1));
        // One pair of surrounding double quotes is removed.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        const std::string name = trim(line.substr(0, eq));
        values[group.empty() || group == "General" ? name : group + "/" + name] = value;
    }
    return values;
}

namespace {

// Strict decimal parse within [lo, hi]; false on anything else.
bool parseInteger(const std::string& text, long long lo, long long hi, long long& out) {
    // strtoll accepts a sign, so "-1" is parsed and then refused by a lower bound of 0. Any
    // trailing character, even a space, fails the end check.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseBool(const std::string& text, uint8_t& out) {
    // Only these exact spellings are accepted; "True" or "yes" fail.
    if (text == "true" || text == "1") {
        out = 1;
        return true;
    }
    if (text == "false" || text == "0") {
        out = 0;
        return true;
    }
    return false;
}

}  // namespace

std::string settingsFromValues(const std::map<std::string, std::string>& values, SettingsRecord& record) {
    // Every expected key must be present, and the first missing one is reported in settingsKeys
    // order. Extra keys are ignored.
    for (const std::string& k : settingsKeys()) {
        if (values.find(k) == values.end()) return "missing key " + k;
    }
    // Parsing goes into a local record, and every field is tried while only the first error is
    // kept. The caller's record is written only when all fields parse.
    SettingsRecord r;
    std::string error;
    auto text = [&values](const std::string& k) -> const std::string& { return values.at(k); };
    auto integer = [&](const std::string& k, long long lo, long long hi, auto& field) {
        long long v = 0;
        if (!parseInteger(text(k), lo, hi, v)) {
            if (error.empty())
                error = k + ": \"" + text(k) + "\" is not a number " + std::to_string(lo) + ".." + std::to_string(hi);
            return;
        }
        // The value is already range-checked, so casting to the field's type keeps it unchanged.
        field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    };
    auto flag = [&](const std::string& k, auto& field) {
        uint8_t b = 0;
        if (!parseBool(text(k), b)) {
            if (error.empty()) error = k + ": \"" + text(k) + "\" is not true or false";
            return;
        }
        field = b;
    };
    const long long u32 = 4294967295LL;
    integer(key(kMeasure, "Out_Put_Data_Type"), 0, u32, r.outputDataType);
    flag(key(kMeasure, "Point_Cloud_Enable"), r.pointCloudEnable);
    integer(key(kMeasure, "Point_Cloud_Mirror_Mode"), 0, u32, r.pointCloudMirror);
    integer(key(kMeasure, "Measure_Mode"), 0, u32, r.measureMode);
    // The Offset range is that of a signed 16-bit value.
    integer(key(kMeasure, "Offset"), -32768, 32767, r.offset);
    integer(key(kMeasure, "Integ_Time"), 0, u32, r.integTime);
    for (int n = 0; n < 3; ++n) {
        const std::string i = std::to_string(n + 1);
        integer(key(kInput, "COM_IN" + i + "_Function"), 0, u32, r.inputs[n].function);
        integer(key(kInput, "COM_IN" + i + "_Polarity"), 0, u32, r.inputs[n].polarity);
        integer(key(kOutput, "COM_OUT" + i + "_Function"), 0, u32, r.outputs[n].function);
        integer(key(kOutput, "COM_OUT" + i + "_Polarity"), 0, u32, r.outputs[n].polarity);
    }
    integer(key(kRoi, "Group_ID"), 0, 255, r.roiGroup);
    for (int n = 0; n < 8; ++n) {
        RoiSetting& roi = r.rois[size_t(n)];
        flag(key(kRoi, roiKey(n, "Enable")), roi.enable);
        integer(key(kRoi, roiKey(n, "Left_Top_X")), 0, 65535, roi.left);
        integer(key(kRoi, roiKey(n, "Left_Top_Y")), 0, 65535, roi.top);
        integer(key(kRoi, roiKey(n, "Right_Bottom_X")), 0, 65535, roi.right);
        integer(key(kRoi, roiKey(n, "Right_Bottom_Y")), 0, 65535, roi.bottom);
    }
    integer(key(kFilter, "Smooth_Filter_Type"), 0, u32, r.smoothType);
    integer(key(kFilter, "Smooth_Filter_Times"), 0, u32, r.smoothTimes);
    flag(key(kFilter, "Kalman_Filter_Enable"), r.kalmanEnable);
    {
        const std::string k = key(kFilter, "Kalman_Filter_K");
        char* end = nullptr;
        const double v = std::strtod(text(k).c_str(), &end);
        // The whole text must be a finite number, so "", "1.5x", "inf" and "nan" are refused.
        if (text(k).empty() || *end != '\0' || !std::isfinite(v)) {
            if (error.empty()) error = k + ": \"" + text(k) + "\" is not a number";
        } else {
            r.kalmanK = v;
        }
    }
    integer(key(kFilter, "Kalman_Filter_Number"), 0, u32, r.kalmanNumber);
    integer(key(kFilter, "Kalman_Filter_Threshold"), 0, u32, r.kalmanThreshold);
    if (!error.empty()) return error;
    record = r;
    return std::string();
}

// ---- Firmware package ---------------------------------------------------------------------------

uint32_t packageCrc(const uint8_t* data, size_t length) {
    // Table for a reflected, byte-at-a-time CRC, built once on first call.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                if (c & 1u) c ^= 0x09823B6Eu;
                c >>= 1;
            }
            t[i] = c;
        }
        return t;
    }();
    // Starts from all ones and inverts the result at the end.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) c = table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// typeText starts as "Error" and ok stays false unless every check passes.
PackageCheck checkPackage(const std::vector<uint8_t>& file) {
    PackageCheck r;
    r.typeText = "Error";
    if (file.size() < kPackageHeaderSize) {
        r.error = "wrong firmware type (the file is shorter than its 108-byte header)";
        return r;
    }
    // Header fields are little-endian: the announced size sits at offset 4 and the stored body
    // checksum at offset 104.
    auto le32 = [&file](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
    };
    const uint8_t format = file[0];
    switch (format) {
    case 0xAA: r.typeText = "Firmware"; break;
    case 0xAB:
    case 0xAE: r.typeText = "Driver"; break;
    case 0xAD: r.typeText = "Script"; break;
    // A zero format byte passes this switch, so its checksum is still checked and reported before
    // it is rejected below.
    case 0x00: r.typeText = "Unknown"; break;
    default: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "wrong firmware type (format byte 0x%02X)", format);
        r.error = buf;
        return r;
    }
    }
    r.announcedSize = le32(4);
    r.storedCrc = le32(104);
    r.bodySize = file.size() - kPackageHeaderSize;
    // The checksum covers only the bytes after the header.
    r.bodyCrc = packageCrc(file.data() + kPackageHeaderSize, r.bodySize);
    if (r.bodyCrc != r.storedCrc) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "the file is damaged (body checksum 0x%08X, header says 0x%08X)", r.bodyCrc,
                      r.storedCrc);
        r.typeText = "Error";
        r.error = buf;
        return r;
    }
    // Reached only when the checksum matches, so a damaged zero-format file is reported as damaged
    // instead.
    if (format == 0x00) {
        r.error = "unknown package type (format byte 0x00): choose a correct firmware package";
        return r;
    }
    // The format is recorded only for an accepted package.
    r.format = format;
    r.ok = true;
    return r;
}

}  // namespace kor3d::cli
