/*
 * Converts between the library's miscellaneous, camera-parameter and port arrays and the named
 * values and field texts the settings windows edit. A read-back block is named by position,
 * absorbed into the write record at its own indices, and shown as six-digit text; field texts are
 * checked for emptiness before anything in a record changes.
 */
#include "SettingsRecords.h"

#include "SettingsRules.h"

#include <cmath>

namespace kor910::settings {

MiscReadBack MiscReadBack::fromValues(const std::array<double, KOR3D_MISC_READ_COUNT>& v) {
    // Read-back positions 0 to 4 map in order onto the five named values.
    return MiscReadBack{v[0], v[1], v[2], v[3], v[4]};
}

// Only the five write positions receive values; the record's other twelve keep what they held.
void MiscRecord::absorb(const MiscReadBack& r) {
    values_[kTemperatureF1] = r.temperatureF1;
    values_[kTemperatureF2] = r.temperatureF2;
    values_[kReferencePoint] = r.referencePoint;
    values_[kModulationFrequency] = r.modulationFrequency;
    values_[kMinAmplitude] = r.minAmplitude;
}

void MiscRecord::setTemperature(double f1, double f2, double referencePoint) {
    values_[kTemperatureF1] = f1;
    values_[kTemperatureF2] = f2;
    // std::trunc rounds toward zero: 25.9 stores 25 and -3.7 stores -3.
    values_[kReferencePoint] = std::trunc(referencePoint);
}

void MiscRecord::setMeasurement(double modulationFrequency, double minAmplitude) {
    // Both values are truncated the same way: 1.8 stores 1.
    values_[kModulationFrequency] = std::trunc(modulationFrequency);
    values_[kMinAmplitude] = std::trunc(minAmplitude);
}

TemperatureFields TemperatureFields::fromReadBack(const MiscReadBack& r) {
    return TemperatureFields{sixDigits(r.temperatureF1), sixDigits(r.temperatureF2), sixDigits(r.referencePoint)};
}

bool TemperatureFields::storeIn(MiscRecord& record) const {
    // The check comes first, so a refusal leaves the record untouched.
    if (!complete()) return false;
    record.setTemperature(f1.toDouble(), f2.toDouble(), referencePoint.toDouble());
    return true;
}

void MiscFields::showReadBack(const MiscReadBack& r, double externalCelsius) {
    modulationFrequency = sixDigits(r.modulationFrequency);
    minAmplitude = sixDigits(r.minAmplitude);
    externalTemperature = sixDigits(externalCelsius);
}

bool MiscFields::complete() const {
    // All four texts are required, though only two of them are stored.
    return !externalTemperature.isEmpty() && !modulationFrequency.isEmpty() && !minAmplitude.isEmpty() &&
           !maxAmplitude.isEmpty();
}

bool MiscFields::storeIn(MiscRecord& record) const {
    if (!complete()) return false;
    record.setMeasurement(modulationFrequency.toDouble(), minAmplitude.toDouble());
    return true;
}

CameraParamTexts cameraParamTexts(const CameraParamValues& values) {
    CameraParamTexts texts;
    for (size_t i = 0; i < values.size(); ++i) texts[i] = sixDigits(values[i]);
    return texts;
}

bool cameraParamsFromTexts(const CameraParamTexts& texts, CameraParamValues& values) {
    // Every text is checked before the first conversion, so a refusal leaves values unchanged.
    for (const QString& t : texts)
        if (t.isEmpty()) return false;
    for (size_t i = 0; i < texts.size(); ++i) values[i] = texts[i].toDouble();
    return true;
}

std::array<uint8_t, 3> portNumbers(PortSide side) {
    if (side == PortSide::Inputs) return {KOR3D_PORT_IN1, KOR3D_PORT_IN2, KOR3D_PORT_IN3};
    return {KOR3D_PORT_OUT1, KOR3D_PORT_OUT2, KOR3D_PORT_OUT3};
}

PortRow portRowFor(PortSide side, uint8_t function, uint8_t polarity) {
    // The number of function items depends on the side; polarity has the same item count on both
    // sides.
    const int functions = side == PortSide::Inputs ? kInputFunctionItems : kOutputFunctionItems;
    return PortRow{comboIndexFor(function, 0, functions), comboIndexFor(polarity, 0, kPolarityItems)};
}

}  // namespace kor910::settings
