/*
 * Implements the settings rules as plain functions over field texts and camera values. The edit
 * functions return the text a field should show. The plan functions turn field texts into what a
 * write button sends, or into a refusal. The rest map values to combo indexes, tool tips, titles
 * and number formats. No state is shared, so each result depends only on the arguments.
 */
#include "SettingsRules.h"

#include <cmath>

namespace kor910::settings {

// Example: measure mode 3 with offset 1 and 4 items gives index 2, while values 0 and 5 both give
// -1.
int comboIndexFor(int value, int offset, int count) {
    const int index = value - offset;
    return index >= 0 && index < count ? index : -1;
}

QString integrationTimeEdited(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // Text that is not an integer yet, such as an empty field or a lone minus sign, stays as typed
    // so typing can go on.
    if (!ok) return text;
    if (value > 1000) return QStringLiteral("1000");
    // Values 0..49 pass unchanged here; planIntegrationWrite raises them to 50 only when the
    // button is pressed.
    if (value < 0) return QStringLiteral("50");
    return text;
}

IntegrationWrite planIntegrationWrite(bool hdrChecked, const QString& fieldText) {
    IntegrationWrite plan;
    plan.fieldText = fieldText;
    // HDR returns before the field is read, so microseconds stays 0 and fieldText keeps what was
    // typed.
    if (hdrChecked) {
        plan.hdr = true;
        return plan;
    }
    if (fieldText.isEmpty()) {
        plan.refused = true;
        return plan;
    }
    // Example: "30" reads 30 and is raised to 50, with the field reset to "50"; "abc" or "-5"
    // reads 0 and is raised the same way.
    plan.microseconds = unsignedOrZero(fieldText);
    if (plan.microseconds < 50) {
        plan.microseconds = 50;
        plan.fieldText = QStringLiteral("50");
    }
    return plan;
}

QString integrationToolTip(bool hdr, bool english) {
    if (hdr) return english ? QStringLiteral("In HDR mode automatic integration is used") : QStringLiteral("HDR模式下将使用自动积分");
    return english ? QStringLiteral("Unit: us, Range: 50~1000") : QStringLiteral("单位：us，范围：50~1000");
}

OffsetWrite planOffsetWrite(const QString& fieldText) {
    OffsetWrite plan;
    if (fieldText.isEmpty()) {
        plan.refused = true;
        return plan;
    }
    // The field's validator keeps it within -1000..1000; text that is no 16-bit number sends 0.
    plan.millimetres = fieldText.toShort();
    return plan;
}

namespace {

// Clamps a typed number into [low, high], giving the bound's text; other text stays as typed.
template <typename Parse>
QString clampedText(const QString& text, double low, double high, Parse parse) {
    bool ok = false;
    const double value = parse(text, &ok);
    if (!ok) return text;
    if (value > high) return QString::number(high);
    if (value < low) return QString::number(low);
    return text;
}

}  // namespace

QString smoothFilterSizeEdited(const QString& text) {
    // The size is parsed as an integer, so "2.5" fails to parse and stays as typed, while "12"
    // becomes "10".
    return clampedText(text, 0, 10, [](const QString& t, bool* ok) { return double(t.toInt(ok)); });
}

QString kalmanKEdited(const QString& text) {
    // Example: "1.5" becomes "1" and "-0.2" becomes "0"; "0.35" stays.
    return clampedText(text, 0, 1, [](const QString& t, bool* ok) { return t.toDouble(ok); });
}

uint32_t unsignedOrZero(const QString& text) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // A negative text fails the unsigned parse, so it becomes 0 rather than wrapping.
    return ok ? uint32_t(value) : 0;
}

// Example: 0.1234567 is shown as "0.123457".
QString sixDigits(double value) { return QString::number(value, 'g', 6); }

bool superUserAccepts(const QString& password) { return password == QLatin1String("qzt4193"); }

// Text that is not a number reads as 0; -25.7 gives -25.
double truncatedField(const QString& text) { return std::trunc(text.toDouble()); }

QString windowTitle(SettingsWindow window, bool english) {
    switch (window) {
    case SettingsWindow::Basic: return english ? QStringLiteral("Basic Configuration") : QStringLiteral("基础配置");
    case SettingsWindow::Filter: return english ? QStringLiteral("Filter Configuration") : QStringLiteral("滤波器配置");
    case SettingsWindow::IO: return english ? QStringLiteral("I/O Configration") : QStringLiteral("I/O配置");
    case SettingsWindow::Debug: return english ? QStringLiteral("Debug Interface") : QStringLiteral("调试界面");
    }
    // Reached only for a value outside the four enumerators, giving an empty title.
    return {};
}

}  // namespace kor910::settings
