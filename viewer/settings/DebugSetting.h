// The debug settings window (behind the password dialog): temperature compensation, lens
// distortion, miscellaneous parameters, nonlinear compensation with the export of its table, the
// start phase, a software reset and saving the factory profile.
#pragma once

#include "settings/SettingsWindow.h"

#include <memory>

class QAction;
class QMenu;
class QMenuBar;

namespace Ui {
class DebugSetting;
}

class DebugSetting : public SettingsWindow {
    Q_OBJECT

public:
    explicit DebugSetting(GlobalParams* params, QWidget* parent = nullptr);
    ~DebugSetting() override;

    // Reads lens enable, camera parameters, temperature and nonlinear enables and the start phase.
    Q_INVOKABLE void reload();
    const kor910::settings::MiscRecord& miscRecord() const { return misc_; }
    QAction* saveFactoryAction() const { return saveFactory_; }
    // Where the nonlinear table goes; by default a folder dialog asks (an empty answer: no export).
    void setExportDirectoryChooser(std::function<QString()> chooser) { chooseDirectory_ = std::move(chooser); }

signals:
    void closeDebugSetting();

public slots:
    void on_lensEn_stateChanged(int arg1);
    void on_tempEn_stateChanged(int arg1);
    void on_nonlierEn_stateChanged(int arg1);
    void on_writeButton_2_clicked();
    void on_readButton_clicked();
    void on_writeButton_3_clicked();
    void on_readButton_4_clicked();
    void on_writeButton_6_clicked();
    void on_readButton_5_clicked();
    void on_getAllPhaseData_clicked();
    void on_getAllNonlierDate_clicked();
    void on_resert_clicked();
    void on_writeButton_9_clicked();
    void on_readButton_10_clicked();
    void actionSaveFactoryParam_triggered();

protected:
    void retranslate() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A check box's state sent at once (none while a read fills it).
    void sendEnable(const QString& name, Notice (*set)(uint8_t, bool), bool checked);
    void showCameraParams(const kor910::settings::CameraParamValues& values);
    void showStartPhase(const kor910::settings::StartPhase& phase);

    std::unique_ptr<Ui::DebugSetting> ui_;
    QMenuBar* menuBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* saveFactory_ = nullptr;
    kor910::settings::MiscRecord misc_;
    std::function<QString()> chooseDirectory_;
};
