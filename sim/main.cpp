// kor3d-sim: the simulated 3D910 camera as a program (or several, with --cameras). Each camera
// serves one client at a time until SIGINT or SIGTERM.
#include "sim/program.h"

int main(int argc, char** argv) { return kor3d::sim::runProgram("kor3d-sim", {argv + 1, argv + argc}); }
