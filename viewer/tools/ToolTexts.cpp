/*
 * Pure helpers that turn a version array, an upgrade report or a search progress count into the
 * texts and values the tool windows show, so they can be checked without any window.
 */
#include "ToolTexts.h"

#include <cmath>

namespace kor910 {
namespace firmware {

QString buildTimeText(const uint8_t (&v)[6]) {
    return QStringLiteral("20%1/%2/%3")
        .arg(v[0], 2, 10, QLatin1Char('0'))
        .arg(v[1], 2, 10, QLatin1Char('0'))
        .arg(v[2], 2, 10, QLatin1Char('0'));
}

QString versionLabelText(const uint8_t (&v)[6]) {
    return QStringLiteral(" V%1.%2.%3").arg(v[3]).arg(v[4]).arg(v[5]);
}

ProgressView progressView(double progress, int code) {
    ProgressView view;
    // Truncation means the bar reaches 100 only at progress 1.0; 0.995 still shows 99.
    view.barValue = static_cast<int>(progress * 100);
    view.setState = true;
    switch (code) {
    case ERR_CODE_SUCCESS:
        view.stateText = QStringLiteral("升级成功");
        view.notice = QStringLiteral("升级成功!");
        view.successNotice = true;
        break;
    case ERR_CODE_FAILED:
        view.stateText = QStringLiteral("升级失败");
        view.notice = QStringLiteral("升级失败，请重试!");
        break;
    case ERR_CODE_FIRMWARE:
        view.stateText = QStringLiteral("固件错误");
        view.notice = QStringLiteral("固件错误，请重试!");
        break;
    case ERR_CODE_PROGRESS:
        // A progress report changes neither the state label nor the notice, and keeps the upgrade
        // button disabled until a verdict arrives.
        view.setState = false;
        view.enableButton = false;
        break;
    default:
        view.stateText = QStringLiteral("未知代码");
        view.notice = QStringLiteral("未知错误，请重试!");
        break;
    }
    return view;
}

}  // namespace firmware

namespace search {

double nextProgress(double p) {
    // Example: 848 steps by 5 to 853, then by 2 to 855; 998.9 is capped at 999 by the min below.
    if (p >= 999.0) return p;
    double step = 0.2;
    if (p < 850.0)
        step = 5.0;
    else if (p < 900.0)
        step = 2.0;
    else if (p < 920.0)
        step = 1.0;
    else if (p < 950.0)
        step = 0.5;
    return std::min(p + step, 999.0);
}

QString progressText(double p) { return QStringLiteral("搜索中：%1%").arg(p / 10.0, 0, 'f', 1); }

int progressBarValue(double p) { return static_cast<int>(p / 10.0); }

DotLabels dots(int counter) {
    // Adding 10 before the second modulo keeps n in 0..9 for a negative counter: -3 gives 7.
    const int n = ((counter % 10) + 10) % 10;
    return {QString(n, QChar(0x3002)), QString(10 - n, QLatin1Char('.'))};
}

}  // namespace search
}  // namespace kor910
