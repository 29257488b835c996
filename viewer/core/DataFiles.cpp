/*
 * DataFiles links the main window's recording panel and settings menu to a FileThread that lives
 * on thread_. A recording checks memory and disk space, then either fills a FrameQueue in
 * recording_ or opens the statistics file, and the worker writes the files. frameArrived() keeps
 * feeding it until the frame target is reached or stopRecording() asks it to finish. SaveOK() is
 * the one report that resets the panel. A settings export reads the camera on the device's command
 * worker, then hands the record to the file worker. An import goes the other way: the file worker
 * reads the file, and settingsLoaded() writes the record to the camera.
 */
#include "core/DataFiles.h"

#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "views/LiveView.h"
#include "chrome/MyMessageBox.h"
#include "core/Platform.h"
#include "core/SettingsFile.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QThread>

#include <memory>

using namespace kor910;

namespace {

// Runs through CommandContext::pause() on the command worker's thread, so no GUI wait comes from
// it.
constexpr int kSettingsPauseMs = 10;  // after each successful read or write of a settings file

// The bytes of one frame of 16-bit pixels; the memory budget and the queue capacity are counted in
// multiples of it.
constexpr double kFrameBytes = kImagePixels * sizeof(uint16_t);  // one frame of u16
// The current frame alone: a frame and a little room.
constexpr double kCurrentFrameBytes = kFrameBytes + 100;
// The disk check compares diskUnits() with 1.6 units per frame: with 16.0 units free, at most 10
// frames pass.
constexpr double kDiskUnit = 1044480;
constexpr double kDiskUnitsPerFrame = 1.6;  // a frame's CSV file, generously

}  // namespace

// worker_ gets a pointer to recording_, which is declared before it and so already exists. The
// worker has no parent, which moveToThread() requires.
DataFiles::DataFiles(GlobalParams* params, const Platform* platform, LiveView* live, const Widgets& widgets,
                     QObject* parent)
    : QObject(parent), params_(params), platform_(platform), live_(live), w_(widgets), worker_(new FileThread(&recording_)) {
    // The worker is moved before thread_ starts, so its slots run on thread_ from the first queued
    // call on.
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    // These connections cross threads and so are queued: each emit returns at once, and the slot
    // runs later on thread_.
    connect(this, &DataFiles::DistanceToCsv, worker_, &FileThread::DistanceToCsv);
    connect(this, &DataFiles::GrayscaleToCsv, worker_, &FileThread::GrayscaleToCsv);
    connect(this, &DataFiles::SaveInI, worker_, &FileThread::SaveInI);
    connect(this, &DataFiles::ReadInI, worker_, &FileThread::ReadInI);
    connect(worker_, &FileThread::SaveOK, this, &DataFiles::SaveOK);
    connect(worker_, &FileThread::ReadInIOK, this, &DataFiles::ReadInIOK);
    connect(worker_, &FileThread::Remind, this, &DataFiles::Remind);
    // Frames of the current device, as the device published them.
    connect(params_, &GlobalParams::currentFrame, this, &DataFiles::frameArrived);
    connect(this, &DataFiles::saveSettings, worker_, &FileThread::saveSettings);
    connect(worker_, &FileThread::settingsLoaded, this, &DataFiles::settingsLoaded);
    // Each panel widget is optional; a missing one just gets no handler.
    if (w_.button != nullptr) connect(w_.button, &QPushButton::clicked, this, &DataFiles::on_BtnDataLogging_clicked);
    if (w_.saveCount != nullptr) connect(w_.saveCount, &QLineEdit::textEdited, this, &DataFiles::on_LinSaveCount_textEdited);
    if (w_.currentOnly != nullptr) connect(w_.currentOnly, &QCheckBox::clicked, this, &DataFiles::on_checkBox_2_clicked);
    // The thread starts only after every connection exists, so no report can be lost.
    thread_.start();
}

DataFiles::~DataFiles() {
    // The window's widgets are gone by now: no report of the worker may reach them.
    disconnect(worker_, nullptr, this, nullptr);
    // A writer writes what is queued and ends; then the thread's loop ends.
    worker_->CloseSaveToCSV();
    // A PLY writer waiting for packets writes the whole ones queued and ends.
    recording_.plyStop.store(true);
    recording_.pointCloud.wake();
    // Returns only after drain() has run on thread_, so the frames already queued are written
    // before the loop is quit.
    QMetaObject::invokeMethod(worker_, "drain", Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

// The product is computed in double, so a large count cannot wrap. For example, a budget of 10
// frames' bytes with 20 wanted gives 10, and with 8 wanted it gives 0, meaning the count fits.
uint32_t DataFiles::framesWithinMemory(uint32_t wanted, uint32_t outputType, double budget) {
    if (wanted * kFrameBytes <= budget) return 0;
    // Full depth keeps two copies of every frame on its way (queue and file text).
    return outputType == KOR3D_OUTPUT_FULL_DEPTH ? static_cast<uint32_t>(budget / 2 / kImagePixels)
                                                  : static_cast<uint32_t>(budget / kFrameBytes);
}

// Without a platform, the free space is unknown.
std::optional<uint64_t> DataFiles::freeSpaceFor(const Platform* platform, const QString& recordingPath) {
    if (platform == nullptr) return std::nullopt;
    // The folder the files go to, which may lie on another file system than "/".
    return platform->freeDiskSpace(QFileInfo(recordingPath).absolutePath());
}

// For example, 10 × kDiskUnit free bytes gives 9.0 units, which is room for 5 frames at 1.6 each.
double DataFiles::diskUnits(uint64_t freeBytes) { return static_cast<double>(freeBytes) / kDiskUnit * 0.9; }

// Clamps the count while it is typed: above 10000 becomes "10000" and negative becomes "1". Text
// that is not a number, and 0, is left alone; startRecording() turns 0 into 1.
void DataFiles::on_LinSaveCount_textEdited(const QString& text) {
    bool ok = false;
    const long long v = text.toLongLong(&ok);
    if (!ok) return;
    if (v > 10000) w_.saveCount->setText(QStringLiteral("10000"));
    else if (v < 0) w_.saveCount->setText(QStringLiteral("1"));
}

// Recording only the current frame forces a count of 1 and locks the field until the box is
// cleared.
void DataFiles::on_checkBox_2_clicked(bool checked) {
    if (w_.saveCount == nullptr) return;
    if (checked) w_.saveCount->setText(QStringLiteral("1"));
    w_.saveCount->setEnabled(!checked);
}

// The same button starts and stops; dataRecording() says which one a click means.
void DataFiles::on_BtnDataLogging_clicked() {
    if (params_->dataRecording()) {
        stopRecording();
        return;
    }
    startRecording();
}

bool DataFiles::startRecording() {
    // Any state other than idle is shown to the user and blocks the start.
    const uint8_t code = params_->busyState(guard::MeasuringAllowed);
    if (code != busy::kIdle) {
        params_->showBusy(code);
        return false;
    }
    if (params_->roiState()) {
        params_->showWarning(tr("请先关闭ROI模式!"));
        return false;
    }
    KOR910Device* device = params_->currentDevice();
    const uint32_t type = device->outputDataType();
    // 70% of the available memory; it is 0 when the platform is missing or reports nothing.
    const double budget =
        static_cast<double>(platform_ != nullptr ? platform_->availableMemory().value_or(0) : 0) * 0.7;
    const bool currentOnly = w_.currentOnly != nullptr && w_.currentOnly->isChecked();
    uint32_t frames = 1;
    // Any answer but 0 cancels the start. Accepting lowers frames to n and shows n in the count
    // field.
    auto askFewer = [this, &frames](uint32_t n) {
        const QString text = tr("最大可记录") + QString::number(n) + tr("帧数据，是否继续?");
        if (MyMessageBox::ask(w_.window, tr("磁盘空间不足"), text, MyMessageBox::Question, MyMessageBox::OkCancel) != 0)
            return false;
        frames = n;
        if (w_.saveCount != nullptr) w_.saveCount->setText(QString::number(n));
        return true;
    };
    // Recording only the current frame needs an image on screen, no continuous measurement, room
    // for one frame, and drawn data of the device's output type. Simple depth writes a statistics
    // line, so it needs no folder prompt.
    if (currentOnly) {
        if (!live_->imagePresent()) { params_->showWarning(tr("当前窗口无数据")); return false; }
        if (params_->continuousRunning()) { params_->showWarning(tr("请先停止连续测量")); return false; }
        if (budget < kCurrentFrameBytes) { params_->showWarning(tr("剩余内存不足")); return false; }
        if (type == KOR3D_OUTPUT_FULL_DEPTH) {
            if (!live_->fullDepthDrawn()) { params_->showWarning(tr("当前不存在完整深度数据")); return false; }
            params_->showPrompt(tr("将在指定位置创建Distance文件夹"));
        } else if (type == KOR3D_OUTPUT_AMPLITUDE) {
            if (!live_->amplitudeDrawn()) { params_->showWarning(tr("当前不存在振幅数据")); return false; }
            params_->showPrompt(tr("将在指定位置创建Amplitude文件夹"));
        } else if (!live_->depthDrawn()) {
            params_->showWarning(tr("当前不存在简单深度数据"));
            return false;
        }
    } else {
        const QString text = w_.saveCount != nullptr ? w_.saveCount->text() : QString();
        if (text.isEmpty()) params_->showWarning(MessageId::ParameterError);
        // The count is capped at 10000. A non-number or 0 gives 0, which becomes 1 just below.
        frames = std::min<uint32_t>(text.toUInt(), 10000);
        if (frames == 0) {
            frames = 1;
            if (w_.saveCount != nullptr) w_.saveCount->setText(QStringLiteral("1"));
        }
        // Simple depth writes one statistics line per frame, not whole frames, so it skips the
        // memory check.
        if (type != KOR3D_OUTPUT_SIMPLE_DEPTH) {
            const uint32_t n = framesWithinMemory(frames, type, budget);
            if (n != 0 && !askFewer(n)) return false;
            params_->showPrompt(type == KOR3D_OUTPUT_FULL_DEPTH ? tr("将在指定位置创建Distance文件夹")
                                                                 : tr("将在指定位置创建Amplitude文件夹"));
        }
    }
    // Cancelling the dialog ends the start with nothing changed.
    const QString chosen = QFileDialog::getSaveFileName(w_.window, tr("导出文件"), QString(), tr("数据文件(*.csv)"));
    if (chosen.isEmpty()) return false;
    const QFileInfo info(chosen);
    // The file keeps the chosen folder, and its name gets a prefix of the serial number from its
    // eighth character on, plus '+'. For example, "/data/run.csv" with serial tail "ABC" becomes
    // "/data/ABC+run.csv".
    const QString path = info.path() + QLatin1Char('/') + device->serialNumber().mid(7) + QLatin1Char('+') + info.fileName();
    recording_.setPath(path);

    const std::optional<uint64_t> freeBytes = freeSpaceFor(platform_, path);
    if (!freeBytes) qDebug("ERROR: Call to GetDiskFreeSpaceEx() failed.");
    const double units = diskUnits(freeBytes.value_or(0));
    if (currentOnly) {
        if (units < kDiskUnitsPerFrame) { params_->showWarning(tr("磁盘空间不足")); return false; }
    } else if (frames * kDiskUnitsPerFrame > units) {
        // Offers as many frames as the units hold. Accepting 0 ends at the next check.
        if (!askFewer(static_cast<uint32_t>(units / kDiskUnitsPerFrame))) return false;
    }
    if (frames == 0) return false;  // no room for even one frame

    // framesToRecord is the target the worker compares its counter against; collected_ restarts
    // for the new run.
    recording_.framesToRecord = frames;
    collected_ = 0;
    const size_t capacity = currentOnly ? size_t(kCurrentFrameBytes) : static_cast<size_t>(frames) * size_t(kFrameBytes);
    if (type == KOR3D_OUTPUT_FULL_DEPTH || type == KOR3D_OUTPUT_AMPLITUDE) {
        const bool depth = type == KOR3D_OUTPUT_FULL_DEPTH;
        FrameQueue<uint16_t>& queue = depth ? recording_.distance : recording_.amplitude;
        queue.resize(capacity);
        // The frame on screen is queued before the writer starts, so the writer's first drain()
        // writes it at once.
        if (currentOnly) {
            const std::vector<uint16_t>& copy = depth ? live_->distanceCopy() : live_->amplitudeCopy();
            queue.push(copy.data(), copy.size());
        }
        // Queued to the worker, where beginFrames() picks the queue and the folder name and drains
        // it.
        if (depth) emit DistanceToCsv(); else emit GrayscaleToCsv();
    } else {
        // The statistics file is opened here, on the GUI thread, under the worker's mutex; this
        // also resets the frame counter.
        if (!worker_->openStatisticsFile()) {
            params_->showWarning(tr("导出文件") + QStringLiteral(": ") + path);
            return false;
        }
        // A single line from the device's latest statistics; with a target of 1, writing it also
        // closes the file and reports SaveOK.
        if (currentOnly) {
            const FrameStatistics s = device->statistics();
            QMetaObject::invokeMethod(worker_, "SimpleToCsv", Qt::QueuedConnection, Q_ARG(ushort, s.averageDistance),
                                      Q_ARG(ushort, s.maxDistance), Q_ARG(ushort, s.minDistance),
                                      Q_ARG(ushort, s.allAverAmplitude), Q_ARG(ushort, s.validAverAmplitude));
        }
    }
    // A counted recording stays on until the target or a stop. A current-frame recording of whole
    // frames instead locks the button until SaveOK() arrives.
    if (!currentOnly) {
        params_->setDataRecording(true);
        recording_.active = true;
        w_.button->setText(tr("停止"));
        w_.button->setIcon(QIcon(QStringLiteral(":/image/resources/停止1.png")));
    } else if (type != KOR3D_OUTPUT_SIMPLE_DEPTH) {
        waitingForWorker_ = true;
        w_.button->setEnabled(false);
    }
    return true;
}

// Simple depth is done once CloseSaveToCSV() closes its file. Frame types keep the button locked
// until the worker's drain reports SaveOK().
void DataFiles::stopRecording() {
    params_->setDataRecording(false);
    recording_.active = false;
    const bool simple = params_->currentDevice() == nullptr ||
                        params_->currentDevice()->outputDataType() == KOR3D_OUTPUT_SIMPLE_DEPTH;
    if (simple) {
        w_.button->setText(tr("开始"));
    } else {
        w_.button->setText(tr("请等待"));
        w_.button->setEnabled(false);
        waitingForWorker_ = true;
    }
    w_.button->setIcon(QIcon(QStringLiteral(":/image/resources/write.png")));
    worker_->CloseSaveToCSV();
}

// The worker's end-of-recording report, both for frame files and for the statistics file. Only
// this call re-enables a button that a recording locked.
void DataFiles::SaveOK(int count) {
    params_->showPrompt(tr("存储完成，当前已存储帧数：") + QString::number(count));
    params_->setDataRecording(false);
    recording_.active = false;
    waitingForWorker_ = false;
    w_.button->setEnabled(true);
    w_.button->setText(tr("开始"));
    w_.button->setIcon(QIcon(QStringLiteral(":/image/resources/write.png")));
    collected_ = 0;
    finished_ = true;
    if (w_.status != nullptr) w_.status->setText(tr("已完成"));
}

void DataFiles::retranslate() {
    // While a recording runs or waits for the worker, the blink timer owns the state line.
    if (w_.status == nullptr || params_->dataRecording() || !w_.button->isEnabled()) return;
    w_.status->setText(finished_ ? tr("已完成") : QCoreApplication::translate("MainWindow", "状态："));
}

// phase alternates the stop icon while recording. The line pairs the frames queued here
// (collected_) with the frames the worker has written.
void DataFiles::glintTimerOut(bool phase) {
    if (params_->dataRecording()) {
        w_.button->setIcon(QIcon(phase ? QStringLiteral(":/image/resources/停止1.png")
                                       : QStringLiteral(":/image/resources/停止2.png")));
    }
    if ((params_->dataRecording() || !w_.button->isEnabled()) && w_.status != nullptr) {
        w_.status->setText(tr("已采集:") + QString::number(collected_) + QLatin1Char(' ') + tr("已记录:") +
                           QString::number(worker_->frameCounter()));
    }
}

// Nothing is queued when recording is off or once collected_ has reached the target. Frames of the
// wrong size are dropped without being counted.
void DataFiles::frameArrived(const FramePtr& frame) {
    if (!frame || !params_->dataRecording() || collected_ >= recording_.framesToRecord.load()) return;
    switch (frame->type) {
    case kFullDepth:
        if (frame->distance.size() != Recording::kFrameElements) return;
        recording_.distance.push(frame->distance.data(), frame->distance.size());
        // Each pushed frame is followed by a queued drain(), so the worker writes it once its
        // earlier calls are done.
        QMetaObject::invokeMethod(worker_, "drain", Qt::QueuedConnection);
        break;
    case kAmplitude:
        if (frame->amplitude.size() != Recording::kFrameElements) return;
        recording_.amplitude.push(frame->amplitude.data(), frame->amplitude.size());
        QMetaObject::invokeMethod(worker_, "drain", Qt::QueuedConnection);
        break;
    case kSimpleDepth: {
        const FrameStatistics& s = frame->stats;
        QMetaObject::invokeMethod(worker_, "SimpleToCsv", Qt::QueuedConnection, Q_ARG(ushort, s.averageDistance),
                                  Q_ARG(ushort, s.maxDistance), Q_ARG(ushort, s.minDistance),
                                  Q_ARG(ushort, s.allAverAmplitude), Q_ARG(ushort, s.validAverAmplitude));
        break;
    }
    default:
        return;
    }
    // Counts only what was actually queued.
    ++collected_;
}

// ---- Settings files -------------------------------------------------------------------------------

bool DataFiles::idleForSettings() {
    // Continuous measurement counts as idle: the main window is asked to stop it, and the settings
    // step goes on.
    const uint8_t code = params_->busyState(guard::Everything);
    if (code == busy::kContinuous) {
        emit StopRun();
        return true;
    }
    if (code != busy::kIdle) {
        params_->showBusy(code);
        return false;
    }
    return true;
}

void DataFiles::action1_2_triggered() {
    if (!idleForSettings()) return;
    const QString path = QFileDialog::getSaveFileName(w_.window, tr("读取文件"), QString(), tr("配置文件(*.ini)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) {
        params_->showWarning(tr("文件未选择!"));
        return;
    }
    exportTo(path);
}

void DataFiles::exportTo(const QString& path) {
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr || device->commands() == nullptr) {
        params_->showBusy(busy::kNoDevice);
        return;
    }
    // The reads run on the device's command worker; the record goes to the file worker by value.
    auto record = std::make_shared<SettingsRecord>();
    device->commands()->submit(
        QStringLiteral("export settings"),
        [record](const CommandContext& c) {
            const bool ok = readSettingsFromDevice(c.handle(), *record, [&c] { c.pause(kSettingsPauseMs); });
            return CommandResult{ok, uint8_t(ok ? KOR3D_OK : KOR3D_FAILED), {}};
        },
        this,
        [this, record, path](const CommandResult& result) {
            if (!result.ok) {
                params_->showWarning(MessageId::ReadFailed);
                return;
            }
            // Queued to the file worker with a copy of the record, which FileThread registers as a
            // metatype.
            emit saveSettings(path, *record);
        });
}

void DataFiles::action1_triggered() {
    if (!idleForSettings()) return;
    const QString path = QFileDialog::getOpenFileName(w_.window, tr("读取文件"), QString(), tr("配置文件(*.ini)"));
    // A cancelled dialog's empty path goes to importFrom() unchanged.
    importFrom(path);
}

void DataFiles::importFrom(const QString& path) {
    // A non-empty text is the reason for refusing the path.
    const QString refusal = checkImportPath(path);
    if (!refusal.isEmpty()) {
        params_->showWarning(refusal);
        return;
    }
    // The file is read on the worker thread; the record comes back through settingsLoaded().
    emit ReadInI(path);
}

void DataFiles::ReadInIOK() {
    // The record itself arrives with settingsLoaded(), just before this.
}

void DataFiles::settingsLoaded(const SettingsRecord& record) {
    // The state is checked again, because the file read took time on the other thread.
    if (!idleForSettings()) return;
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr || device->commands() == nullptr) return;
    // The device may be removed while the writes run; the QPointer becomes null then.
    QPointer<KOR910Device> target(device);
    device->commands()->submit(
        QStringLiteral("import settings"),
        [record](const CommandContext& c) {
            const bool ok = applySettingsToDevice(c.handle(), record, [&c] { c.pause(kSettingsPauseMs); });
            return CommandResult{ok, uint8_t(ok ? KOR3D_OK : KOR3D_FAILED), {}};
        },
        this,
        [this, record, target](const CommandResult& result) {
            if (!result.ok) {
                params_->showWarning(MessageId::WriteFailed);
                return;
            }
            // The device object takes the output type only after the camera has accepted the whole
            // record.
            if (target != nullptr) target->setOutputDataType(record.outputDataType);
            params_->showPrompt(tr("配置文件,加载完成!"));
            emit settingsApplied();
        });
}

// A worker report: success shows as a prompt, failure as a warning.
void DataFiles::Remind(bool isOK, QString text) {
    if (isOK) params_->showPrompt(text);
    else params_->showWarning(text);
}
