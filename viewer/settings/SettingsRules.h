// Input rules of the settings windows (basic, filter, I/O, debug) and of the password dialog:
// what a field turns into while it is typed, what a write button sends for what the fields hold,
// and how values read from the camera map onto combo boxes. Plain functions over texts and
// numbers, so the forms stay thin and the rules are tested without a screen.
#pragma once

#include <QString>

#include <cstdint>

namespace kor910::settings {

// What a settings action tells the user. The values are the entries of the viewer's message
// table (GlobalParams::message(int)): a window shows message(int(notice)).
enum class Notice : int {
    None = -1,
    DeviceNotConnected = 0,  // "设备未连接!"
    ReadFailed = 7,          // "读取数据失败，请重试!"
    WriteFailed = 8,         // "写入数据失败，请重试!"
    ParameterError = 9,      // "参数设置错误，请重试!"
    Success = 12,            // "设置成功!" (information, every other notice is a warning)
};
inline bool isWarning(Notice n) { return n != Notice::None && n != Notice::Success; }

// Every read and write of these windows first asks GlobalParams::busyState with this mask: all
// conditions except continuous measurement, which the library pauses around each command itself.
constexpr uint8_t kBusyMask = 0xF9;

// ---- Combo boxes ---------------------------------------------------------------------------------
// The item index that shows a camera value: value - offset, or -1 (no selection) when that is not
// one of the count items. Measure mode and flip/mirror use offset 1, everything else offset 0.
int comboIndexFor(int value, int offset, int count);
constexpr int kMeasureModeItems = 4;   // common, short range, dual frequency, long range
constexpr int kFlipMirrorItems = 4;    // none, horizontal, vertical, rotation
constexpr int kSmoothFilterItems = 3;  // none, sliding average, Gaussian
constexpr int kInputFunctionItems = 2;   // off, start measurement
constexpr int kOutputFunctionItems = 4;  // off, threshold 0..2 alarm
constexpr int kPolarityItems = 2;        // low, high

// ---- Basic settings ------------------------------------------------------------------------------
// While typing the integration time: above 1000 becomes "1000", a negative value "50"; anything
// else (0..1000, or not a number yet) stays as typed.
QString integrationTimeEdited(const QString& text);

// What the integration write button sends. With HDR checked only the HDR enable (1) goes out,
// whatever the field holds. Otherwise an empty field is refused; the value is read as unsigned
// (text that is no unsigned number reads as 0) and raised to 50 when below, the field then
// showing "50"; HDR enable 0 is sent and, when that succeeded, the integration time.
struct IntegrationWrite {
    bool refused = false;       // parameter error, nothing sent
    bool hdr = false;           // send HDR enable 1 only
    uint32_t microseconds = 0;  // integration time to send when !hdr
    QString fieldText;          // what the field shows afterwards
};
IntegrationWrite planIntegrationWrite(bool hdrChecked, const QString& fieldText);

// The tool tip of the integration field, and whether the field is enabled, for an HDR state.
QString integrationToolTip(bool hdr, bool english);
inline bool integrationFieldEnabled(bool hdr) { return !hdr; }

// The offset field as the signed 16-bit value sent; an empty field is refused.
struct OffsetWrite {
    bool refused = false;
    int16_t millimetres = 0;
};
OffsetWrite planOffsetWrite(const QString& fieldText);

// ---- Filter settings -----------------------------------------------------------------------------
// While typing the smoothing filter size: above 10 becomes "10", below 0 "0".
QString smoothFilterSizeEdited(const QString& text);
// While typing the Kalman K: above 1 becomes "1", below 0 "0".
QString kalmanKEdited(const QString& text);
// The smoothing size field is enabled for every filter type but "none" (index 0); the same rule
// enables the three Kalman fields for the Kalman switch index.
inline bool fieldsEnabledForIndex(int index) { return index != 0; }

// A field read as an unsigned number: anything that is not one (empty, negative, text) is 0.
uint32_t unsignedOrZero(const QString& text);

// K and the camera parameters are shown with up to 6 significant digits.
QString sixDigits(double value);

// ---- Debug settings ------------------------------------------------------------------------------
// The administrator password of the debug window: an exact, case-sensitive comparison.
bool superUserAccepts(const QString& password);
// What the dialog's confirm button reports: None (accepted, the debug window opens) or
// ParameterError (the dialog stays open).
inline Notice superUserNotice(const QString& password) {
    return superUserAccepts(password) ? Notice::None : Notice::ParameterError;
}

// A field truncated toward zero to an integer (reference point 25.7 -> 25, frequency, amplitude).
double truncatedField(const QString& text);

// ---- Window titles ---------------------------------------------------------------------------------
enum class SettingsWindow { Basic, Filter, IO, Debug };
QString windowTitle(SettingsWindow window, bool english);

}  // namespace kor910::settings
