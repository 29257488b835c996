// kor3d's file formats and value checks, without a camera.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/device.h"
#include "cli/formats.h"
#include "cli/settings.h"

using namespace kor3d::cli;

namespace {

// Builds a package as checkPackage reads it: a zeroed kPackageHeaderSize header with the format
// byte at offset 0, the body length at 4..7 and packageCrc of the body at 104..107, both low byte
// first, then the body. A crcDelta of 1 stores a checksum one too high, which makes a damaged
// file.
std::vector<uint8_t> package(uint8_t format, const std::vector<uint8_t>& body, int crcDelta = 0) {
    std::vector<uint8_t> file(kPackageHeaderSize, 0);
    file[0] = format;
    const uint32_t size = uint32_t(body.size());
    // The sum is unsigned and wraps modulo 2^32, so a negative crcDelta subtracts.
    const uint32_t crc = packageCrc(body.data(), body.size()) + uint32_t(crcDelta);
    for (int i = 0; i < 4; ++i) {
        file[4 + i] = uint8_t(size >> (8 * i));
        file[104 + i] = uint8_t(crc >> (8 * i));
    }
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Every field differs from its default, so a round trip that dropped one would fail the equality
// check. Several of these values are also the text that the malformed-key cases search for.
SettingsRecord sampleRecord() {
    SettingsRecord r;
    r.outputDataType = 1;
    r.pointCloudEnable = 1;
    r.pointCloudMirror = 2;
    r.measureMode = 3;
    r.offset = -42;
    r.integTime = 2500;
    r.inputs = {{{1, 0}, {2, 1}, {0, 1}}};
    r.outputs = {{{3, 1}, {0, 0}, {2, 1}}};
    r.roiGroup = 1;
    // ROI 3, for example, gets 30, 15, 597, 467 and 1. The i % 2 leaves even ROIs off and odd ones
    // on, as ROI0_Enable=false and ROI3_Enable=true below expect.
    for (uint16_t i = 0; i < 8; ++i) r.rois[i] = {uint16_t(i * 10), uint16_t(i * 5), uint16_t(600 - i), uint16_t(470 - i), uint8_t(i % 2)};
    r.smoothType = 2;
    r.smoothTimes = 5;
    r.kalmanEnable = 1;
    // 0.125 is exact in binary, so it prints as "0.125" and parses back equal.
    r.kalmanK = 0.125;
    r.kalmanNumber = 3;
    r.kalmanThreshold = 20;
    return r;
}

}  // namespace

// Pixel i holds i * 7 truncated to 16 bits. Pixel 0 is forced to 0 and pixel 639, the last of the
// first row, to 65535, so the extremes sit at a line's start and end.
TEST(FrameCsv, FourHundredEightyLinesOfSixHundredFortyValuesWithoutTrailingSeparator) {
    std::vector<uint16_t> pixels(kPixels);
    for (size_t i = 0; i < kPixels; ++i) pixels[i] = uint16_t(i * 7);
    pixels[0] = 0;
    pixels[639] = 65535;
    std::ostringstream out;
    writeFrameCsv(out, pixels.data());
    std::istringstream in(out.str());
    std::string line;
    size_t row = 0;
    while (std::getline(in, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_NE(line.back(), ',');
        std::istringstream cells(line);
        std::string cell;
        size_t x = 0;
        while (std::getline(cells, cell, ',')) {
            ASSERT_EQ(std::stoul(cell), pixels[row * 640 + x]) << row << "," << x;
            ++x;
        }
        ASSERT_EQ(x, 640u);
        ++row;
    }
    EXPECT_EQ(row, 480u);
    EXPECT_EQ(out.str().back(), '\n');
    EXPECT_EQ(out.str().substr(0, 2), "0,");
}

TEST(StatisticsCsv, HeaderAndLineLayout) {
    EXPECT_STREQ(kStatisticsHeader, "SaveTime,MeanDistance,MaxDistance,MinDistance,MeanAmplitude,ValidMeanAmplitude,\n");
    EXPECT_EQ(statisticsLine("2026/12/3  07:05:09", {1, 2, 3, 4, 5}), "2026/12/3  07:05:09,1,2,3,4,5,\n");
    // Day without padding, two spaces before the time.
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0. mktime reads local time, and tm_isdst -1 lets it
    // pick daylight saving, so statisticsTime must return the same fields.
    tm.tm_year = 126;
    tm.tm_mon = 11;
    tm.tm_mday = 3;
    tm.tm_hour = 7;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    EXPECT_EQ(statisticsTime(std::mktime(&tm)), "2026/12/3  07:05:09");
}

// The cases keep the sign when the metre part is 0 (-5 gives "-0.005") and cover both ends of
// int32_t, whose minimum has no positive counterpart.
TEST(Ply, MillimetresWrittenAsMetresWithThreeDecimals) {
    const struct {
        int32_t mm;
        const char* text;
    } cases[] = {{1234, "1.234"}, {-5, "-0.005"}, {0, "0.000"}, {-1000, "-1.000"}, {123456, "123.456"},
                 {2147483647, "2147483.647"}, {-2147483647 - 1, "-2147483.648"}};
    for (const auto& c : cases) {
        std::string s;
        appendMetres(s, c.mm);
        EXPECT_EQ(s, c.text) << c.mm;
    }
    // toMillimetres truncates toward zero: 1.2349 m is 1234.9 mm and gives 1234, -0.0024 gives -2,
    // and 1e12 m saturates at 2147483647.
    EXPECT_EQ(toMillimetres(0.0015), 1);
    EXPECT_EQ(toMillimetres(-0.0024), -2);
    EXPECT_EQ(toMillimetres(1.2349), 1234);
    EXPECT_EQ(toMillimetres(1e12), 2147483647);
}

// Empty input gives only the seven header lines, a count the point cloud recording test relies on.
TEST(Ply, HeaderAndOneLinePerPoint) {
    EXPECT_EQ(plyText({}),
              "ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nproperty float y\nproperty float z\nend_header\n");
    const std::string two = plyText({{toMillimetres(0.0015), toMillimetres(-0.0024), toMillimetres(1.2349)}, {0, 0, 0}});
    EXPECT_NE(two.find("element vertex 2\n"), std::string::npos);
    EXPECT_NE(two.find("end_header\n0.001 -0.002 1.234\n0.000 0.000 0.000\n"), std::string::npos);
}

TEST(SettingsIni, WrittenInFileOrderAndReadBackWhole) {
    const SettingsRecord r = sampleRecord();
    const std::string ini = settingsIni(r);
    // rfind at position 0 tests for a prefix: the file must open with this group, and
    // pointCloudEnable 1 is written as true.
    EXPECT_EQ(ini.rfind("[MEASURE_PARAMTER]\nOut_Put_Data_Type=1\nPoint_Cloud_Enable=true\n", 0), 0u);
    EXPECT_NE(ini.find("[ROI_SETTING]\nGroup_ID=1\nROI0_Enable=false\nROI0_Left_Top_X=0\n"), std::string::npos);
    EXPECT_NE(ini.find("Offset=-42\n"), std::string::npos);
    EXPECT_NE(ini.find("Kalman_Filter_K=0.125\n"), std::string::npos);
    EXPECT_EQ(settingsKeys().size(), 65u);
    SettingsRecord back;
    // An empty message means every key was accepted.
    EXPECT_EQ(settingsFromValues(parseIni(ini), back), "");
    EXPECT_TRUE(back == r);
}

// Each case breaks one line of a valid file. The message names the group/key and the accepted
// range, and kept.integTime staying 777 shows that a refused file writes nothing to the record.
TEST(SettingsIni, MissingOrMalformedKeyRefusedAndRecordKept) {
    const std::string ini = settingsIni(sampleRecord());
    const struct {
        std::string from, to, message;
    } cases[] = {
        {"Kalman_Filter_Threshold=20\n", "", "missing key FILTER_SETTING/Kalman_Filter_Threshold"},
        {"Integ_Time=2500", "Integ_Time=abc", "MEASURE_PARAMTER/Integ_Time: \"abc\" is not a number 0..4294967295"},
        {"Offset=-42", "Offset=40000", "MEASURE_PARAMTER/Offset: \"40000\" is not a number -32768..32767"},
        {"ROI3_Enable=true", "ROI3_Enable=yes", "ROI_SETTING/ROI3_Enable: \"yes\" is not true or false"},
    };
    for (const auto& c : cases) {
        std::string text = ini;
        text.replace(text.find(c.from), c.from.size(), c.to);
        SettingsRecord kept;
        kept.integTime = 777;
        EXPECT_EQ(settingsFromValues(parseIni(text), kept), c.message);
        EXPECT_EQ(kept.integTime, 777u);
    }
}

// parseIni takes ';' comments, CRLF endings, spaces around '=' and quoted values. Keys under
// [General] get no group prefix, while the others become group/key.
TEST(SettingsIni, ReadsQtStyleFilesWithGeneralGroupCommentsAndCarriageReturns) {
    const auto v = parseIni("; comment\r\n[General]\r\nx=1\r\n[ROI_SETTING]\r\nGroup_ID = 2\r\nROI0_Enable=\"true\"\r\n");
    EXPECT_EQ(v.at("x"), "1");
    EXPECT_EQ(v.at("ROI_SETTING/Group_ID"), "2");
    EXPECT_EQ(v.at("ROI_SETTING/ROI0_Enable"), "true");
}

TEST(SettingsJson, SameGroupsAndKeysTypedAndBack) {
    const SettingsRecord r = sampleRecord();
    const nlohmann::json j = nlohmann::json::parse(settingsJson(r).dump());
    // The order is read from settingsJson's own result, since parsing into nlohmann::json sorts
    // object keys and would put FILTER_SETTING first.
    EXPECT_EQ(settingsJson(r).begin().key(), "MEASURE_PARAMTER");  // groups in file order
    EXPECT_EQ(j["MEASURE_PARAMTER"]["Point_Cloud_Enable"], true);
    EXPECT_EQ(j["MEASURE_PARAMTER"]["Offset"], -42);
    EXPECT_EQ(j["FILTER_SETTING"]["Kalman_Filter_K"], 0.125);
    SettingsRecord back;
    EXPECT_EQ(settingsFromJson(nlohmann::json::parse(j.dump()), back), "");
    EXPECT_TRUE(back == r);
    nlohmann::json missing = j;
    missing["ROI_SETTING"].erase("ROI7_Right_Bottom_Y");
    EXPECT_EQ(settingsFromJson(missing, back), "missing key ROI_SETTING/ROI7_Right_Bottom_Y");
}

TEST(FirmwarePackage, ChecksumOfTheCameraTable) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(packageCrc(abc, 3), 0xFAD63FD4u);
    // No bytes give 0, the checksum that the empty-body package below carries.
    EXPECT_EQ(packageCrc(nullptr, 0), 0u);
}

// 0xAB and 0xAE both read as Driver, and 107 bytes, one short of the header, are refused as too
// short.
TEST(FirmwarePackage, FormatByteBodyChecksumAndLength) {
    const std::vector<uint8_t> body(129, 0x5A);
    const struct {
        std::vector<uint8_t> file;
        bool ok;
        const char* type;
        const char* error;
    } cases[] = {
        {package(0xAA, body), true, "Firmware", ""},
        {package(0xAB, body), true, "Driver", ""},
        {package(0xAE, body), true, "Driver", ""},
        {package(0xAD, body), true, "Script", ""},
        {package(0xAA, {}), true, "Firmware", ""},  // empty body: checksum 0
        {package(0x00, body), false, "Unknown", "unknown package type"},
        {package(0xAC, body), false, "Error", "wrong firmware type (format byte 0xAC)"},
        {package(0xAA, body, 1), false, "Error", "the file is damaged"},
        {std::vector<uint8_t>(107, 0xAA), false, "Error", "wrong firmware type (the file is shorter"},
    };
    for (const auto& c : cases) {
        const PackageCheck r = checkPackage(c.file);
        EXPECT_EQ(r.ok, c.ok) << c.type << " " << r.error;
        EXPECT_EQ(r.typeText, c.type);
        // rfind at 0 tests for a prefix, so the empty expectation of the accepted cases matches
        // any text.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
        if (r.ok) {
            // The body is everything after the 108-byte header and must match the length stored at
            // bytes 4..7.
            EXPECT_EQ(r.bodySize, c.file.size() - 108);
            EXPECT_EQ(r.announcedSize, r.bodySize);
        }
    }
}

// An empty return means success. Without a port, 12345 is used, while port 0, port 65536, an empty
// port, a host name and a three-part address are refused.
TEST(Endpoint, HostAndOptionalPort) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    } cases[] = {{"127.0.0.1", true, "127.0.0.1", 12345}, {"127.0.0.1:4000", true, "127.0.0.1", 4000},
                 {"127.0.0.1:0", false, "", 0},           {"127.0.0.1:65536", false, "", 0},
                 {"127.0.0.1:", false, "", 0},            {"camera:80", false, "", 0},
                 {"", false, "", 0},                      {"1.2.3:5", false, "", 0}};
    for (const auto& c : cases) {
        Endpoint e;
        EXPECT_EQ(parseEndpoint(c.text, e).empty(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(e.host, c.host);
            EXPECT_EQ(e.port, c.port);
        }
    }
}

// Words map to numbers (amplitude 0, long 4, on 1), and serial and temperature refuse any value.
// in1.function refuses 3 where out1.function takes it.
TEST(SettingValues, WordsNumbersRangesAndReadOnly) {
    const struct {
        const char* name;
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"integration_time", "2500", true, 2500},  {"integration_time", "-1", false, 0},
                 {"integration_time", "4294967296", false, 0}, {"integration_time", "12x", false, 0},
                 {"output_type", "amplitude", true, 0},     {"output_type", "2", true, 2},
                 {"output_type", "3", false, 0},            {"measure_mode", "long", true, 4},
                 {"hdr", "on", true, 1},                    {"hdr", "maybe", false, 0},
                 {"offset", "-32768", true, -32768},        {"offset", "32768", false, 0},
                 {"kalman.k", "0.25", true, 0.25},          {"kalman.k", "nan", false, 0},
                 {"point_cloud.mode", "4", false, 0},       {"serial", "x", false, 0},
                 {"temperature", "20", false, 0},           {"in1.function", "3", false, 0},
                 {"out1.function", "3", true, 3}};
    for (const auto& c : cases) {
        const Setting* s = findSetting(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        // -99 matches no expected value, so a success that left v unwritten would fail.
        double v = -99;
        EXPECT_EQ(parseSettingValue(*s, c.text, v).empty(), c.ok) << c.name << "=" << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    EXPECT_EQ(findSetting("no_such_setting"), nullptr);
}
