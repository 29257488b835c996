// The subcommands of kor3d. Each returns the exit status (0 success, 1 the camera refused or did
// not answer, 2 bad usage) or throws UsageError / CameraError, which main() turns into one.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kor3d::cli {

// Set by SIGINT / SIGTERM while a long subcommand runs.
extern std::atomic<bool> interrupted;

// Prints j to stdout: indented JSON.
void printJson(const nlohmann::json& j);

int runScan(double seconds, bool json);
int runInfo(const std::string& camera, bool json);
int runGetList(bool json);
int runGet(const std::string& camera, const std::vector<std::string>& names, bool json);
int runSet(const std::string& camera, const std::vector<std::string>& assignments);
int runStream(const std::string& camera, const std::string& mode, double seconds, bool json);
struct RecordOptions {
    std::string camera, format = "csv", mode = "full", out, name = "frame";
    unsigned frames = 1;
    bool json = false;
};
int runRecord(const RecordOptions& o);
int runConfigExport(const std::string& camera, const std::string& file);
int runConfigImport(const std::string& camera, const std::string& file);
int runFirmware(const std::string& camera, const std::string& file, bool json);
// kor3d sim [kor3d-sim flags]
int runSim(const std::vector<std::string>& args);

}  // namespace kor3d::cli
