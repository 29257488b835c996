// What the tool windows show, computed without them: the firmware window's version labels and
// its verdict per progress code, the search window's progress and dots.
#pragma once

#include "FirmwarePackage.h"

#include <QString>

#include <cstdint>

namespace kor910 {

namespace firmware {

// "20" + year + "/" + month + "/" + day, month and day with two digits ("2023/06/12").
QString buildTimeText(const uint8_t (&version)[6]);
// " V" + major + "." + minor + "." + revision (" V1.3.2").
QString versionLabelText(const uint8_t (&version)[6]);

// What runProgressBar(p, code) does to the window.
struct ProgressView {
    int barValue = 0;           // p × 100, truncated
    bool setState = false;      // upDataState changes (to stateText, in red)
    QString stateText;
    QString notice;             // empty: no notice
    bool successNotice = false; // the success style instead of a warning
    bool enableButton = true;
};
ProgressView progressView(double progress, int code);

}  // namespace firmware

namespace search {

constexpr int kDotsIntervalMs = 500;
constexpr int kProgressIntervalMs = 50;
constexpr int kGiveUpTicks = 100;  // dots ticks: 50 s

// One progress tick (tenths of a percent): +5 below 850, +2 below 900, +1 below 920, +0.5
// below 950, +0.2 above; never past 999, and no further once there.
double nextProgress(double tenths);
// "搜索中：12.5%" and the bar's value 12.
QString progressText(double tenths);
int progressBarValue(double tenths);

// The two dot labels for a dots counter: n = counter mod 10 ideographic full stops "。" in
// the first, 10 - n full stops "." in the second.
struct DotLabels {
    QString former;
    QString later;
};
DotLabels dots(int counter);

}  // namespace search
}  // namespace kor910
