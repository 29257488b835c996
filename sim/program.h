// The simulated camera's command line: parses the flags (args without the program name), starts
// the cameras and serves until SIGINT or SIGTERM. Returns 0 when stopped, 1 when a camera could
// not start, 2 on bad usage (with a message naming `program` on stderr).
#pragma once

#include <string>
#include <vector>

namespace kor3d::sim {

int runProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace kor3d::sim
