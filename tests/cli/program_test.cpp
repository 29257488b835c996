// The kor3d program against simulated cameras on 127.0.0.1: exit status, text and JSON output,
// files written, what reaches the camera.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli/formats.h"
#include "support/sdk_harness.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// status holds the exit code, or 128 plus the signal number when the program was killed, as
// runKor3d fills it.
struct Result {
    int status = -1;
    std::string out, err;
};

// Reads a whole file as bytes. A file that cannot be opened yields an empty string, so the port
// polling in CliSim simply tries again.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempDir {
public:
    // mkdtemp replaces the XXXXXX of the writable array with a unique suffix and creates the
    // directory.
    TempDir() {
        char tmpl[] = "/tmp/kor3d-cli-test.XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Runs kor3d with args; stdout and stderr go to files of dir.
Result runKor3d(const std::vector<std::string>& args) {
    // One directory serves all calls. Each run overwrites out and err, so runs must not overlap,
    // and the directory is removed at program exit.
    static TempDir dir;
    const fs::path out = dir.path() / "out", err = dir.path() / "err";
    // The child sends stdout and stderr to files and execs the program, and the parent reads both
    // once the child has exited, so no pipe can fill and block it. Exit code 127 marks a failed
    // redirect or exec.
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
        std::vector<char*> argv{const_cast<char*>(KOR3D_CLI_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv takes a path and does not search PATH; argv[0] is the program's path.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    // A death by signal maps as a shell reports it, so SIGKILL (9) gives 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

class CliTest : public ::testing::Test {
protected:
    // Each test gets its own simulated camera at 60 frames per second, reached through the port it
    // reports.
    void SetUp() override {
        kor3d::sim::Options o;
        o.fps = 60;
        camera = kor3d::test::startCamera(o);
        ASSERT_NE(camera, nullptr);
        address = "127.0.0.1:" + std::to_string(camera->port());
    }
    std::unique_ptr<kor3d::sim::Camera> camera;
    std::string address;
};

json parseJson(const Result& r) {
    // With exceptions off, invalid text gives a discarded value; the expectation reports it along
    // with the output, and the test goes on.
    json j = json::parse(r.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << r.out;
    return j;
}

}  // namespace

// Every help text exits 0 and names at least one option, and each bad call exits 2 with its
// message on stderr. Exit 2 rather than the 1 of a failed connection shows these calls are refused
// while the arguments are checked. The empty message for the unknown subcommand matches any text.
TEST(CliUsage, EverySubcommandHasHelpAndBadUsageExitsTwo) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--help"}, {"scan", "--help"}, {"info", "--help"}, {"get", "--help"},
          {"set", "--help"}, {"stream", "--help"}, {"record", "--help"}, {"config", "export", "--help"},
          {"config", "import", "--help"}, {"firmware", "--help"}, {"sim", "--help"}}) {
        const Result r = runKor3d(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_NE(r.out.find("--"), std::string::npos) << args[0];
    }
    const struct {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{}, "A subcommand is required"},
        {{"frobnicate"}, ""},
        {{"info"}, "CAMERA is required"},
        {{"info", "not-an-address"}, "expected HOST[:PORT]"},
        {{"info", "127.0.0.1:99999"}, "port must be a number"},
        {{"get", "127.0.0.1:1", "no_such"}, "unknown setting \"no_such\""},
        {{"set", "127.0.0.1:1", "integration_time"}, "expected NAME=VALUE"},
        {{"set", "127.0.0.1:1", "serial=x"}, "serial is read-only"},
        {{"record", "127.0.0.1:1", "--frames", "0", "--out", "/tmp"}, "--frames must be 1..10000"},
        {{"record", "127.0.0.1:1", "--frames", "2001", "--format", "ply", "--out", "/tmp"}, "--frames must be 1..2000"},
        {{"record", "127.0.0.1:1", "--frames", "1", "--format", "png", "--out", "/tmp"}, "--format must be csv or ply"},
        {{"stream", "127.0.0.1:1", "--mode", "fast"}, "--mode must be full, amplitude or simple"},
        {{"config", "export", "127.0.0.1:1", "/tmp/x.INI"}, "must end in .ini or .json"},
        {{"firmware", "127.0.0.1:1", "/nonexistent/package.bin"}, "cannot open"},
        {{"sim", "--bogus"}, "unknown option --bogus"},
    };
    for (const auto& c : bad) {
        const Result r = runKor3d(c.args);
        EXPECT_EQ(r.status, 2) << (c.args.empty() ? "" : c.args[0]) << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(CliTest, InfoAsTextAndJson) {
    const Result text = runKor3d({"info", address});
    ASSERT_EQ(text.status, 0) << text.err;
    // The serial and the version bytes 1, 3, 2 come from the simulator's default CameraState.
    EXPECT_NE(text.out.find("serial number      KOR3D910SIM00001"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("V1.3.2 (2023/06/12)"), std::string::npos);
    const Result r = runKor3d({"info", address, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = parseJson(r);
    EXPECT_EQ(j["serial"], "KOR3D910SIM00001");
    EXPECT_EQ(j["output_type"], "full");
    EXPECT_EQ(j["measure_mode"], "common");
    EXPECT_EQ(j["hdr"], false);
    // fx is 530000000 / 1e6 = 530 and k1 is -184200 / 1e6 = -0.1842, as CameraState keeps them.
    EXPECT_DOUBLE_EQ(j["intrinsics"]["fx"].get<double>(), 530.0);
    EXPECT_DOUBLE_EQ(j["intrinsics"]["k1"].get<double>(), -0.1842);
}

TEST_F(CliTest, SetThenGetRoundTripsEverySortOfValue) {
    // Values go in as words or numbers and come back in one form: measure_mode=3 reads back as
    // "dual", and output_type=amplitude as "amplitude".
    const Result set = runKor3d({"set", address, "integration_time=2500", "output_type=amplitude", "measure_mode=3",
                           "smooth.type=gaussian", "smooth.times=5", "kalman.enable=true", "kalman.k=0.25", "offset=-12", "roi2.right=300",
                           "roi2.enable=true", "out2.function=2", "out2.polarity=high", "camera.fx=531.5",
                           "start_phase.phase=77", "edge.threshold=450"});
    ASSERT_EQ(set.status, 0) << set.err;
    const Result get = runKor3d({"get", address, "--json", "integration_time", "output_type", "measure_mode", "smooth.type",
                           "smooth.times", "kalman.k", "offset", "roi2.right", "roi2.enable", "out2.function",
                           "out2.polarity", "camera.fx", "start_phase.phase"});
    ASSERT_EQ(get.status, 0) << get.err;
    const json j = parseJson(get);
    EXPECT_EQ(j["integration_time"], 2500);
    EXPECT_EQ(j["output_type"], "amplitude");
    EXPECT_EQ(j["measure_mode"], "dual");
    EXPECT_EQ(j["smooth.type"], "gaussian");
    EXPECT_EQ(j["smooth.times"], 5);
    EXPECT_DOUBLE_EQ(j["kalman.k"].get<double>(), 0.25);
    EXPECT_EQ(j["offset"], -12);
    EXPECT_EQ(j["roi2.right"], 300);
    EXPECT_EQ(j["roi2.enable"], true);
    EXPECT_EQ(j["out2.function"], 2);
    EXPECT_EQ(j["out2.polarity"], "high");
    EXPECT_DOUBLE_EQ(j["camera.fx"].get<double>(), 531.5);
    EXPECT_EQ(j["start_phase.phase"], 77);

    // Without --json, each name prints as NAME=VALUE on its own line, in the order asked.
    const Result text = runKor3d({"get", address, "smooth.type", "integration_time"});
    EXPECT_EQ(text.out, "smooth.type=gaussian\nintegration_time=2500\n");

    // Parameters of a filter that is off would not reach the camera: refused, not lost.
    ASSERT_EQ(runKor3d({"set", address, "kalman.enable=false"}).status, 0);
    const Result off = runKor3d({"set", address, "kalman.k=0.5"});
    // The refusal is a usage error, exit 2.
    EXPECT_EQ(off.status, 2);
    EXPECT_NE(off.err.find("only written while the filter is on"), std::string::npos) << off.err;
}

TEST_F(CliTest, ListNamesEveryReadableSettingAndGetAllReadsThem) {
    // --list needs no camera. Entries with access "wo" are write-only and are left out of the
    // count, which must equal the number of settings a plain get returns.
    const Result list = runKor3d({"get", "--list", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    const json names = parseJson(list);
    ASSERT_GT(names.size(), 60u);
    size_t readable = 0;
    for (const json& n : names) readable += n["access"] != "wo";
    const Result all = runKor3d({"get", address, "--json"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(parseJson(all).size(), readable);
}

TEST_F(CliTest, BadValueOrNameSendsNothing) {
    // clearCommands empties the log first, so the later checks see only what these runs sent.
    camera->clearCommands();
    for (std::vector<std::string> args : {std::vector<std::string>{"set", address, "integration_time=100", "hdr=maybe"},
                                          {"set", address, "integration_time=100", "nope=1"},
                                          {"get", address, "integration_time", "nope"}}) {
        const Result r = runKor3d(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("kor3d: "), std::string::npos);
    }
    // Neither a command nor a connection reaches the camera: the value and name checks happen
    // before connecting.
    EXPECT_TRUE(camera->commands().empty());
    EXPECT_FALSE(camera->clientConnected());
}

TEST_F(CliTest, SilentOrAbsentCameraExitsOneWithTheLibraryLine) {
    // faults().silent keeps the camera from answering. The result is exit 1, a failure line, and a
    // line prefixed "kor3d: library: ".
    camera->faults().silent = true;
    const Result silent = runKor3d({"get", address, "integration_time"});
    EXPECT_EQ(silent.status, 1) << silent.err;
    EXPECT_NE(silent.err.find("failed: result"), std::string::npos) << silent.err;
    EXPECT_NE(silent.err.find("kor3d: library: "), std::string::npos) << silent.err;

    // With the camera stopped, nothing listens on the port, and the message names the address.
    camera->stop();
    const Result absent = runKor3d({"info", address});
    EXPECT_EQ(absent.status, 1);
    EXPECT_NE(absent.err.find("connecting to " + address + " failed"), std::string::npos) << absent.err;
}

TEST_F(CliTest, StreamSummaryAsJson) {
    // One second at 60 frames per second must deliver over ten frames. The live rate line goes to
    // stderr and the JSON summary to stdout.
    const Result r = runKor3d({"stream", address, "--seconds", "1", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = parseJson(r);
    EXPECT_EQ(j["mode"], "full");
    EXPECT_GT(j["frames"].get<int>(), 10);
    EXPECT_GT(j["frames_per_second"].get<double>(), 10.0);
    EXPECT_GT(j["latency_ms"].get<double>(), 0.0);
    EXPECT_EQ(j["device_lost"], false);
    EXPECT_EQ(j["lost"].get<int>(), 0);
    EXPECT_EQ(j["packets_dropped"].get<int>(), 0);
    EXPECT_GT(j["link_latency_max_ms"].get<double>(), 0.0);
    EXPECT_NE(r.err.find("frames/s"), std::string::npos);  // the live line
    // runMode 0 is run_mode::Standby in the simulator's state.
    EXPECT_EQ(camera->runMode(), 0);                         // left in standby
}

// Frames the camera numbered but that never arrived whole are counted by its frame counter.
TEST_F(CliTest, StreamCountsFramesLostOnTheWay) {
    camera->faults().corruptEvery = 4;
    const Result r = runKor3d({"stream", address, "--seconds", "1", "--json"});
    camera->faults().corruptEvery = 0;
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = parseJson(r);
    // At least one dropped packet and one lost frame must show in the summary, and the live line
    // must mention the losses.
    EXPECT_GE(j["packets_dropped"].get<int>(), 1);
    EXPECT_GE(j["lost"].get<int>(), 1);
    EXPECT_NE(r.err.find(" lost "), std::string::npos) << r.err;
}

TEST_F(CliTest, RecordWritesTheViewersFileLayouts) {
    TempDir dir;
    const std::string out = dir.path().string();
    Result r = runKor3d({"record", address, "--frames", "2", "--out", out, "--name", "scan"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("recording 2/2"), std::string::npos) << r.err;  // plain progress lines
    for (int k = 0; k < 2; ++k) {
        // The file names are the last nine characters of the simulator's serial, '+', the name,
        // '_' and the frame index.
        const std::string csv = slurp(dir.path() / "Distance" / ("0SIM00001+scan_" + std::to_string(k) + ".csv"));
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 480);
        // A 640 by 480 frame gives 480 lines, each with 639 separators and no trailing comma.
        EXPECT_EQ(std::count(csv.begin(), csv.end(), ','), 480 * 639);
    }
    r = runKor3d({"record", address, "--frames", "1", "--mode", "amplitude", "--out", out, "--name", "scan"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir.path() / "Amplitude" / "0SIM00001+scan_0.csv"));

    // The simple mode writes one statistics file instead: the header plus one line per frame gives
    // 4 newlines for 3 frames.
    r = runKor3d({"record", address, "--frames", "3", "--mode", "simple", "--out", out, "--name", "stats", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(parseJson(r)["frames_written"], 3);
    const std::string stats = slurp(dir.path() / "0SIM00001+stats.csv");
    EXPECT_EQ(stats.rfind(kor3d::cli::kStatisticsHeader, 0), 0u);
    EXPECT_EQ(std::count(stats.begin(), stats.end(), '\n'), 4);

    r = runKor3d({"record", address, "--frames", "1", "--format", "ply", "--out", out, "--name", "cloud"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string ply = slurp(dir.path() / "PointCloud" / "0SIM00001+cloud_0.ply");
    const size_t at = ply.find("element vertex ");
    ASSERT_NE(at, std::string::npos);
    const long vertices = std::stol(ply.substr(at + 15));
    EXPECT_GT(vertices, 100000);
    // One line per vertex plus the seven header lines that plyText writes.
    EXPECT_EQ(std::count(ply.begin(), ply.end(), '\n'), vertices + 7);
    // Point clouds were switched on for the recording only.
    const Result pc = runKor3d({"get", address, "point_cloud.enable"});
    EXPECT_EQ(pc.out, "point_cloud.enable=false\n");
}

TEST_F(CliTest, RecordStopsCleanlyOnInterruptAndSaysWhatItWrote) {
    camera->stop();
    // A fresh camera at 5 frames per second makes 1000 frames last about 200 seconds, so the
    // recording is still running when it is interrupted.
    kor3d::sim::Options o;
    o.fps = 5;
    camera = kor3d::test::startCamera(o);
    address = "127.0.0.1:" + std::to_string(camera->port());
    TempDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string outPath = (dir.path() / "stdout").string();
        if (!freopen(outPath.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        execl(KOR3D_CLI_PROGRAM, KOR3D_CLI_PROGRAM, "record", address.c_str(), "--frames", "1000", "--out",
              dir.path().c_str(), "--json", nullptr);
        _exit(127);
    }
    // Three frames sent within ten seconds show the program is recording.
    ASSERT_TRUE(camera->waitForFrames(3, std::chrono::seconds(10)));
    // Interrupted once something is on disk (a slow build may still be starting up).
    const auto csvFiles = [&] {
        size_t n = 0;
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(dir.path() / "Distance", ec)) n += f.path().extension() == ".csv";
        return n;
    };
    // Polls up to 200 times every 100 ms. The error_code overload yields nothing while Distance
    // does not exist yet, instead of throwing.
    for (int i = 0; i < 200 && csvFiles() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The program must handle SIGINT itself. It must exit with 130, print its JSON summary with
    // interrupted true, and leave exactly as many CSV files as frames_written reports.
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const json j = json::parse(slurp(dir.path() / "stdout"));
    EXPECT_EQ(j["interrupted"], true);
    const int written = j["frames_written"];
    EXPECT_GE(written, 1);
    size_t files = 0;
    for (const auto& f : fs::directory_iterator(dir.path() / "Distance")) files += f.path().extension() == ".csv";
    EXPECT_EQ(files, size_t(written));
}

TEST_F(CliTest, ConfigExportThenImportRestoresEveryValue) {
    TempDir dir;
    // The same round trip runs once per file format, each pass starting from the settings the
    // previous one left.
    for (const char* name : {"settings.ini", "settings.json"}) {
        const std::string file = (dir.path() / name).string();
        // roi_group=1 comes before the roi5 values, so they are written while group 1 is selected.
        ASSERT_EQ(runKor3d({"set", address, "integration_time=2222", "roi_group=1", "roi5.left=17", "roi5.enable=true",
                         "kalman.enable=true", "kalman.k=0.75", "in3.function=2", "offset=-5", "point_cloud.mode=2"})
                      .status,
                  0);
        const Result before = runKor3d({"get", address, "--json"});
        ASSERT_EQ(runKor3d({"config", "export", address, file}).status, 0);
        ASSERT_EQ(runKor3d({"set", address, "integration_time=900", "roi_group=0", "kalman.k=0.1", "in3.function=0",
                         "offset=3", "point_cloud.mode=0"})
                      .status,
                  0);
        // Also changes roi5 in group 1 and returns to group 0, so the later comparison passes only
        // if the import restores the group selection and that ROI.
        ASSERT_EQ(runKor3d({"set", address, "roi_group=1", "roi5.left=1", "roi5.enable=false", "roi_group=0"}).status, 0);
        const Result import = runKor3d({"config", "import", address, file});
        ASSERT_EQ(import.status, 0) << import.err;
        json a = parseJson(before), b = parseJson(runKor3d({"get", address, "--json"}));
        // Temperature is left out of the comparison, since it is read-only and an import cannot
        // set it.
        a.erase("temperature");
        b.erase("temperature");
        EXPECT_EQ(a, b) << name;
    }
}

TEST_F(CliTest, ImportOfAnIncompleteFileIsRefusedBeforeConnecting) {
    TempDir dir;
    const fs::path file = dir.path() / "settings.ini";
    ASSERT_EQ(runKor3d({"config", "export", address, file.string()}).status, 0);
    std::string text = slurp(file);
    // erase with one position cuts everything from there to the end, so the threshold key and
    // every line after it are gone.
    text.erase(text.find("Kalman_Filter_Threshold="));
    std::ofstream(file, std::ios::trunc) << text;
    camera->clearCommands();
    const Result r = runKor3d({"config", "import", address, file.string()});
    // Exit 2 and an empty command log show the file is checked whole before any connection.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing key FILTER_SETTING/Kalman_Filter_Threshold; nothing was sent"), std::string::npos)
        << r.err;
    EXPECT_TRUE(camera->commands().empty());
}

TEST_F(CliTest, FirmwarePackageCheckedAndTransferred) {
    TempDir dir;
    std::vector<uint8_t> body(300);
    for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i * 13);
    // Uses the same header layout as package() in the formats tests, with body bytes i * 13 modulo
    // 256.
    auto write = [&](const char* name, uint8_t format, uint32_t crcDelta) {
        std::vector<uint8_t> file(kor3d::cli::kPackageHeaderSize, 0);
        file[0] = format;
        const uint32_t size = uint32_t(body.size()), crc = kor3d::cli::packageCrc(body.data(), body.size()) + crcDelta;
        for (int i = 0; i < 4; ++i) {
            file[4 + i] = uint8_t(size >> (8 * i));
            file[104 + i] = uint8_t(crc >> (8 * i));
        }
        file.insert(file.end(), body.begin(), body.end());
        const fs::path p = dir.path() / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return p.string();
    };
    const Result ok = runKor3d({"firmware", address, write("good.bin", 0xAA, 0), "--json"});
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(parseJson(ok)["frames"], 3);  // 128 + 128 + 44 bytes
    // The camera state then shows format 0xAA, 300 bytes announced and received, and one accepted
    // overwrite.
    const auto fw = camera->state().firmware;
    EXPECT_EQ(fw.format, 0xAA);
    EXPECT_EQ(fw.announcedSize, 300u);
    EXPECT_EQ(fw.bytes, 300u);
    EXPECT_EQ(fw.overwrites, 1u);

    // Damaged and wrong-type packages are usage errors, exit 2, with checkPackage's messages.
    const Result damaged = runKor3d({"firmware", address, write("bad.bin", 0xAA, 1)});
    EXPECT_EQ(damaged.status, 2);
    EXPECT_NE(damaged.err.find("the file is damaged"), std::string::npos);
    const Result wrongType = runKor3d({"firmware", address, write("type.bin", 0xAC, 0)});
    EXPECT_EQ(wrongType.status, 2);
    EXPECT_NE(wrongType.err.find("wrong firmware type"), std::string::npos);
}

TEST(CliSim, RunsTheSimulatedCameraUntilTerminated) {
    TempDir dir;
    const fs::path out = dir.path() / "out";
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(out.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        // Port 0 lets the system choose, and the chosen port is read from the line the simulator
        // prints.
        execl(KOR3D_CLI_PROGRAM, KOR3D_CLI_PROGRAM, "sim", "--port", "0", "--no-announce", "--fps=10", nullptr);
        _exit(127);
    }
    std::string port;
    // Polls up to 100 times every 50 ms. A match counts only once its newline is written, so a
    // half-written port number is never taken.
    for (int i = 0; i < 100 && port.empty(); ++i) {
        const std::string text = slurp(out);
        const std::string prefix = "kor3d sim: listening on 127.0.0.1:";
        if (const size_t at = text.find(prefix); at != std::string::npos && text.find('\n', at) != std::string::npos)
            port = text.substr(at + prefix.size(), text.find('\n', at) - at - prefix.size());
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(port.empty());
    const Result info = runKor3d({"info", "127.0.0.1:" + port, "--json"});
    EXPECT_EQ(info.status, 0) << info.err;
    // SIGTERM must end the simulator with exit status 0.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Binds UDP port 12345 (RESOURCE_LOCK udp12345 in CTest).
TEST(CliScan, HearsTheSimulatedCamerasAnnouncement) {
    // An in-process camera announces itself every 200 ms. scan listens for a second and must hear
    // exactly one camera, on the loopback address.
    kor3d::sim::Options o;
    o.host = "127.0.0.1";
    o.port = 0;
    o.announce = true;
    o.announceMs = 200;
    kor3d::sim::Camera cam(o);
    ASSERT_TRUE(cam.start());
    Result r;
    for (int attempt = 0; attempt < 5; ++attempt) {  // the port may be held for a moment by another program
        r = runKor3d({"scan", "--seconds", "1", "--json"});
        if (r.status == 0 && r.out.find("127.0.0.1") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = parseJson(r);
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0]["address"], "127.0.0.1");
}
