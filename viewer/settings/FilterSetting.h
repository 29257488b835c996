// The filter settings window: the edge filter (kept by the library and in the viewer's own
// filterConfig.ini), the camera's smoothing filter and its simple Kalman distance filter.
#pragma once

#include "settings/SettingsWindow.h"

#include <memory>

namespace Ui {
class FilterSetting;
}

class FilterSetting : public SettingsWindow {
    Q_OBJECT

public:
    // edgeFile: where the edge filter is kept; by default "filterConfig" below the working directory.
    explicit FilterSetting(GlobalParams* params, QWidget* parent = nullptr,
                           kor910::settings::EdgeFilterFile edgeFile = kor910::settings::EdgeFilterFile());
    ~FilterSetting() override;

    // Reads every filter from the current device (continuous measurement paused around it); the
    // edge group shows the settings file's values.
    Q_INVOKABLE void reload();

signals:
    void closeFilterSetting();

public slots:
    void on_comboBox_currentIndexChanged(int index);
    void on_LinSmoothFilterSize_textEdited(const QString& arg1);
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_LinK_textEdited(const QString& arg1);
    void on_comboBox_2_currentIndexChanged(int index);
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_BtnReadEdge_clicked();
    void on_BtnWriteEdge_clicked();

protected:
    void retranslate() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showSmooth(const kor910::settings::SmoothValues& values);
    void showKalman(const kor910::settings::KalmanValues& values);
    void showEdge(const kor910::settings::EdgeFilterSetting& values);
    void showFileStatus(kor910::settings::EdgeFileStatus status);

    std::unique_ptr<Ui::FilterSetting> ui_;
    kor910::settings::EdgeFilterFile edgeFile_;
};
