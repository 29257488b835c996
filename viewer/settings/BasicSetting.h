// The basic settings window: measure mode, integration time with HDR, distance offset and image
// flip/mirror, each with a read and a write button.
#pragma once

#include "settings/SettingsWindow.h"

#include <memory>

namespace Ui {
class BasicSetting;
}

class BasicSetting : public SettingsWindow {
    Q_OBJECT

public:
    explicit BasicSetting(GlobalParams* params, QWidget* parent = nullptr);
    ~BasicSetting() override;

    // Reads every setting from the current device (continuous measurement paused around it).
    Q_INVOKABLE void reload();

signals:
    void closeBasicSetting();

public slots:
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_LinIntegralTime_textEdited(const QString& text);
    void on_pushButton_5_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_7_clicked();
    void on_pushButton_8_clicked();
    void on_checkBox_clicked(bool checked);
    void on_pushButton_6_clicked();
    void on_pushButton_9_clicked();

protected:
    void retranslate() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showIntegration(const kor910::settings::IntegrationValues& values);
    void showHdrState(bool hdr);

    std::unique_ptr<Ui::BasicSetting> ui_;
};
