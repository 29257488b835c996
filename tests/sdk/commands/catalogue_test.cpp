// The simulated camera answers every command the command set sends, and its handler table has
// no key registered twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/calibration_codec.h"
#include "commands/core_codec.h"
#include "commands/filter_codec.h"
#include "commands/firmware_codec.h"
#include "commands/network_codec.h"
#include "commands/roi_codec.h"
#include "sim/command_table.h"

using namespace kor3d;
using namespace kor3d::cmd;

namespace {

// Collects one Op per command: plain Op constants, the op member of encoder objects, and both
// halves of each paired write/read parameter through the lambda below.
std::vector<Op> everyOp() {
    std::vector<Op> ops = {
        core::kVersionRead, core::kSerialNumberRead, core::kTemperatureRead, core::kSoftwareReset,
        calib::kTemperWrite.op, calib::kTemperRead, calib::kNonlinearTableRead.op, calib::kCameraParamsWrite,
        calib::kCameraParamsRead, calib::kMiscWrite, calib::kMiscRead, calib::kLaserWrite,
        filter::kKalmanEnable.op, filter::kKalmanParams.op, filter::kKalmanRead,
        ethernet::kConfigWrite, ethernet::kSave, io::kInputWrite.op, io::kInputRead.op, io::kOutputWrite.op,
        io::kOutputRead.op, profile::kSaveUser, profile::kSaveFactory, profile::kClearUser, profile::kClearFactory,
        profile::kRestoreFactory, fw::kAnnounce.op, fw::kFrame, fw::kOverwrite,
        roi::kRegion.op, roi::kEnable.op, roi::kConfRead.op, roi::kThresholdConf.op, roi::kThresholdEnable.op,
        roi::kCountRead, roi::kReferenceType.op, roi::kAlarmType.op, roi::kReferenceRange.op, roi::kLimitRange.op,
        roi::kSolidConfRead.op, roi::kSolidEnable.op, roi::kAlarmThreshold.op,
    };
    // Each paired parameter adds its write op and then its read op, so the handler check covers
    // both directions of the pair rather than only one.
    auto both = [&](const Op& w, const Op& r) {
        ops.push_back(w);
        ops.push_back(r);
    };
    both(core::kOutputKind.write, core::kOutputKind.read);
    both(core::kDepthForm.write, core::kDepthForm.read);
    both(core::kMeasureMode.write, core::kMeasureMode.read);
    both(core::kIntegTime.write, core::kIntegTime.read);
    both(core::kHdr.write, core::kHdr.read);
    both(core::kFlipMirror.write, core::kFlipMirror.read);
    both(core::kFpsDivider.write, core::kFpsDivider.read);
    both(core::kWatchdog.write, core::kWatchdog.read);
    both(roi::kGroup.write, roi::kGroup.read);
    both(filter::kSmooth.write, filter::kSmooth.read);
    both(calib::kOptical.write, calib::kOptical.read);
    both(calib::kOffset.write, calib::kOffset.read);
    both(calib::kNonlinear.write, calib::kNonlinear.read);
    both(calib::kStartPhase.write, calib::kStartPhase.read);
    both(calib::kLens.write, calib::kLens.read);
    return ops;
}

TEST(Catalogue, TheSimulatedCameraHasAHandlerForEveryCommand) {
    for (const Op& op : everyOp()) {
        // An op with head bytes is looked up by its code and its first head byte; an op with none
        // is looked up by code alone, with 0 passed as the sub value. For example, the ROI
        // requests all use code 0xAC and differ only in the byte after the address.
        const bool hasSub = op.headLen > 0;
        EXPECT_NE(sim::command_table::find(op.code, hasSub, hasSub ? op.head[0] : 0), nullptr)
            << "code 0x" << std::hex << int(op.code) << " sub 0x" << int(op.head[0]);
    }
    // Compared with an empty vector rather than checked for emptiness, so any conflict strings
    // that are reported appear in the failure message.
    EXPECT_EQ(sim::command_table::conflicts(), std::vector<std::string>{});
}

}  // namespace
