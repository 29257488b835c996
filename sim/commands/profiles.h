// Saved configurations of the simulated camera (user and factory profile) and the state file
// that keeps them, with the saved Ethernet configuration, over restarts (Options::statePath).
#pragma once

#include <string>

#include "sim/command_table.h"

namespace kor3d::sim {

// Every setting a profile holds (ROIs, ports, filters, calibration, ...), as text.
std::string saveConfiguration(const CameraState& state);
// Resets the configuration to the camera's defaults and applies a saved one over it. False for a
// text that is not a saved configuration (the state is left at the defaults then).
bool loadConfiguration(CameraState& state, const std::string& text);
// What the camera runs with after power-on or a reset: the user profile, else the factory
// profile, else its defaults; the saved Ethernet configuration becomes the running one.
void applyPowerOnConfiguration(HandlerContext& ctx);
// Writes profiles and saved Ethernet configuration to Options::statePath (when one is given).
void persistState(HandlerContext& ctx);

}  // namespace kor3d::sim
