#include "Messages.h"

#include <QCoreApplication>

namespace kor910 {

const QString kWarningIcon = QStringLiteral(":/image/resources/warning.png");
const QString kInformationIcon = QStringLiteral(":/image/resources/information.png");
const QString kQuestionIcon = QStringLiteral(":/image/resources/question.png");

MessageTable chineseMessages() {
    const auto tr = [](const char* text) { return QCoreApplication::translate("GlobalParams", text); };
    MessageTable table;
    table.texts = QStringList{
        tr("设备未连接!"),
        tr("请先停止连续测量!"),
        tr("请先停止连续测量!"),
        tr("请先停止数据记录!"),
        tr("请先等待固件升级完成!"),
        tr("请先停止点云存储!"),
        tr("所需内存不足，请减少记录帧数!"),
        tr("读取数据失败，请重试!"),
        tr("写入数据失败，请重试!"),
        tr("参数设置错误，请重试!"),
        tr("设备信息获取失败，请重试!"),
        tr("计算机配置过低，请更换!"),
        tr("设置成功!"),
        tr("数据存储已完成!"),
    };
    table.warningTitle = tr("警告");
    table.promptTitle = tr("提示");
    return table;
}

MessageTable englishMessages() {
    MessageTable table;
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
    table.warningTitle = QStringLiteral("Warning");
    table.promptTitle = QStringLiteral("Prompt");
    return table;
}

}  // namespace kor910
