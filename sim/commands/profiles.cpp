// Profiles (0xA9 save, 0xAA clear, 0xAB restore) and the state file of Options::statePath.
//
// A profile is the camera's configuration as text, one setting per line ("roi 0 3 0101..."):
// readable in the state file, and a saved profile can be compared with what was written.
#include "sim/commands/profiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "commands/network_codec.h"
#include "sim/camera.h"
#include "sim/commands/stored_settings.h"

namespace kor3d::sim {
namespace {

namespace profile = cmd::profile;

// Every saved profile text starts with kConfigurationTag, and loadConfiguration refuses a text
// whose first line differs. Every state file starts with kStateTag, and powerOn ignores a file
// that starts with anything else.
constexpr const char* kConfigurationTag = "kor3d-sim-configuration 1";
constexpr const char* kStateTag = "kor3d-sim-state 1";

// Writes each byte as two uppercase hex digits with no separators; for example {0x0A, 0xFF}
// becomes "0AFF". An empty vector becomes "-" so the field never vanishes from a whitespace-split
// line and bytesOf can still read it back as empty.
std::string hexOf(const std::vector<uint8_t>& v) {
    if (v.empty()) return "-";
    std::string out;
    char buf[3];
    for (uint8_t b : v) {
        std::snprintf(buf, sizeof buf, "%02X", unsigned(b));
        out += buf;
    }
    return out;
}

// The inverse of hexOf: "-" gives an empty vector, an odd length is refused, and each pair of
// characters is read with %2X; for example "0AFF" gives {0x0A, 0xFF}.
std::optional<std::vector<uint8_t>> bytesOf(const std::string& hex) {
    if (hex == "-") return std::vector<uint8_t>{};
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        if (std::sscanf(hex.c_str() + i, "%2X", &v) != 1) return std::nullopt;
        out.push_back(uint8_t(v));
    }
    return out;
}

// Record layouts of the text form.
using RoiRecord = cmd::Fields<uint8_t, uint8_t, uint16_t, uint16_t, uint16_t, uint16_t>;
using ThresholdRecord = cmd::Fields<uint8_t, uint32_t, uint32_t, uint8_t, uint8_t, uint8_t>;
using SolidRecord = cmd::Fields<uint8_t, uint8_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                uint16_t, uint16_t>;
using EthernetRecord = cmd::Fields<uint32_t, uint32_t, uint32_t, uint16_t>;

// Writes the head record and then one ThresholdRecord per threshold, with bools stored as 0/1
// bytes. readRoi accepts only this exact length, RoiRecord::kSize + kRoiThresholds *
// ThresholdRecord::kSize.
std::vector<uint8_t> roiBytes(const RoiConfig& r) {
    std::vector<uint8_t> out;
    RoiRecord::append(out, r.firstByte, uint8_t(r.enabled), r.rect.left, r.rect.top, r.rect.right, r.rect.bottom);
    for (const RoiThreshold& t : r.thresholds)
        ThresholdRecord::append(out, uint8_t(t.enabled), t.first, t.second, uint8_t(t.flag), t.referenceType,
                                t.alarmType);
    return out;
}

// Returns false, leaving r untouched, unless the length is exact. That exact-size check is what
// lets each threshold record below be dereferenced without testing the optional. Any nonzero
// enabled or flag byte reads as true.
bool readRoi(const std::vector<uint8_t>& bytes, RoiConfig& r) {
    const auto head = RoiRecord::read(bytes);
    if (!head || bytes.size() != RoiRecord::kSize + kRoiThresholds * ThresholdRecord::kSize) return false;
    uint8_t enabled = 0;
    std::tie(r.firstByte, enabled, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom) = *head;
    r.enabled = enabled != 0;
    size_t at = RoiRecord::kSize;
    for (RoiThreshold& t : r.thresholds) {
        uint8_t on = 0, flag = 0;
        std::tie(on, t.first, t.second, flag, t.referenceType, t.alarmType) = *ThresholdRecord::read(bytes, at);
        t.enabled = on != 0;
        t.flag = flag != 0;
        at += ThresholdRecord::kSize;
    }
    return true;
}

// Writes a single SolidRecord, with enabled stored as a 0/1 byte; readSolid requires exactly
// SolidRecord::kSize bytes back.
std::vector<uint8_t> solidBytes(const SolidRoiConfig& s) {
    std::vector<uint8_t> out;
    SolidRecord::append(out, s.firstByte, uint8_t(s.enabled), s.rect.left, s.rect.top, s.rect.right, s.rect.bottom,
                        s.referenceMm, s.rangeMaxMm, s.rangeMinMm, s.alarmThresholdMm);
    return out;
}

bool readSolid(const std::vector<uint8_t>& bytes, SolidRoiConfig& s) {
    const auto v = SolidRecord::read(bytes);
    if (!v || bytes.size() != SolidRecord::kSize) return false;
    uint8_t enabled = 0;
    std::tie(s.firstByte, enabled, s.rect.left, s.rect.top, s.rect.right, s.rect.bottom, s.referenceMm,
             s.rangeMaxMm, s.rangeMinMm, s.alarmThresholdMm) = *v;
    s.enabled = enabled != 0;
    return true;
}

// Produces 14 bytes: the 4 address bytes, the 4 mask bytes, the 4 gateway bytes, then the port as
// 2 bytes. readEthernet below reads the port back little-endian from offset 12.
std::vector<uint8_t> ethernetBytes(const CameraState::Ethernet& e) {
    std::vector<uint8_t> out(e.address.begin(), e.address.end());
    out.insert(out.end(), e.mask.begin(), e.mask.end());
    out.insert(out.end(), e.gateway.begin(), e.gateway.end());
    cmd::Fields<uint16_t>::append(out, e.port);
    return out;
}

// Any length other than 14 is refused and e is left unchanged, so a bad state-file line keeps the
// previous saved configuration.
bool readEthernet(const std::vector<uint8_t>& b, CameraState::Ethernet& e) {
    if (b.size() != 14) return false;
    std::copy(b.begin(), b.begin() + 4, e.address.begin());
    std::copy(b.begin() + 4, b.begin() + 8, e.mask.begin());
    std::copy(b.begin() + 8, b.begin() + 12, e.gateway.begin());
    e.port = cmd::loadLe<uint16_t>(b.data() + 12);
    return true;
}

// Applies one line of the text form; false for a line it does not understand.
bool applyLine(CameraState& s, const std::string& line) {
    // The first word picks the record. "input", "output" and "setting" take one key and then hex.
    // "roi" and "solid" take a group, an index and then hex; for example "roi 1 2 <hex>" loads ROI
    // 2 of group 1. Every other known word takes the hex directly.
    std::istringstream in(line);
    std::string what;
    in >> what;
    // A blank or whitespace-only line counts as understood and changes nothing.
    if (what.empty()) return true;
    if (what == "roi" || what == "solid" || what == "input" || what == "output" || what == "setting") {
        std::string first, second, hex;
        if (what == "input" || what == "output" || what == "setting") in >> first >> hex;
        else in >> first >> second >> hex;
        const auto bytes = bytesOf(hex);
        if (!bytes) return false;
        if (what == "setting") {
            // Setting keys are not checked against any table, so any key in the text is stored as
            // given.
            s.settings[first] = *bytes;
            return true;
        }
        const int a = std::atoi(first.c_str());
        if (what == "input" || what == "output") {
            // Port lines accept only index 0, 1 or 2 and exactly two bytes, which are taken as
            // function then polarity.
            if (a < 0 || a >= 3 || bytes->size() != 2) return false;
            (what == "input" ? s.inputs : s.outputs)[size_t(a)] = CameraState::Port{(*bytes)[0], (*bytes)[1]};
            return true;
        }
        const int k = std::atoi(second.c_str());
        // Both the group and the index are range-checked before any array is indexed. The record
        // itself must then pass readRoi's or readSolid's exact-length check.
        if (a < 0 || a >= kRoiGroups || k < 0 || k >= kRoisPerGroup) return false;
        RoiGroup& g = s.roiGroups[size_t(a)];
        return what == "roi" ? readRoi(*bytes, g.rois[size_t(k)]) : readSolid(*bytes, g.solid[size_t(k)]);
    }
    std::string hex;
    in >> hex;
    const auto bytes = bytesOf(hex);
    if (!bytes) return false;
    // Each single-byte key must carry exactly one byte. camera_params must carry 4 bytes per
    // parameter, read back as little-endian int32 values in order.
    if (what == "output_kind" && bytes->size() == 1) s.outputKind = (*bytes)[0];
    else if (what == "depth_form" && bytes->size() == 1) s.depthForm = (*bytes)[0];
    else if (what == "roi_group" && bytes->size() == 1) s.roiGroup = (*bytes)[0];
    else if (what == "camera_params" && bytes->size() == 4 * s.cameraParams.size()) {
        for (size_t i = 0; i < s.cameraParams.size(); ++i) s.cameraParams[i] = cmd::loadLe<int32_t>(bytes->data() + 4 * i);
    } else return false;
    return true;
}

// The configuration to fall back to: a fresh camera's.
void resetConfiguration(CameraState& s) {
    // Only the configuration fields are copied from a default-constructed CameraState. Both
    // profiles and both Ethernet configurations are left alone, so restoring defaults never loses
    // saved data or the running network settings.
    const CameraState fresh;
    s.outputKind = fresh.outputKind;
    s.depthForm = fresh.depthForm;
    s.cameraParams = fresh.cameraParams;
    s.roiGroup = fresh.roiGroup;
    s.roiGroups = fresh.roiGroups;
    s.inputs = fresh.inputs;
    s.outputs = fresh.outputs;
    s.settings = fresh.settings;
}

// One handler serves both save commands and tells user from factory by matching the request again.
// The snapshot is written to the state file at once, so it survives a restart.
Reply saveProfile(HandlerContext& ctx, const Request& req) {
    const cmd::View v = viewOf(req);
    const bool user = profile::kSaveUser.matches(v.data, v.size);
    if (!user && !profile::kSaveFactory.matches(v.data, v.size)) return noReply();
    (user ? ctx.state.userProfile : ctx.state.factoryProfile) = saveConfiguration(ctx.state);
    persistState(ctx);
    ctx.log(std::string("profile saved to ") + (user ? "user" : "factory"));
    return ack();
}

// Once the user profile is cleared, applyPowerOnConfiguration falls back to the factory profile at
// the next power-on, or to the defaults if that is empty too.
Reply clearProfile(HandlerContext& ctx, const Request& req) {
    const cmd::View v = viewOf(req);
    const bool user = profile::kClearUser.matches(v.data, v.size);
    if (!user && !profile::kClearFactory.matches(v.data, v.size)) return noReply();
    (user ? ctx.state.userProfile : ctx.state.factoryProfile).clear();
    persistState(ctx);
    ctx.log(std::string(user ? "user" : "factory") + " profile cleared");
    return ack();
}

// The factory profile (or a fresh camera's configuration) becomes the running one.
Reply restoreFactory(HandlerContext& ctx, const Request& req) {
    const cmd::View v = viewOf(req);
    if (!profile::kRestoreFactory.matches(v.data, v.size)) return noReply();
    // An empty or unreadable factory profile leaves the running configuration at the defaults. The
    // result is not persisted and the saved profiles are untouched, so only the running state
    // changes.
    if (ctx.state.factoryProfile.empty() || !loadConfiguration(ctx.state, ctx.state.factoryProfile))
        resetConfiguration(ctx.state);
    ctx.log("factory profile restored");
    return ack();
}

// At power-on: load the state file, then run with the saved configuration.
void powerOn(HandlerContext& ctx) {
    // The state file holds the tag line, an "ethernet <hex>" line, then "[user]" and "[factory]"
    // sections whose lines are gathered back into profile texts. A missing file is skipped without
    // a log entry. applyPowerOnConfiguration runs in every case, so the camera still starts from
    // whatever profiles were read.
    const std::string& path = ctx.options.statePath;
    if (!path.empty()) {
        std::ifstream file(path);
        std::string line;
        if (file && std::getline(file, line) && line == kStateTag) {
            std::string* section = nullptr;
            while (std::getline(file, line)) {
                if (line == "[user]") section = &ctx.state.userProfile;
                else if (line == "[factory]") section = &ctx.state.factoryProfile;
                else if (line.rfind("ethernet ", 0) == 0) {
                    const auto b = bytesOf(line.substr(9));
                    if (!b || !readEthernet(*b, ctx.state.ethernetSaved)) ctx.log("state file: bad Ethernet line");
                    // Ending the current section here means lines after the Ethernet line are
                    // dropped until the next section header.
                    section = nullptr;
                } else if (section != nullptr) *section += line + "\n";
            }
        } else if (file) {
            ctx.log("state file " + path + " not recognised, ignored");
        }
    }
    applyPowerOnConfiguration(ctx);
}

// Each entry binds a (code, sub-function) pair to a handler; the two save pairs share one handler
// and so do the two clear pairs.
const CommandRegistration registrations[] = {
    {profile::kSaveUser.code, profile::kSaveUser.head[0], saveProfile},
    {profile::kSaveFactory.code, profile::kSaveFactory.head[0], saveProfile},
    {profile::kClearUser.code, profile::kClearUser.head[0], clearProfile},
    {profile::kClearFactory.code, profile::kClearFactory.head[0], clearProfile},
    {profile::kRestoreFactory.code, profile::kRestoreFactory.head[0], restoreFactory},
};
// Registers powerOn to run at start-up.
const PowerOnRegistration powerOnRegistration{powerOn};

}  // namespace

// Writes the tag and then one line per setting in a fixed order. Every ROI and every solid ROI of
// every group is written, enabled or not, followed by every port and every stored setting in map
// order. Single-byte fields go through hexOf({x}), and camera_params is the concatenation of all
// the int32 parameters.
std::string saveConfiguration(const CameraState& s) {
    std::ostringstream out;
    out << kConfigurationTag << "\n";
    out << "output_kind " << hexOf({s.outputKind}) << "\n";
    out << "depth_form " << hexOf({s.depthForm}) << "\n";
    std::vector<uint8_t> params;
    for (int32_t v : s.cameraParams) cmd::Fields<int32_t>::append(params, v);
    out << "camera_params " << hexOf(params) << "\n";
    out << "roi_group " << hexOf({s.roiGroup}) << "\n";
    for (size_t g = 0; g < s.roiGroups.size(); ++g)
        for (size_t k = 0; k < size_t(kRoisPerGroup); ++k) {
            out << "roi " << g << " " << k << " " << hexOf(roiBytes(s.roiGroups[g].rois[k])) << "\n";
            out << "solid " << g << " " << k << " " << hexOf(solidBytes(s.roiGroups[g].solid[k])) << "\n";
        }
    for (size_t i = 0; i < s.inputs.size(); ++i)
        out << "input " << i << " " << hexOf({s.inputs[i].function, s.inputs[i].polarity}) << "\n";
    for (size_t i = 0; i < s.outputs.size(); ++i)
        out << "output " << i << " " << hexOf({s.outputs[i].function, s.outputs[i].polarity}) << "\n";
    for (const auto& [key, bytes] : s.settings) out << "setting " << key << " " << hexOf(bytes) << "\n";
    return out.str();
}

// Resetting first means any failure leaves the defaults in place. Lines are applied to a copy, so
// one bad line discards the whole text rather than leaving half of it applied. Settings the text
// does not mention keep their default values, and a text without the tag line returns false before
// any line is read.
bool loadConfiguration(CameraState& state, const std::string& text) {
    resetConfiguration(state);
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kConfigurationTag) return false;
    // The copy also carries the profiles and Ethernet fields, which no line can change, so moving
    // it back leaves them as they were.
    CameraState loaded = state;
    while (std::getline(in, line))
        if (!applyLine(loaded, line)) return false;
    state = std::move(loaded);
    return true;
}

// A non-empty user profile wins over the factory profile. An unreadable one is only logged,
// because loadConfiguration has already left the defaults in place.
void applyPowerOnConfiguration(HandlerContext& ctx) {
    CameraState& s = ctx.state;
    const std::string& saved = !s.userProfile.empty() ? s.userProfile : s.factoryProfile;
    if (saved.empty()) resetConfiguration(s);
    else if (!loadConfiguration(s, saved)) ctx.log("saved profile unreadable, defaults used");
    // The running Ethernet configuration is replaced by the saved one, so a 0xB9 write that was
    // never saved is lost at power-on.
    s.ethernet = s.ethernetSaved;
}

// Truncates the file and rewrites all of it on every call. Each profile line ends in a newline, so
// the "[factory]" header always starts on its own line. With no path, nothing is written and the
// profiles live only in memory; a failed write is only logged.
void persistState(HandlerContext& ctx) {
    const std::string& path = ctx.options.statePath;
    if (path.empty()) return;
    std::ofstream file(path, std::ios::trunc);
    file << kStateTag << "\n";
    file << "ethernet " << hexOf(ethernetBytes(ctx.state.ethernetSaved)) << "\n";
    file << "[user]\n" << ctx.state.userProfile;
    file << "[factory]\n" << ctx.state.factoryProfile;
    if (!file) ctx.log("state file " + path + " could not be written");
}

}  // namespace kor3d::sim
