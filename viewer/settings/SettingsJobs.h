// The camera conversations of the settings windows (basic, filter, I/O, debug) and of the
// profile actions: each is a plain function that takes a device handle, calls the library's
// exports in a fixed order with the pauses the camera needs between consecutive commands, and
// returns a plain record of what was read and which notice to show. The device's command worker
// runs them as jobs; the windows only turn fields into arguments and records into widgets.
//
// No function here shows anything or touches a widget. A handle of 4 or more (the viewer's 99 for
// "no device") sends nothing and returns Notice::DeviceNotConnected. The busy-state check
// (kBusyMask) is the caller's, before the job is queued.
#pragma once

#include "EdgeFilterFile.h"
#include "NonlinearExport.h"
#include "SettingsRecords.h"
#include "SettingsRules.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace kor910::settings {

// A wait between two consecutive commands, in milliseconds. The command worker passes its own;
// sleepingPause() simply sleeps on the calling thread.
using Pause = std::function<void(int milliseconds)>;
Pause sleepingPause();
constexpr int kCommandPauseMs = 10;

// What a read brought: the values when notice is None (or Success where the window reports a
// successful read), else the warning to show and values left as default.
template <typename T>
struct Read {
    Notice notice = Notice::None;
    T value{};
    bool ok() const { return notice == Notice::None || notice == Notice::Success; }
};

// ---- Basic settings window --------------------------------------------------------------------------
struct IntegrationValues {
    bool hdr = false;
    uint32_t microseconds = 0;
};

struct BasicValues {
    uint8_t measureMode = 0;  // 1..4; 0 when the camera did not say
    IntegrationValues integration;
    int16_t offset = 0;
    uint8_t flipMirror = 0;  // 1..4
    int measureModeIndex() const { return comboIndexFor(measureMode, 1, kMeasureModeItems); }
    int flipMirrorIndex() const { return comboIndexFor(flipMirror, 1, kFlipMirrorItems); }
};

// HDR enable, 10 ms, integration time, offset, flip and mirror, 10 ms, measure mode. All five must
// succeed, else ReadFailed.
Read<BasicValues> fillBasicSetting(uint8_t handle, const Pause& pause);

Read<uint8_t> readMeasureMode(uint8_t handle);
// index: the combo box's item (-1 when it shows nothing: parameter error); sends index + 1.
Notice writeMeasureMode(uint8_t handle, int index);

// HDR enable, 10 ms, integration time.
Read<IntegrationValues> readIntegration(uint8_t handle, const Pause& pause);
struct IntegrationWritten {
    Notice notice = Notice::None;
    QString fieldText;  // what the field shows afterwards ("50" when a lower value was raised)
};
// With HDR checked only HDR enable 1; else HDR enable 0, 10 ms, the integration time (see
// planIntegrationWrite). Success when the last call succeeded.
IntegrationWritten writeIntegration(uint8_t handle, bool hdrChecked, const QString& fieldText, const Pause& pause);

Read<int16_t> readOffset(uint8_t handle);
Notice writeOffset(uint8_t handle, const QString& fieldText);

Read<uint8_t> readFlipMirror(uint8_t handle);
Notice writeFlipMirror(uint8_t handle, int index);

// ---- Filter settings window -------------------------------------------------------------------------
struct SmoothValues {
    uint8_t type = 0;  // combo index
    uint32_t argument = 0;
};

struct KalmanValues {
    bool enable = false;
    double k = 0;
    uint32_t frames = 0;
    uint32_t noiseThreshold = 0;
    int switchIndex() const { return enable ? 1 : 0; }
};

struct FilterValues {
    SmoothValues smooth;
    KalmanValues kalman;
    EdgeFilterSetting edge;  // from the edge-filter file when it could be read or created
};

struct FilterFill {
    Read<FilterValues> read;
    EdgeFileStatus fileStatus = EdgeFileStatus::Ok;  // DirectoryBlocked: show its warning as well
};
// Smoothing filter, 10 ms, Kalman filter, edge filter (held by the library). Only when all three
// succeed the edge values come from the file (created with on / 300 when missing) instead.
FilterFill fillFilterSetting(uint8_t handle, const Pause& pause, const EdgeFilterFile& file);

Read<EdgeFilterSetting> readEdgeFilter(uint8_t handle);
// The edge filter of the file given to the library (after a device change: the library starts every
// link at on / 300). Without a file nothing is set and nothing is created. Success or WriteFailed;
// None when there is no file.
Notice applyEdgeFilterFile(uint8_t handle, const EdgeFilterFile& file);
struct EdgeWritten {
    Notice notice = Notice::None;
    EdgeFileStatus fileStatus = EdgeFileStatus::Ok;  // only meaningful after a successful write
};
// Sets the library's edge filter and, when that succeeded, saves enable and the field's text in
// the file. An empty threshold is a parameter error.
EdgeWritten writeEdgeFilter(uint8_t handle, bool enable, const QString& thresholdText, const EdgeFilterFile& file);

Read<SmoothValues> readSmoothFilter(uint8_t handle);
Notice writeSmoothFilter(uint8_t handle, int typeIndex, const QString& argumentText);

Read<KalmanValues> readKalmanFilter(uint8_t handle);
// Enabled when switchIndex is 1; numbers that are no unsigned value (e.g. negative) are sent as 0.
Notice writeKalmanFilter(uint8_t handle, int switchIndex, const QString& kText, const QString& framesText,
                         const QString& noiseThresholdText);

// ---- I/O settings window ----------------------------------------------------------------------------
using PortRows = std::array<PortRow, 3>;
// Reads ports 1, 2, 3 (outputs 10, 11, 12) in turn, 10 ms after each success. Any failure:
// ReadFailed and no rows.
Read<PortRows> readPorts(uint8_t handle, PortSide side, const Pause& pause);
// A row without a selection is a parameter error before anything is sent. Writes the ports in
// turn, 10 ms after each success; a failure stops there (ports already written stay written) with
// the window's "读取数据失败，请重试!" (ReadFailed). Success after all three.
Notice writePorts(uint8_t handle, PortSide side, const PortRows& rows, const Pause& pause);

// Inputs, then outputs, as the two read buttons do: each side reads and reports on its own.
struct IOFill {
    Read<PortRows> inputs;
    Read<PortRows> outputs;
};
IOFill fillIOSetting(uint8_t handle, const Pause& pause);

// ---- Debug settings window --------------------------------------------------------------------------
struct StartPhase {
    uint16_t first = 0;
    bool enable = false;
};

// What the filling on opening read before it stopped: each read sets its widgets at once, so the
// values read before a failure are shown.
struct DebugValues {
    bool lensEnableRead = false, cameraParamsRead = false, temperEnableRead = false, nonlinearEnableRead = false,
         startPhaseRead = false;
    bool lensEnable = false;
    CameraParamValues cameraParams{};
    bool temperEnable = false;
    bool nonlinearEnable = false;
    StartPhase startPhase;
};
// Lens enable, camera parameters, temperature-compensation enable, nonlinear enable, start phase.
// Success after the last; the first failure stops with ReadFailed (WriteFailed for the camera
// parameters and the start phase).
Read<DebugValues> fillDebugSetting(uint8_t handle);

// The three check boxes: 1 when checked, else 0. Success or WriteFailed.
Notice setLensEnable(uint8_t handle, bool checked);
Notice setTemperatureEnable(uint8_t handle, bool checked);
Notice setNonlinearEnable(uint8_t handle, bool checked);

Read<CameraParamValues> readCameraParams(uint8_t handle);
Notice writeCameraParams(uint8_t handle, const CameraParamTexts& texts);

// The miscellaneous block. The jobs run on the command worker while the window keeps its record
// on the GUI thread, so they work on copies: a read returns the values for MiscRecord::absorb, a
// write takes the record by value and returns it with the group's fields stored.
struct MiscWritten {
    Notice notice = Notice::None;
    MiscRecord record;  // what the window keeps from now on (unchanged after a refusal)
};

// The block read back (notice Success); a failure is reported as WriteFailed.
Read<MiscReadBack> readTemperatureGroup(uint8_t handle);
MiscWritten writeTemperatureGroup(uint8_t handle, const TemperatureFields& fields, MiscRecord record);

struct MiscReadout {
    MiscReadBack readBack;
    double externalCelsius = 0;
};
// The miscellaneous block, then the external temperature; Success when both succeed, else
// WriteFailed.
Read<MiscReadout> readMiscGroup(uint8_t handle);
MiscWritten writeMiscGroup(uint8_t handle, const MiscFields& fields, MiscRecord record);

Read<StartPhase> readStartPhase(uint8_t handle);
Notice writeStartPhase(uint8_t handle, const QString& firstText, bool enable);

Notice softwareReset(uint8_t handle);

// The table for the export; WriteFailed when it cannot be read. (The window registers its debug
// callback first, so that the library's lines about the read reach the log.)
Read<NonlinearTable> readNonlinearTable(uint8_t handle);

// ---- Profiles ---------------------------------------------------------------------------------------
enum class ProfileAction { SaveNetwork, SaveUser, SaveFactory, ClearUser, RestoreFactory };
// The library's result decides: Success or WriteFailed.
Notice runProfileAction(uint8_t handle, ProfileAction action);

// ---- Reloading while measuring ----------------------------------------------------------------------
// Runs reload with continuous measurement paused when it runs: run mode 0, 200 ms, reload,
// 10 ms, run mode 2. False when measurement could not be resumed (the caller stops it).
bool reloadPausingMeasurement(uint8_t handle, bool continuousRunning, const Pause& pause,
                              const std::function<void()>& reload);

}  // namespace kor910::settings
