// The command codecs on their own: request bytes of every encoder (the examples the camera's
// documentation gives, byte for byte) and the rules that turn reply payloads into values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "commands/calibration_codec.h"
#include "commands/core_codec.h"
#include "commands/filter_codec.h"
#include "commands/firmware_codec.h"
#include "commands/network_codec.h"
#include "commands/roi_codec.h"

using namespace kor3d;
using namespace kor3d::cmd;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint8_t A = 0x07;  // address byte used throughout

// One row of the encoder table: a lambda that builds the request, plus the code, payload, exchange
// kind and timeout it must produce. Every expected payload starts with the address byte A.
struct EncoderCase {
    const char* what;
    std::function<Request()> encode;
    uint8_t code;
    Bytes payload;
    Exchange exchange;
    uint16_t timeoutMs;  // compared for long exchanges only
};

// gtest finds this overload by argument-dependent lookup and prints the row's label instead of the
// raw struct bytes when a case fails.
void PrintTo(const EncoderCase& c, std::ostream* os) { *os << c.what; }

class Encoders : public ::testing::TestWithParam<EncoderCase> {};

// Validity is asserted first because the later checks read fields of a request that must actually
// exist. The timeout is compared only for long exchanges, since short and send-only rows carry 0.
TEST_P(Encoders, BuildTheDocumentedRequest) {
    const EncoderCase& c = GetParam();
    const Request r = c.encode();
    ASSERT_TRUE(r.valid());
    EXPECT_EQ(r.code(), c.code);
    EXPECT_EQ(r.bytes(), c.payload);
    EXPECT_EQ(r.op().exchange, c.exchange);
    if (c.exchange == Exchange::Long) {
        EXPECT_EQ(r.op().timeoutMs, c.timeoutMs);
    }
}

// Short aliases that keep the table rows on one line: S short exchange, L long exchange with a
// timeout, O send-only (no reply awaited, as the input-port row shows).
const Exchange S = Exchange::Short;
const Exchange L = Exchange::Long;
const Exchange O = Exchange::SendOnly;

const uint8_t kFrameData[] = {0x01, 0x02, 0x03};
const uint8_t kIp[] = {192, 168, 30, 202};
const uint8_t kMask[] = {255, 255, 255, 0};
const uint8_t kGateway[] = {192, 168, 30, 1};

// Multi-byte values go out little-endian: 0x00012345 becomes 45 23 01 00. hdrByte maps 1 to 2 and
// 0 to 0, while flagByte maps any non-zero value to 1 (5 sends 1). Write and read of one parameter
// can use different exchanges: flip/mirror write is long with 5000 ms, its read is short.
INSTANTIATE_TEST_SUITE_P(
    CoreParameters, Encoders,
    ::testing::Values(
        EncoderCase{"device version", [] { return Request(core::kVersionRead, A); }, 0xA0, {A}, S, 0},
        EncoderCase{"serial number", [] { return Request(core::kSerialNumberRead, A); }, 0xA1, {A, 0x02}, L, 1000},
        EncoderCase{"output kind depth", [] { return core::kOutputKind.encodeWrite(A, 3); }, 0xA2, {A, 0x01, 0x03}, S, 0},
        EncoderCase{"depth form simple", [] { return core::kDepthForm.encodeWrite(A, 1); }, 0xBB, {A, 0x01, 0x01}, S, 0},
        EncoderCase{"measure mode", [] { return core::kMeasureMode.encodeWrite(A, 4); }, 0xCC, {A, 0x01, 0x04}, L, 5000},
        EncoderCase{"measure mode read", [] { return core::kMeasureMode.encodeRead(A); }, 0xCC, {A, 0x02}, L, 5000},
        EncoderCase{"integration time", [] { return core::kIntegTime.encodeWrite(A, 0x00012345); }, 0xA4,
                    {A, 0x01, 0x45, 0x23, 0x01, 0x00}, S, 0},
        EncoderCase{"HDR on sends 2", [] { return core::kHdr.encodeWrite(A, core::hdrByte(1)); }, 0xAD, {A, 0xA1, 0x02}, S, 0},
        EncoderCase{"HDR off sends 0", [] { return core::kHdr.encodeWrite(A, core::hdrByte(0)); }, 0xAD, {A, 0xA1, 0x00}, S, 0},
        EncoderCase{"flip and mirror", [] { return core::kFlipMirror.encodeWrite(A, 2); }, 0xCE, {A, 0x01, 0x02}, L, 5000},
        EncoderCase{"flip and mirror read", [] { return core::kFlipMirror.encodeRead(A); }, 0xCE, {A, 0x02}, S, 0},
        EncoderCase{"temperature", [] { return Request(core::kTemperatureRead, A); }, 0xC7, {A, 0x01}, L, 100},
        EncoderCase{"frame-rate divider", [] { return core::kFpsDivider.encodeWrite(A, 3); }, 0xC4, {A, 0x01, 0x03}, S, 0},
        EncoderCase{"watchdog 5 sends 1", [] { return core::kWatchdog.encodeWrite(A, core::flagByte(5)); }, 0xBF,
                    {A, 0x02, 0x01}, S, 0},
        EncoderCase{"watchdog read", [] { return core::kWatchdog.encodeRead(A); }, 0xBF, {A, 0x03}, S, 0},
        EncoderCase{"software reset", [] { return Request(core::kSoftwareReset, A); }, 0xC9, {A, 0x01}, S, 0}));

// All ROI requests share code 0xAC, and the byte after the address picks the sub-command.
// Coordinates are 16-bit little-endian (300 becomes 2C 01, 400 becomes 90 01), and 32-bit
// thresholds are reversed byte by byte.
INSTANTIATE_TEST_SUITE_P(
    Roi, Encoders,
    ::testing::Values(
        EncoderCase{"region", [] { return roi::kRegion.encode(A, 2, 10, 20, 300, 400); }, 0xAC,
                    {A, 0xA1, 0x02, 0x0A, 0x00, 0x14, 0x00, 0x2C, 0x01, 0x90, 0x01}, S, 0},
        EncoderCase{"enable 0x80 sends 1", [] { return roi::kEnable.encode(A, 3, core::flagByte(0x80)); }, 0xAC,
                    {A, 0xA2, 0x03, 0x01}, S, 0},
        EncoderCase{"enable of ROI 8 passes the id", [] { return roi::kEnable.encode(A, 8, 0); }, 0xAC,
                    {A, 0xA2, 0x08, 0x00}, S, 0},
        EncoderCase{"configuration read", [] { return roi::kConfRead.encode(A, 5); }, 0xAC, {A, 0xA3, 0x05}, L, 1000},
        EncoderCase{"threshold configuration",
                    [] { return roi::kThresholdConf.encode(A, 1, 2, 0x01020304, 0x0A0B0C0D, core::flagByte(7)); }, 0xAC,
                    {A, 0xA4, 0x01, 0x02, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0x01}, S, 0},
        EncoderCase{"threshold enable", [] { return roi::kThresholdEnable.encode(A, 1, 0, 1); }, 0xAC,
                    {A, 0xA5, 0x01, 0x00, 0x01}, S, 0},
        EncoderCase{"ROI count", [] { return Request(roi::kCountRead, A); }, 0xAC, {A, 0xA6}, S, 0},
        EncoderCase{"reference type", [] { return roi::kReferenceType.encode(A, 1, 2, 7); }, 0xAC,
                    {A, 0xA7, 0x01, 0x02, 0x07}, S, 0},
        EncoderCase{"alarm type", [] { return roi::kAlarmType.encode(A, 1, 2, 1); }, 0xAC, {A, 0xA8, 0x01, 0x02, 0x01}, S, 0},
        EncoderCase{"group", [] { return roi::kGroup.encodeWrite(A, 1); }, 0xAC, {A, 0xA9, 0x01}, S, 0},
        EncoderCase{"group read", [] { return roi::kGroup.encodeRead(A); }, 0xAC, {A, 0xAA}, S, 0},
        EncoderCase{"reference range", [] { return roi::kReferenceRange.encode(A, 0, 500); }, 0xAC,
                    {A, 0xB1, 0x00, 0xF4, 0x01}, S, 0},
        EncoderCase{"limit range 3000 / 500", [] { return roi::kLimitRange.encode(A, 0, 3000, 500); }, 0xAC,
                    {A, 0xB2, 0x00, 0xB8, 0x0B, 0xF4, 0x01}, S, 0},
        EncoderCase{"solid configuration read", [] { return roi::kSolidConfRead.encode(A, 7); }, 0xAC, {A, 0xB3, 0x07}, L, 1000},
        EncoderCase{"solid enable", [] { return roi::kSolidEnable.encode(A, 4, core::flagByte(2)); }, 0xAC,
                    {A, 0xB4, 0x04, 0x01}, S, 0},
        EncoderCase{"alarm threshold", [] { return roi::kAlarmThreshold.encode(A, 6, 0x1234); }, 0xAC,
                    {A, 0xB5, 0x06, 0x34, 0x12}, S, 0}));

// Kalman K is sent as K x 1000 in 32 bits: 0.35 gives 350 = 0x015E, so 5E 01 00 00. Offset -25 is
// 16-bit two's complement E7 FF. Camera parameters are x 1e6 and truncated: 320.5 gives 320500000
// = 0x131A7120 (20 71 1A 13), and -1.5 truncates to -1 (FF FF FF FF). With laser scale 100 the
// pairs are 1300 (14 05) and 700 (BC 02), scale 101 gives the same bytes, and scale 10 gives 130
// and 70.
INSTANTIATE_TEST_SUITE_P(
    FiltersAndCalibration, Encoders,
    ::testing::Values(
        EncoderCase{"smoothing filter", [] { return filter::kSmooth.encodeWrite(A, 2, 10); }, 0xAF,
                    {A, 0x01, 0x02, 0x0A, 0x00, 0x00, 0x00}, S, 0},
        EncoderCase{"Kalman switch on", [] { return filter::kalmanWrite(A, {1, 0.35, 5, 20})->enable; }, 0xBC,
                    {A, 0xA1, 0x01}, S, 0},
        EncoderCase{"Kalman K 0.35 sent as 350", [] { return *filter::kalmanWrite(A, {1, 0.35, 5, 20})->params; }, 0xBC,
                    {A, 0xA2, 0x5E, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00}, S, 0},
        EncoderCase{"Kalman switch off", [] { return filter::kalmanWrite(A, {0, 0.35, 5, 20})->enable; }, 0xBC,
                    {A, 0xA1, 0x00}, S, 0},
        EncoderCase{"temperature compensation", [] { return calib::kTemperWrite.encode(A, 1, 0); }, 0xA8,
                    {A, 0x01, 0x00, 0x00, 0x01, 0x00}, S, 0},
        EncoderCase{"offset -25", [] { return calib::kOffset.encodeWrite(A, -25); }, 0xB6, {A, 0x01, 0xE7, 0xFF}, S, 0},
        EncoderCase{"optical compensation read", [] { return calib::kOptical.encodeRead(A); }, 0xB3, {A, 0x03}, S, 0},
        EncoderCase{"nonlinear enable sent unchanged", [] { return calib::kNonlinear.encodeWrite(A, 5); }, 0xC1,
                    {A, 0x01, 0x05}, S, 0},
        EncoderCase{"nonlinear table", [] { return calib::kNonlinearTableRead.encode(A, calib::kNonlinearTableArgument); },
                    0xC1, {A, 0x04, 0x1E}, L, 2000},
        EncoderCase{"start phase", [] { return calib::kStartPhase.encodeWrite(A, 1, 0x0302); }, 0xCA,
                    {A, 0x03, 0x01, 0x02, 0x03}, S, 0},
        EncoderCase{"lens correction", [] { return calib::kLens.encodeWrite(A, 1); }, 0xCB, {A, 0x01, 0x01}, S, 0},
        EncoderCase{"camera parameters: -0.0000015 truncates to -1",
                    [] { return *calib::cameraParamsWrite(A, {320.5, 240.25, 0, 0, 0, 0, 0, -0.0000015}); }, 0xCB,
                    {A, 0x03, 0x20, 0x71, 0x1A, 0x13, 0x90, 0xEC, 0x51, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                     0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
                    L, 5000},
        EncoderCase{"camera parameters read", [] { return Request(calib::kCameraParamsRead, A); }, 0xCB, {A, 0x04}, L, 1000},
        EncoderCase{"miscellaneous read", [] { return Request(calib::kMiscRead, A); }, 0xB1, {A, 0xA1, 0x02}, L, 100},
        EncoderCase{"laser driver level 9 scale 100", [] { return calib::laserWrite(A, 9, 100); }, 0xC6,
                    {A, 0xA1, 0x02, 9, 0x14, 0x05, 9, 0xBC, 0x02, 9, 0x14, 0x05, 0, 0xBC, 0x02, 9, 0x14, 0x05, 9, 0xBC, 0x02},
                    S, 0},
        EncoderCase{"laser driver scale 101 is capped the same", [] { return calib::laserWrite(A, 9, 101); }, 0xC6,
                    {A, 0xA1, 0x02, 9, 0x14, 0x05, 9, 0xBC, 0x02, 9, 0x14, 0x05, 0, 0xBC, 0x02, 9, 0x14, 0x05, 9, 0xBC, 0x02},
                    S, 0},
        EncoderCase{"laser driver scale 10", [] { return calib::laserWrite(A, 3, 10); }, 0xC6,
                    {A, 0xA1, 0x02, 3, 130, 0, 3, 70, 0, 3, 130, 0, 0, 70, 0, 3, 130, 0, 3, 70, 0}, S, 0}));

// The port 12345 = 0x3039 goes out as 39 30. The firmware announce carries 204800 = 0x00032000 as
// 00 20 03 00. A firmware frame is 0x2B, then a one-byte length, then the data, so a 3-byte frame
// makes an 8-byte payload.
INSTANTIATE_TEST_SUITE_P(
    NetworkIoProfilesFirmware, Encoders,
    ::testing::Values(
        EncoderCase{"Ethernet 192.168.30.202/24 port 12345",
                    [] { return ethernet::configWrite(A, kIp, kMask, kGateway, 12345); }, 0xB9,
                    {A, 0x05, 0xC0, 0xA8, 0x1E, 0xCA, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x1E, 0x01, 0x39, 0x30}, S, 0},
        EncoderCase{"Ethernet save", [] { return Request(ethernet::kSave, A); }, 0xB9, {A, 0xFF}, L, 2000},
        EncoderCase{"input port, not awaited", [] { return io::kInputWrite.encode(A, 1, 1, 0); }, 0xB8,
                    {A, 0x01, 0x01, 0x01, 0x00}, O, 0},
        EncoderCase{"input port read", [] { return io::kInputRead.encode(A, 3); }, 0xB8, {A, 0x02, 0x03}, S, 0},
        EncoderCase{"output port 12 function 3 high", [] { return io::kOutputWrite.encode(A, 12, 3, 1); }, 0xB0,
                    {A, 0x01, 12, 3, 1}, S, 0},
        EncoderCase{"output port read", [] { return io::kOutputRead.encode(A, 10); }, 0xB0, {A, 0x02, 10}, S, 0},
        EncoderCase{"save user profile", [] { return Request(profile::kSaveUser, A); }, 0xA9, {A, 0xFE, 0x3F}, S, 0},
        EncoderCase{"save factory profile", [] { return Request(profile::kSaveFactory, A); }, 0xA9, {A, 0xFA, 0x3A}, S, 0},
        EncoderCase{"clear user profile", [] { return Request(profile::kClearUser, A); }, 0xAA, {A, 0xFE, 0x3F}, S, 0},
        EncoderCase{"clear factory profile", [] { return Request(profile::kClearFactory, A); }, 0xAA, {A, 0xFA, 0x3A}, S, 0},
        EncoderCase{"restore factory", [] { return Request(profile::kRestoreFactory, A); }, 0xAB, {A, 0xF0, 0x1F}, S, 0},
        EncoderCase{"firmware announce 0xAA, 204800 bytes", [] { return fw::kAnnounce.encode(A, 0xAA, 204800); }, 0xA1,
                    {A, 0xC3, 0x3C, 0x1A, 0x05, 0xAA, 0x00, 0x20, 0x03, 0x00}, L, 5000},
        EncoderCase{"firmware frame of 3 bytes", [] { return *fw::frameWrite(A, kFrameData, 3); }, 0xA1,
                    {A, 0xC3, 0x3C, 0x2B, 0x03, 0x01, 0x02, 0x03}, L, 5000},
        EncoderCase{"firmware overwrite", [] { return Request(fw::kOverwrite, A); }, 0xA1, {A, 0xC3, 0x3C, 0xFE, 0x00}, L,
                    5000}));

// Each value is set to its index plus one so that every field can be found by the number stored in
// it. The 45 bytes are the address, two header bytes and 42 field bytes. The fields mix widths:
// value 1 is int32 x 1000 at offset 4, and value 16 (17 x 1000 = 17000) is the last, at offset 41.
TEST(EncoderLimits, MiscBlockIs45BytesInItsFieldLayout) {
    calib::MiscValues v{};
    for (size_t i = 0; i < v.size(); ++i) v[i] = double(i + 1);
    v[1] = 1.2345;   // x 1000, truncated: 1234
    v[12] = -0.5;    // x 1000: -500
    v[3] = 70000;    // two bytes keep the low ones: 70000 = 0x11170
    const auto r = calib::miscWrite(A, v);
    ASSERT_TRUE(r);
    const Bytes b = r->bytes();
    ASSERT_EQ(b.size(), 45u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), (Bytes{A, 0xA1, 0x01}));
    EXPECT_EQ(b[3], 1);                                               // value 0, one byte
    EXPECT_EQ(loadLe<int32_t>(&b[4]), 1234);                          // value 1
    EXPECT_EQ(b[8], 3);                                               // value 2
    EXPECT_EQ(loadLe<uint16_t>(&b[9]), 0x1170);                       // value 3, low bytes
    EXPECT_EQ(loadLe<uint16_t>(&b[16]), 8);                           // value 7
    EXPECT_EQ(loadLe<uint32_t>(&b[22]), 10u);                         // value 9
    EXPECT_EQ(b[26], 11);                                             // value 10
    EXPECT_EQ(loadLe<int32_t>(&b[31]), -500);                         // value 12
    EXPECT_EQ(loadLe<int32_t>(&b[41]), 17000);                        // value 16
}

// Refusal means an empty optional. 2147.483647 x 1e6 and 2147483.647 x 1000 both equal 2147483647,
// the largest int32, so they still encode, while 2147.5 goes past it. K is not checked when the
// filter is switched off.
TEST(EncoderLimits, ValuesWithoutAnEncodingAreRefusedNotWrapped) {
    struct Case {
        const char* what;
        bool encodable;
    };
    calib::MiscValues misc{};
    misc[16] = 3e6;  // x 1000 overflows 32 bits
    // Only the length matters here; the zero contents are never inspected.
    const uint8_t data[248] = {};
    const Case cases[] = {
        {"camera parameter 2147.483647", calib::cameraParamsWrite(A, {2147.483647}).has_value()},
        {"camera parameter 2147.5", !calib::cameraParamsWrite(A, {2147.5}).has_value()},
        {"camera parameter NaN", !calib::cameraParamsWrite(A, {std::nan("")}).has_value()},
        {"Kalman K 2147483.647", filter::kalmanWrite(A, {1, 2147483.647, 0, 0}).has_value()},
        {"Kalman K infinite", !filter::kalmanWrite(A, {1, HUGE_VAL, 0, 0}).has_value()},
        {"Kalman K ignored when switching off", filter::kalmanWrite(A, {0, HUGE_VAL, 0, 0}).has_value()},
        {"misc x 1000 overflow", !calib::miscWrite(A, misc).has_value()},
        {"firmware frame of 247 bytes", fw::frameWrite(A, data, 247).has_value()},
        {"firmware frame of 248 bytes", !fw::frameWrite(A, data, 248).has_value()},
    };
    // Refusal rows already store the negated result, so one EXPECT_TRUE covers both kinds of row.
    for (const Case& c : cases) EXPECT_TRUE(c.encodable) << c.what;
    // A 247-byte frame plus its five lead bytes (address, two header bytes, 0x2B, length) is 252
    // bytes, exactly kMaxCommandPayload; one more byte is the refused case above.
    EXPECT_EQ(fw::frameWrite(A, data, 247)->size(), kMaxCommandPayload);
}

// --- Reply rules -------------------------------------------------------------------------------

TEST(ReplyRules, OutputDataTypeFromKindAndForm) {
    struct Case {
        uint8_t kind, form;
        std::optional<uint8_t> type;
    };
    // Kind 1 gives type 0 whatever the form. Kind 3 gives 1 for form 0 and 2 for any non-zero form
    // (5 gives 2). Other kinds give no type.
    const Case cases[] = {
        {1, 0, 0}, {1, 1, 0}, {3, 0, 1}, {3, 1, 2}, {3, 5, 2}, {2, 0, std::nullopt}, {0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::outputTypeFrom(c.kind, c.form), c.type) << "kind " << int(c.kind) << " form " << int(c.form);
    // And the write steps are the inverse.
    for (uint8_t type = 0; type < 3; ++type) {
        const auto steps = core::outputTypeSteps(type);
        ASSERT_TRUE(steps);
        // steps->form may be absent for a type that needs no form write, so 0 stands in before
        // mapping back.
        EXPECT_EQ(core::outputTypeFrom(steps->kind, steps->form.value_or(0)), type);
    }
    // Only types 0 to 2 have steps.
    EXPECT_FALSE(core::outputTypeSteps(3));
}

TEST(ReplyRules, EnableBytes) {
    struct Case {
        const char* what;
        std::function<std::optional<uint8_t>(View)> rule;
        Bytes reply;
        std::optional<uint8_t> expected;
    };
    // Each rule reads one fixed position and compares it: HDR is on only when D[1] == 2, the
    // watchdog only when D[0] == 1, and ROI enable whenever D[1] > 0. A reply too short for that
    // position gives nullopt.
    const Case cases[] = {
        {"HDR on only when D[1] is 2", core::hdrReply, {0x00, 0x02}, 1},
        {"HDR D[1] = 1 reads as off", core::hdrReply, {0x00, 0x01}, 0},
        {"HDR D[0] is not looked at", core::hdrReply, {0x02, 0x00}, 0},
        {"HDR one byte is too short", core::hdrReply, {0x02}, std::nullopt},
        {"watchdog on when D[0] is 1", core::watchdogReply, {0x01}, 1},
        {"watchdog D[0] = 2 reads as off", core::watchdogReply, {0x02}, 0},
        {"ROI enabled when D[1] > 0", roi::enableReply, {0x00, 0x80}, 1},
        {"ROI D[1] = 0 is disabled", roi::enableReply, {0x05, 0x00}, 0},
        {"temperature compensation at D[2]", [](View d) { return calib::flagReply(d, calib::kTemperReplyAt); },
         {0x01, 0x01, 0x01}, 1},
        {"temperature compensation D[2] = 2 is off", [](View d) { return calib::flagReply(d, 2); }, {0, 0, 2}, 0},
        {"empty reply refused", [](View d) { return calib::flagReply(d, 0); }, {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rule(c.reply), c.expected) << c.what;
}

// Two little-endian bytes hold tenths of a degree, divided in single precision: 0x00FB = 251 gives
// 25.1f, 0x0100 = 256 gives 25.6f. The exact check compares against the widened float, and the
// NEAR check against the decimal value.
TEST(ReplyRules, TemperatureIsTenthsInSinglePrecision) {
    EXPECT_EQ(core::temperatureReply(Bytes{0xFB, 0x00}), double(25.1f));
    EXPECT_NEAR(*core::temperatureReply(Bytes{0xFB, 0x00}), 25.1, 1e-6);
    EXPECT_EQ(core::temperatureReply(Bytes{0x00, 0x01}), double(25.6f));
    EXPECT_FALSE(core::temperatureReply(Bytes{0xFB}));
}

TEST(ReplyRules, NonlinearTableEntries) {
    Bytes reply(120, 0);
    // Only the second byte is the magnitude, and a first byte of 0xFF subtracts 256: F6 = 246 -
    // 256 = -10, and FF FF = 255 - 256 = -1. So entries span -256 to 255.
    reply[0] = 0xFF, reply[1] = 0xF6;      // -10
    reply[2] = 0x00, reply[3] = 0xF6;      // 246
    reply[4] = 0xFF, reply[5] = 0x00;      // -256
    reply[6] = 0x7F, reply[7] = 0x05;      // any first byte but 0xFF: positive
    reply[118] = 0xFF, reply[119] = 0xFF;  // -1
    const auto t = calib::nonlinearTableReply(reply);
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)[0], -10);
    EXPECT_EQ((*t)[1], 246);
    EXPECT_EQ((*t)[2], -256);
    EXPECT_EQ((*t)[3], 5);
    EXPECT_EQ((*t)[59], -1);
    EXPECT_FALSE(calib::nonlinearTableReply(Bytes(119, 0))) << "60 entries need 120 bytes";
    // The camera side writes what the host reads.
    calib::NonlinearTable table{};
    // i x 8 - 256 for i = 0..59 runs from -256 to 216, inside the range the two-byte form can
    // hold, so the round trip must be exact.
    for (size_t i = 0; i < table.size(); ++i) table[i] = int64_t(i * 8) - 256;  // -256 .. 216
    EXPECT_EQ(calib::nonlinearTableReply(calib::nonlinearTableBody(table)), table);
}

TEST(ReplyRules, RoiRecords) {
    // D[0] is the first field and D[1] the enable byte (5 reads as 1), followed by four 16-bit
    // little-endian coordinates, 10 bytes in all; 9 bytes are refused.
    const Bytes conf{0x09, 0x05, 0x0A, 0x00, 0x14, 0x00, 0x2C, 0x01, 0x90, 0x01};
    const auto c = roi::confReply(conf);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->first, 0x09);
    EXPECT_EQ(c->enabled, 1) << "any non-zero D[1] reads as enabled";
    EXPECT_EQ(c->left, 10);
    EXPECT_EQ(c->top, 20);
    EXPECT_EQ(c->right, 300);
    EXPECT_EQ(c->bottom, 400);
    EXPECT_FALSE(roi::confReply(Bytes(conf.begin(), conf.end() - 1)));

    // Solid record: two header bytes, then eight uint16 values whose last five are bottom,
    // reference distance, range max, range min and alarm threshold, 18 bytes in all. solidConfBody
    // must rebuild those same bytes, enable 0 included.
    Bytes solid{0x02, 0x00};
    for (uint16_t v : {1, 2, 3, 4, 500, 3000, 200, 65535}) Fields<uint16_t>::append(solid, v);
    const auto s = roi::solidConfReply(solid);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->enabled, 0);
    EXPECT_EQ(s->bottom, 4);
    EXPECT_EQ(s->referenceDistance, 500);
    EXPECT_EQ(s->rangeMax, 3000);
    EXPECT_EQ(s->rangeMin, 200);
    EXPECT_EQ(s->alarmThreshold, 65535);
    EXPECT_FALSE(roi::solidConfReply(Bytes(solid.begin(), solid.end() - 1)));
    EXPECT_EQ(roi::solidConfBody(*s), Bytes({0x02, 0x00, 1, 0, 2, 0, 3, 0, 4, 0, 0xF4, 1, 0xB8, 0x0B, 200, 0, 0xFF, 0xFF}));
}

TEST(ReplyRules, KalmanAndCameraParameters) {
    // Enable byte (0x07 reads as 1), signed int32 K / 1000 (-350 gives -0.35), then two uint32
    // values, 13 bytes in all.
    Bytes kalman{0x07};
    Fields<int32_t, uint32_t, uint32_t>::append(kalman, -350, 5, 20);
    const auto k = filter::kalmanReply(kalman);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->enable, 1);
    EXPECT_DOUBLE_EQ(k->k, -0.35);
    EXPECT_EQ(k->frames, 5u);
    EXPECT_EQ(k->noiseThreshold, 20u);
    EXPECT_FALSE(filter::kalmanReply(Bytes(kalman.begin(), kalman.end() - 1)));

    Bytes params;
    // Eight int32 values divided by 1e6: -184200 gives -0.1842 and -1 gives -0.000001. All 32
    // bytes are required.
    for (int32_t v : {320500000, 240250000, 530000000, 531000000, -184200, 62500, 370, -1})
        Fields<int32_t>::append(params, v);
    const auto p = calib::cameraParamsReply(params);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ((*p)[0], 320.5);
    EXPECT_DOUBLE_EQ((*p)[4], -0.1842);
    EXPECT_DOUBLE_EQ((*p)[7], -0.000001);
    EXPECT_FALSE(calib::cameraParamsReply(Bytes(params.begin(), params.end() - 1)));
}

TEST(ReplyRules, MiscReadFormComesFromOtherPositions) {
    // The read reply places its fields at positions different from the write block. The shortest
    // accepted reply is 35 bytes, because F2 ends at D[34].
    Bytes reply(43, 0);
    reply[1] = 35;                          // temperature reference point
    storeLe<int32_t>(&reply[2], 1500);      // F1 x 1000
    reply[6] = 24;                          // modulation frequency
    storeLe<uint16_t>(&reply[16], 120);     // minimum amplitude
    storeLe<int32_t>(&reply[31], -2250);    // F2 x 1000: read signed, as it was written
    const auto v = calib::miscReply(reply);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, (calib::MiscReadValues{1.5, -2.25, 35, 24, 120}));
    EXPECT_FALSE(calib::miscReply(Bytes(34, 0))) << "F2 ends at D[34]";

    // The camera side answers a write with the read form: values 1, 12, 2, 0 and 7.
    calib::MiscValues written{};
    written[0] = 24, written[1] = 1.5, written[2] = 35, written[7] = 120, written[12] = -2.25;
    const Request w = *calib::miscWrite(A, written);
    // parseMiscWrite recovers the fields from the request bytes, and miscReadBody lays them out in
    // the read positions, so the result must decode to the same values as the hand-built reply
    // above.
    const auto fields = calib::parseMiscWrite(w.bytes());
    ASSERT_TRUE(fields);
    EXPECT_EQ(calib::miscReply(calib::miscReadBody(*fields)), v);
}

TEST(ReplyRules, SerialNumberIsBoundedAndTerminated) {
    // The buffer is pre-filled with 'X' so that a write past the terminator would show up.
    std::vector<char> sn(kMaxReplyPayload + 8, 'X');
    // The return value counts the terminator: "SN1" gives 4.
    EXPECT_EQ(core::copySerialNumber(Bytes{'S', 'N', '1'}, sn.data()), 4u);
    EXPECT_STREQ(sn.data(), "SN1");
    const Bytes longest(kMaxReplyPayload + 5, 'A');  // more than any reply can carry
    // Input longer than any reply is cut to kMaxReplyPayload characters plus the terminator.
    EXPECT_EQ(core::copySerialNumber(longest, sn.data()), kMaxReplyPayload + 1);
    EXPECT_EQ(sn[kMaxReplyPayload], '\0');
    EXPECT_EQ(sn[kMaxReplyPayload + 1], 'X') << "nothing written past the bound";
    EXPECT_LE(kMaxReplyPayload + 1, size_t(KOR3D_SN_BUFFER_SIZE));
}

TEST(ReplyRules, CameraSideParsesWhatTheHostSends) {
    // The region request is parsed back into its ID and four coordinates; a request that ends
    // inside the coordinates is refused.
    const auto region = roi::kRegion.parse(roi::kRegion.encode(A, 3, 1, 2, 3, 4).bytes());
    ASSERT_TRUE(region);
    EXPECT_EQ(*region, std::make_tuple(uint8_t(3), uint16_t(1), uint16_t(2), uint16_t(3), uint16_t(4)));
    EXPECT_FALSE(roi::kRegion.parse(Bytes{A, 0xA1, 3, 1, 0})) << "truncated request";

    const auto eth = ethernet::parseConfigWrite(ethernet::configWrite(A, kIp, kMask, kGateway, 12345).bytes());
    ASSERT_TRUE(eth);
    EXPECT_EQ(eth->address[3], 202);
    EXPECT_EQ(eth->gateway[3], 1);
    EXPECT_EQ(eth->port, 12345);

    const Bytes frameRequest = fw::frameWrite(A, kFrameData, 3)->bytes();
    const auto frame = fw::parseFrame(frameRequest);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size, 3u);
    EXPECT_EQ(frame->data[2], 0x03);
    // Length byte 4 with only one data byte present is refused rather than read past the end.
    EXPECT_FALSE(fw::parseFrame(Bytes{A, 0xC3, 0x3C, 0x2B, 0x04, 0x01})) << "length byte larger than the data";
}

TEST(Packets, AWholeCommandPacketOnTheWire) {
    // F5 0A N code payload CRC(lo, hi): what the camera receives for KOR3D_SetRoiLimitRange(id, 0, 3000, 500).
    const Request r = roi::kLimitRange.encode(0x01, 0, 3000, 500);
    // Header F5 0A, then a count byte, the code, the payload and a two-byte CRC: 4 + 7 payload
    // bytes + 2 = 13.
    const std::vector<uint8_t> packet = commandPacket(r.code(), r.bytes());
    ASSERT_EQ(packet.size(), 7u + 6u);
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 4), (Bytes{0xF5, 0x0A, 0x0A, 0xAC}));
    // The CRC covers 8 bytes, the code byte and the 7 payload bytes, starting at offset 3, so the
    // header bytes before the code are outside it.
    EXPECT_EQ(loadLe<uint16_t>(&packet[11]), crc16(&packet[3], 8));
}

}  // namespace
