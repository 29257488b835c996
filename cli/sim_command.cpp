// kor3d sim: the simulated camera in this program, with kor3d-sim's own flags and behaviour.
#include "cli/commands.h"
#include "sim/program.h"

namespace kor3d::cli {

int runSim(const std::vector<std::string>& args) { return sim::runProgram("kor3d sim", args); }

}  // namespace kor3d::cli
