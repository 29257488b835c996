// The user messages of the viewer in both languages: fourteen texts, the warning and prompt
// titles, and the icons of the notices.
#pragma once

#include <QString>
#include <QStringList>

namespace kor910 {

enum class MessageId : int {
    DeviceNotConnected = 0,
    StopContinuous = 1,
    StopContinuous2 = 2,
    StopRecording = 3,
    WaitFirmware = 4,
    StopPointCloudStorage = 5,
    NotEnoughMemory = 6,
    ReadFailed = 7,
    WriteFailed = 8,
    ParameterError = 9,
    DeviceInfoFailed = 10,
    ComputerTooLow = 11,
    WriteSuccess = 12,
    StorageComplete = 13,
};
constexpr int kMessageCount = 14;

struct MessageTable {
    QStringList texts;  // kMessageCount entries
    QString warningTitle;
    QString promptTitle;
};

// The Chinese texts pass through the installed translator (when there is one).
MessageTable chineseMessages();
MessageTable englishMessages();

extern const QString kWarningIcon;
extern const QString kInformationIcon;
extern const QString kQuestionIcon;

}  // namespace kor910
