// The main window's data files: recording frames to CSV (the "数据记录" panel), and exporting and
// importing camera settings files (the "文件" menu). Owns the file worker and its thread.
//
// GUI thread only; the worker talks back through queued signals.
#pragma once

#include "core/FileThread.h"
#include "core/Frame.h"

#include <QObject>
#include <QThread>

#include <cstdint>
#include <optional>

class GlobalParams;
class LiveView;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kor910 {
class Platform;
}

class DataFiles : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QWidget* window = nullptr;  // parent of the dialogs
        QLineEdit* saveCount = nullptr;
        QCheckBox* currentOnly = nullptr;
        QPushButton* button = nullptr;
        QLabel* status = nullptr;
    };

    DataFiles(GlobalParams* params, const kor910::Platform* platform, LiveView* live, const Widgets& widgets,
              QObject* parent = nullptr);
    // Asks a running writer to finish, then stops and joins the worker thread.
    ~DataFiles() override;

    FileThread* worker() const { return worker_; }
    Recording& recording() { return recording_; }
    uint32_t collected() const { return collected_; }
    // The recording's resting state line in the installed language (a language change); the
    // running count follows the blink timer by itself.
    void retranslate();

    // The largest number of frames the budget allows, or 0 when the wanted count fits.
    static uint32_t framesWithinMemory(uint32_t wanted, uint32_t outputType, double budgetBytes);
    // Free space of the folder a recording at this path writes to; nullopt when unknown.
    static std::optional<uint64_t> freeSpaceFor(const kor910::Platform* platform, const QString& recordingPath);
    // Free space in units of 1 044 480 bytes, times 0.9.
    static double diskUnits(uint64_t freeBytes);

signals:
    void DistanceToCsv();
    void GrayscaleToCsv();
    void SaveInI(QString path);
    void ReadInI(QString path);
    void saveSettings(QString path, kor910::SettingsRecord record);
    // An imported settings file has been applied to the camera.
    void settingsApplied();
    // Continuous measurement must stop first (the main window owns it).
    void StopRun();

public slots:
    void on_BtnDataLogging_clicked();
    void on_LinSaveCount_textEdited(const QString& text);
    void on_checkBox_2_clicked(bool checked);
    void SaveOK(int count);
    void glintTimerOut(bool phase);
    // A frame of the current device: while recording, queue it (or its statistics line).
    void frameArrived(const kor910::FramePtr& frame);
    void action1_2_triggered();
    void action1_triggered();
    // The two menu entries after their file dialogs.
    void exportTo(const QString& path);
    void importFrom(const QString& path);
    void ReadInIOK();
    void settingsLoaded(const kor910::SettingsRecord& record);
    void Remind(bool isOK, QString text);

private:
    bool startRecording();
    void stopRecording();
    // busyState(guard::Everything) for the settings files; continuous measurement is stopped first.
    bool idleForSettings();

    GlobalParams* params_;
    const kor910::Platform* platform_;
    LiveView* live_;
    Widgets w_;
    Recording recording_;
    QThread thread_;
    FileThread* worker_;  // lives on thread_; deleted when it finishes
    uint32_t collected_ = 0;
    bool finished_ = false;  // a recording has completed: the state line says so
    bool waitingForWorker_ = false;
};
