// The debug line formatter: five conversions, everything else dropped, 255 characters at most.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "link/debug_log.h"
#include "support/sdk_harness.h"

using namespace kor3d;
using namespace kor3d::test;

namespace {

std::string line(const char* format, std::initializer_list<DebugArg> args = {}) {
    return formatDebugLine(format, args.begin(), args.size());
}

}  // namespace

TEST(DebugFormat, ConvertsTheFiveConversions) {
    struct Case {
        const char* format;
        std::initializer_list<DebugArg> args;
        std::string expected;
    };
    const Case cases[] = {
        {"ip = %s,port = %d\n", {"127.0.0.1", 6000}, "ip = 127.0.0.1,port = 6000\n"},
        {"%d|%d", {-12, 0}, "-12|0"},
        {"%c%c", {'o', 'k'}, "ok"},
        {"%x %X", {255, 0xABC}, "ff abc"},
        {"pixel_index error:%d\n", {4294967295LL}, "pixel_index error:4294967295\n"},
        {"%d%q%s", {5, "x"}, "5x"},  // an unknown conversion prints nothing and takes no argument
        {"100%% sure", {}, "100 sure"},
        {"", {}, ""},
        {"no arguments\n", {}, "no arguments\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(line(c.format, c.args), c.expected) << c.format;
}

TEST(DebugFormat, LineIsCutAt255Characters) {
    const std::string text(300, 'a');
    EXPECT_EQ(line(text.c_str()).size(), 255u);
    EXPECT_EQ(line("%s%s", {text.c_str(), "tail"}), std::string(255, 'a'));
    const std::string near(250, 'b');
    EXPECT_EQ(line("%s%d", {near.c_str(), 1234567890}), near + "12345");
}

TEST(DebugFormat, DeliveredToTheCallbackOrNotFormattedAtAll) {
    {
        DebugCapture debug;
        EXPECT_EQ(debugMessage("temp_id %d\n", 1), 1);
        EXPECT_EQ(debug.lines(), std::vector<std::string>{"temp_id 1\n"});
    }
    KOR3D_SetDebugCallBack(nullptr, nullptr);
    EXPECT_EQ(debugMessage("nobody listens %d\n", 2), 2);
}

TEST(ExportEdge, ExceptionBecomesResult2WithADebugLine) {
    DebugCapture capture;
    uint8_t result = 0;
    try {
        throw std::bad_alloc();
    } catch (...) {
        result = exceptionAtEdge("KOR3D_ConnectByEthernet");
    }
    EXPECT_EQ(result, KOR3D_FAILED);
    EXPECT_TRUE(capture.contains("KOR3D_ConnectByEthernet: out of memory\n"));
}

TEST(ExportEdge, NoExceptionLeavesAnExport) {
    // A host whose debug callback throws: the export's own refusal line throws inside the
    // library, and so does the report of it; the host still gets result 2 and no exception.
    struct Thrower {
        static void onLine(const char*, void*) { throw std::runtime_error("host callback failed"); }
    };
    KOR3D_SetDebugCallBack(&Thrower::onLine, nullptr);
    uint8_t handle = 0;
    uint8_t result = 0;
    EXPECT_NO_THROW(result = KOR3D_ConnectByEthernet(nullptr, 1, &handle));
    EXPECT_EQ(result, KOR3D_FAILED);
    KOR3D_SetDebugCallBack(nullptr, nullptr);
}
