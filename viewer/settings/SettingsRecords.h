// Records the settings windows edit, and their conversions between what the library reads and
// writes and what the fields show: the miscellaneous parameter block of the debug window, the
// eight camera parameters, and the rows of digital ports of the I/O window.
#pragma once

#include "KOR3D_SDK.h"

#include <QString>

#include <array>
#include <cstdint>

namespace kor910::settings {

// ---- Miscellaneous parameters ----------------------------------------------------------------------
// The five values KOR3D_GetMiscParam reads back, by name. The read form is no mirror of the
// write form: it comes from other positions of the camera's block.
struct MiscReadBack {
    double temperatureF1 = 0;        // read-back value 0
    double temperatureF2 = 0;        // 1
    double referencePoint = 0;       // 2
    double modulationFrequency = 0;  // 3
    double minAmplitude = 0;         // 4

    static MiscReadBack fromValues(const std::array<double, KOR3D_MISC_READ_COUNT>& values);
};

// The 17 values KOR3D_SetMiscParam writes. The debug window keeps one of these: its temperature
// and miscellaneous groups each change their own fields and then write the whole block, so the
// values no field edits go out as the record held them. After a successful read the window puts
// the five values read back into their write positions (absorb), so writing one group after a read
// does not send zeros in place of the other group's camera values.
class MiscRecord {
public:
    static constexpr int kModulationFrequency = 0;  // 1 byte on the wire
    static constexpr int kTemperatureF1 = 1;        // x1000
    static constexpr int kReferencePoint = 2;       // 1 byte
    static constexpr int kMinAmplitude = 7;         // 2 bytes
    static constexpr int kTemperatureF2 = 12;       // x1000

    const std::array<double, KOR3D_MISC_WRITE_COUNT>& values() const { return values_; }
    double value(int index) const { return values_[size_t(index)]; }

    void absorb(const MiscReadBack& readBack);
    // The temperature group: F1, F2 and the reference point (truncated to an integer).
    void setTemperature(double f1, double f2, double referencePoint);
    // The miscellaneous group: modulation frequency and minimum amplitude (both truncated).
    void setMeasurement(double modulationFrequency, double minAmplitude);

private:
    std::array<double, KOR3D_MISC_WRITE_COUNT> values_{};
};

// The temperature group's fields tempF1, tempF2, tempStd.
struct TemperatureFields {
    QString f1, f2, referencePoint;
    static TemperatureFields fromReadBack(const MiscReadBack& readBack);
    bool complete() const { return !f1.isEmpty() && !f2.isEmpty() && !referencePoint.isEmpty(); }
    // Stores the fields in the record; false (record untouched) when one is empty.
    bool storeIn(MiscRecord& record) const;
};

// The miscellaneous group's fields externalTemp, fred, minAmp, maxAmp. The external temperature
// and the maximum amplitude are shown (and required) but never sent.
struct MiscFields {
    QString externalTemperature, modulationFrequency, minAmplitude, maxAmplitude;
    // Fills what a read shows (maxAmplitude keeps its text: nothing reads it).
    void showReadBack(const MiscReadBack& readBack, double externalCelsius);
    bool complete() const;
    bool storeIn(MiscRecord& record) const;
};

// ---- Camera parameters -----------------------------------------------------------------------------
// The lens fields in the order cx, cy, fx, fy, K1, K2, P1, P2, shown with 6 significant digits.
using CameraParamValues = std::array<double, KOR3D_CAMERA_PARAM_COUNT>;
using CameraParamTexts = std::array<QString, KOR3D_CAMERA_PARAM_COUNT>;
CameraParamTexts cameraParamTexts(const CameraParamValues& values);
// False when a field is empty; text that is no number reads as 0.
bool cameraParamsFromTexts(const CameraParamTexts& texts, CameraParamValues& values);

// ---- Digital ports ---------------------------------------------------------------------------------
enum class PortSide { Inputs, Outputs };
// The wire numbers of the three rows: IN1..IN3 are 1..3, OUT1..OUT3 are 10..12.
std::array<uint8_t, 3> portNumbers(PortSide side);

// One row's two combo boxes; -1 is no selection.
struct PortRow {
    int function = -1;
    int polarity = -1;
    bool complete() const { return function >= 0 && polarity >= 0; }
    bool operator==(const PortRow& o) const { return function == o.function && polarity == o.polarity; }
};
// The row that shows a port's function and polarity as the camera reported them (an input
// function of 2 has no item: no selection).
PortRow portRowFor(PortSide side, uint8_t function, uint8_t polarity);

}  // namespace kor910::settings
