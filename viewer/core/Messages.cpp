/*
 * Builds the two message tables that the notices are filled from. The Chinese source texts are
 * looked up through QCoreApplication::translate under the "GlobalParams" context, so an installed
 * translator can replace them at build time of the table. The English texts are fixed. In both
 * tables, position i holds the text of MessageId i.
 */
#include "core/Messages.h"

#include <QCoreApplication>

namespace kor910 {

const QString kWarningIcon = QStringLiteral(":/image/resources/warning.png");
const QString kInformationIcon = QStringLiteral(":/image/resources/information.png");
const QString kQuestionIcon = QStringLiteral(":/image/resources/question.png");

namespace {

// Marked for the translation file under the context the texts are looked up in.
const char* const kChineseTexts[kMessageCount] = {
    QT_TRANSLATE_NOOP("GlobalParams", "设备未连接!"),
    QT_TRANSLATE_NOOP("GlobalParams", "请先停止连续测量!"),
    QT_TRANSLATE_NOOP("GlobalParams", "请先停止连续测量!"),
    QT_TRANSLATE_NOOP("GlobalParams", "请先停止数据记录!"),
    QT_TRANSLATE_NOOP("GlobalParams", "请先等待固件升级完成!"),
    QT_TRANSLATE_NOOP("GlobalParams", "请先停止点云存储!"),
    QT_TRANSLATE_NOOP("GlobalParams", "所需内存不足，请减少记录帧数!"),
    QT_TRANSLATE_NOOP("GlobalParams", "读取数据失败，请重试!"),
    QT_TRANSLATE_NOOP("GlobalParams", "写入数据失败，请重试!"),
    QT_TRANSLATE_NOOP("GlobalParams", "参数设置错误，请重试!"),
    QT_TRANSLATE_NOOP("GlobalParams", "设备信息获取失败，请重试!"),
    QT_TRANSLATE_NOOP("GlobalParams", "计算机配置过低，请更换!"),
    QT_TRANSLATE_NOOP("GlobalParams", "设置成功!"),
    QT_TRANSLATE_NOOP("GlobalParams", "数据存储已完成!"),
};
// The titles use the same context as the texts, so one translation file covers the whole table.
const char* const kWarningTitle = QT_TRANSLATE_NOOP("GlobalParams", "警告");
const char* const kPromptTitle = QT_TRANSLATE_NOOP("GlobalParams", "提示");

// If no installed translator has an entry, translate returns the source text unchanged, so the
// table then holds the Chinese originals.
QString translated(const char* text) {
    return QCoreApplication::translate("GlobalParams", text);
}

}  // namespace

MessageTable chineseMessages() {
    MessageTable table;
    // The array is sized kMessageCount, and its order is the MessageId order. The two "stop
    // continuous" entries are both needed to keep later indices aligned.
    for (const char* text : kChineseTexts) {
        table.texts << translated(text);
    }
    table.warningTitle = translated(kWarningTitle);
    table.promptTitle = translated(kPromptTitle);
    return table;
}

MessageTable englishMessages() {
    MessageTable table;
    // This list must follow MessageId index for index, like the Chinese array, because texts are
    // looked up by position.
    table.texts = QStringList{
        QStringLiteral("Device not connected!"),
        QStringLiteral("Stop continuous measure!"),
        QStringLiteral("Stop continuous measure!"),
        QStringLiteral("Stop data recording !"),
        QStringLiteral("Wait for completing!"),
        QStringLiteral("Stop pointcloud storage !"),
        QStringLiteral("Not enough memory required !"),
        QStringLiteral("Read failed, please try again!"),
        QStringLiteral("Write failed, please try again!"),
        QStringLiteral("Parameter setting error !"),
        QStringLiteral("Device information get failed!"),
        QStringLiteral("Computer configuration low!"),
        QStringLiteral("Write Successfully!!"),
        QStringLiteral("Data storage is complete!!"),
    };
    // Fixed titles, not passed through any translator.
    table.warningTitle = QStringLiteral("Warning");
    table.promptTitle = QStringLiteral("Prompt");
    return table;
}

}  // namespace kor910
