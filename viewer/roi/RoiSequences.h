// The camera command sequences of the ROI tools, as plain functions over a device handle: each
// calls the library's ROI exports in the order the camera needs, with the pauses between them,
// and keeps the ROI tables in step with what the camera accepted. They block for the length of
// their pauses and exchanges, so they run where the device's commands run (not on a thread that
// paints), one at a time per device; the window shows the failure they report.
//
// They write the RoiTables they are given. Whoever runs one away from the GUI thread hands it
// tables that nothing else touches meanwhile (a copy that comes back with the result, or the
// tables under the lock that guards them), never the GUI thread's live tables.
#pragma once

#include "RoiConfigLogic.h"
#include "RoiTables.h"

#include <array>
#include <cstdint>
#include <functional>

namespace kor910::roi {

// How a sequence waits between two commands (milliseconds). The default sleeps.
using Pause = std::function<void(int ms)>;
void sleepPause(int ms);

enum class Failure {
    None,
    ReadFailed,   // "读取数据失败，请重试!"
    WriteFailed,  // "写入数据失败，请重试!"
    RangeCheck,   // "请检查限制范围"
};

struct SequenceResult {
    Failure failure = Failure::None;
    int roi = -1;  // the ROI whose step failed, when one did
    bool ok() const { return failure == Failure::None; }
};

// ---- Connection start and device switch ----
// Firmware whose minor version is 1 with a revision below 5 has no solid-ROI read.
// version: year - 2000, month, day, major, minor, revision.
bool firmwareReadsSolidRois(const uint8_t (&version)[6]);

struct ConnectRoiResult {
    bool ok = false;        // false: a call failed; the device must be removed (warning entry 10)
    bool roiState = false;  // some ROI or solid ROI is enabled: "ROI状态：开启"
};
// For group 0, then group 1: select it, read the group back, then for ids 0..7 read the ROI
// configuration (and the solid-ROI configuration unless the firmware has none), 10 ms after
// each id; select group 0 again after each group. Stops at the first failed call.
ConnectRoiResult readRoisAtConnect(uint8_t handle, const uint8_t (&version)[6], RoiTables& tables,
                                   const Pause& pause = sleepPause);

// The ROI part of switching to another device: read its current ROI group, then the ROI and
// solid-ROI configurations of ids 0..7 of that group (10 ms apart), and rebuild the drawing
// table of the group from the solid-ROI configurations. Stops at the first failed call (the
// device must then be removed, warning entry 10). roiState as above, for that group.
ConnectRoiResult rereadRoisOnSwitch(uint8_t handle, RoiTables& tables, const Pause& pause = sleepPause);

// ---- Drawing window ----
// What the drawing window supplies to the send of a double-clicked ROI.
struct SendHooks {
    Pause pause = sleepPause;
    // Waits while the window keeps handling events (frames arrive meanwhile).
    std::function<void(int ms)> waitProcessingEvents = sleepPause;
    // ROI k's average distance (mm) in the newest solid-ROI record.
    std::function<uint16_t(int roi)> averageDistance;
    // Frames taken so far, and a wait (at most timeoutMs) until one more than `seen` has come:
    // on a loaded machine the measurement's frame may need longer than the pause after it.
    std::function<uint64_t()> framesSeen;
    std::function<void(uint64_t seen, int timeoutMs)> waitForFrameAfter;
};
struct SendRoiResult : SequenceResult {
    int group = -1;          // the camera's ROI group, read at step 2 (select it in "组ID")
    uint16_t reference = 0;  // the reference distance measured and sent (mm)
};
// Double-click on drawn ROI k: the camera's group, the rectangle of ROI k of that group, a
// provisional reference of 1000 mm, the range limits, the enable; then one measurement whose
// average distance over ROI k becomes its reference. Continuous measurement is paused around it.
// A failed step stops the sequence with the steps before it in place.
SendRoiResult sendDrawnRoi(uint8_t handle, RoiTables& tables, int roi, double rangeMaxM, double rangeMinM,
                           bool continuousRunning, const SendHooks& hooks);

// The window opens: the camera's ROI group is read (ReadFailed otherwise); 10 ms later the image
// is refreshed. result.group is the group to select in "组ID".
SendRoiResult readGroupOnOpen(uint8_t handle, RoiTables& tables, bool continuousRunning,
                              const Pause& pause = sleepPause);

// "组ID": select group g on the camera (WriteFailed: the combo returns to group 0); on success g
// is the current group, the ROI boxes change, and a measurement follows.
SequenceResult selectDrawingGroup(uint8_t handle, RoiTables& tables, int g, bool continuousRunning);

// The reference slider released on value mm for ROI k: sent (its result is not examined), kept
// in the configuration of the current group, and a measurement follows.
void applyReferenceSlider(uint8_t handle, RoiTables& tables, int roi, uint16_t referenceMm, bool continuousRunning);

// "刷新图像": one measurement, or continuous measurement asked for again; the main window takes
// the next frame as a refresh.
void refreshImage(uint8_t handle, RoiTables& tables, bool continuousRunning);

// "清除ROI": disable solid ROI k and zero its region (2 ms apart); on success ROI k of group g
// leaves the drawing table. The image is refreshed afterwards.
SequenceResult clearRoi(uint8_t handle, RoiTables& tables, int g, int roi, bool continuousRunning,
                        const Pause& pause = sleepPause);
// "清除所有敏感区域": the same for ids 0..7 of the current group, stopping at the first failure.
SequenceResult clearAllRois(uint8_t handle, RoiTables& tables, bool continuousRunning, const Pause& pause = sleepPause);

// ---- Configuration table ----
// Reads the camera's ROI group into the current group and the eight solid-ROI configurations of
// it into the table. A failed read leaves the previous entry. False when the group could not be
// read (the table keeps the current group).
bool readConfigTable(uint8_t handle, RoiTables& tables);
// "发送设定": the rows of the enabled ROIs of the camera's group, in id order; stops with
// RangeCheck at the first ROI whose maximum lies below its minimum (the ROIs before it stay sent).
SequenceResult sendConfigTable(uint8_t handle, RoiTables& tables, const std::array<RowValues, kRoisPerGroup>& rows,
                               bool continuousRunning, const Pause& pause = sleepPause);
// The refresh button: the table read again, continuous measurement paused around it.
void refreshConfigTable(uint8_t handle, RoiTables& tables, bool continuousRunning);
// The group combo: select group g on the camera and read its table. WriteFailed: the combo
// returns to "0".
SequenceResult changeConfigGroup(uint8_t handle, RoiTables& tables, int g, bool continuousRunning);

}  // namespace kor910::roi
