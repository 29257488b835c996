#include "DataFiles.h"

#include "GlobalParams.h"
#include "KOR910Device.h"
#include "LiveView.h"
#include "MyMessageBox.h"
#include "Platform.h"
#include "SettingsFile.h"

#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

using namespace kor910;

namespace {

constexpr double kFrameBytes = 614400;      // one frame of 640 x 480 u16
constexpr double kDiskUnit = 1044480;
constexpr double kDiskUnitsPerFrame = 1.6;  // a frame's CSV file, generously

// Physical memory available now, in bytes (0 when unknown).
double availableMemory() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:")) return line.mid(13).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

void pauseMs(unsigned long ms) { QThread::msleep(ms); }

}  // namespace

DataFiles::DataFiles(GlobalParams* params, const Platform* platform, LiveView* live, const Widgets& widgets,
                     QObject* parent)
    : QObject(parent), params_(params), platform_(platform), live_(live), w_(widgets), worker_(new FileThread(&recording_)) {
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(this, &DataFiles::DistanceToCsv, worker_, &FileThread::DistanceToCsv);
    connect(this, &DataFiles::GrayscaleToCsv, worker_, &FileThread::GrayscaleToCsv);
    connect(this, &DataFiles::SaveInI, worker_, &FileThread::SaveInI);
    connect(this, &DataFiles::ReadInI, worker_, &FileThread::ReadInI);
    connect(worker_, &FileThread::SaveOK, this, &DataFiles::SaveOK);
    connect(worker_, &FileThread::ReadInIOK, this, &DataFiles::ReadInIOK);
    connect(worker_, &FileThread::Remind, this, &DataFiles::Remind);
    if (live_ != nullptr) connect(live_, &LiveView::frameDrawn, this, &DataFiles::frameDrawn);
    if (w_.button != nullptr) connect(w_.button, &QPushButton::clicked, this, &DataFiles::on_BtnDataLogging_clicked);
    if (w_.saveCount != nullptr) connect(w_.saveCount, &QLineEdit::textEdited, this, &DataFiles::on_LinSaveCount_textEdited);
    if (w_.currentOnly != nullptr) connect(w_.currentOnly, &QCheckBox::clicked, this, &DataFiles::on_checkBox_2_clicked);
    thread_.start();
}

DataFiles::~DataFiles() {
    // The window's widgets are gone by now: no report of the worker may reach them.
    disconnect(worker_, nullptr, this, nullptr);
    // A writer waiting for frames returns on the stop request; then the thread's loop ends.
    worker_->CloseSaveToCSV();
    thread_.quit();
    thread_.wait();
}

uint32_t DataFiles::framesWithinMemory(uint32_t wanted, uint32_t outputType, double budget) {
    if (wanted * kFrameBytes <= budget) return 0;
    // Full depth keeps two copies of every frame on its way (queue and file text).
    return outputType == KOR3D_OUTPUT_FULL_DEPTH ? static_cast<uint32_t>(budget / 2 / 307200)
                                                  : static_cast<uint32_t>(budget / kFrameBytes);
}

double DataFiles::diskUnits(uint64_t freeBytes) { return static_cast<double>(freeBytes) / kDiskUnit * 0.9; }

void DataFiles::on_LinSaveCount_textEdited(const QString& text) {
    bool ok = false;
    const long long v = text.toLongLong(&ok);
    if (!ok) return;
    if (v > 10000) w_.saveCount->setText(QStringLiteral("10000"));
    else if (v < 0) w_.saveCount->setText(QStringLiteral("1"));
}

void DataFiles::on_checkBox_2_clicked(bool checked) {
    if (w_.saveCount == nullptr) return;
    if (checked) w_.saveCount->setText(QStringLiteral("1"));
    w_.saveCount->setEnabled(!checked);
}

void DataFiles::on_BtnDataLogging_clicked() {
    if (params_->dataRecording) {
        stopRecording();
        return;
    }
    startRecording();
}

bool DataFiles::startRecording() {
    const uint8_t code = params_->busyState(0xFD);
    if (code != busy::kIdle) {
        params_->showBusy(code);
        return false;
    }
    if (params_->roiState) {
        params_->showWarning(tr("请先关闭ROI模式!"));
        return false;
    }
    KOR910Device* device = params_->currentDevice();
    const uint32_t type = device->outputDataType();
    const double budget = availableMemory() * 0.7;
    const bool currentOnly = w_.currentOnly != nullptr && w_.currentOnly->isChecked();
    uint32_t frames = 1;
    auto askFewer = [this, &frames](uint32_t n) {
        const QString text = tr("最大可记录") + QString::number(n) + tr("帧数据，是否继续?");
        if (MyMessageBox::ask(w_.window, tr("磁盘空间不足"), text, MyMessageBox::Question, MyMessageBox::OkCancel) != 0)
            return false;
        frames = n;
        if (w_.saveCount != nullptr) w_.saveCount->setText(QString::number(n));
        return true;
    };
    if (currentOnly) {
        if (!live_->imagePresent()) { params_->showWarning(tr("当前窗口无数据")); return false; }
        if (params_->continuousRunning) { params_->showWarning(tr("请先停止连续测量")); return false; }
        if (budget < 614500) { params_->showWarning(tr("剩余内存不足")); return false; }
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
        frames = std::min<uint32_t>(text.toUInt(), 10000);
        if (frames == 0) {
            frames = 1;
            if (w_.saveCount != nullptr) w_.saveCount->setText(QStringLiteral("1"));
        }
        if (type != KOR3D_OUTPUT_SIMPLE_DEPTH) {
            const uint32_t n = framesWithinMemory(frames, type, budget);
            if (n != 0 && !askFewer(n)) return false;
            params_->showPrompt(type == KOR3D_OUTPUT_FULL_DEPTH ? tr("将在指定位置创建Distance文件夹")
                                                                 : tr("将在指定位置创建Amplitude文件夹"));
        }
    }
    const QString chosen = QFileDialog::getSaveFileName(w_.window, tr("导出文件"), QString(), tr("数据文件(*.csv)"));
    if (chosen.isEmpty()) return false;
    const QFileInfo info(chosen);
    const QString path = info.path() + QLatin1Char('/') + device->serialNumber().mid(7) + QLatin1Char('+') + info.fileName();
    recording_.setPath(path);

    const QString drive = path.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/');
    const std::optional<uint64_t> freeBytes = platform_ != nullptr ? platform_->freeDiskSpace(drive) : std::nullopt;
    if (!freeBytes) qDebug("ERROR: Call to GetDiskFreeSpaceEx() failed.");
    const double units = diskUnits(freeBytes.value_or(0));
    if (currentOnly) {
        if (units < kDiskUnitsPerFrame) { params_->showWarning(tr("磁盘空间不足")); return false; }
    } else if (frames * kDiskUnitsPerFrame > units) {
        if (!askFewer(static_cast<uint32_t>(units / kDiskUnitsPerFrame))) return false;
    }
    if (frames == 0) return false;  // no room for even one frame

    recording_.framesToRecord = frames;
    collected_ = 0;
    const size_t capacity = currentOnly ? 614500 : static_cast<size_t>(frames) * 614400;
    if (type == KOR3D_OUTPUT_FULL_DEPTH || type == KOR3D_OUTPUT_AMPLITUDE) {
        const bool depth = type == KOR3D_OUTPUT_FULL_DEPTH;
        FrameQueue<uint16_t>& queue = depth ? recording_.distance : recording_.amplitude;
        queue.resize(capacity);
        if (currentOnly) {
            const std::vector<uint16_t>& copy = depth ? live_->distanceCopy() : live_->amplitudeCopy();
            queue.push(copy.data(), copy.size());
        }
        if (depth) emit DistanceToCsv(); else emit GrayscaleToCsv();
    } else {
        if (!worker_->openStatisticsFile()) {
            params_->showWarning(tr("导出文件") + QStringLiteral(": ") + path);
            return false;
        }
        if (currentOnly) {
            const FrameStatistics s = device->statistics();
            QMetaObject::invokeMethod(worker_, "SimpleToCsv", Qt::QueuedConnection, Q_ARG(ushort, s.averageDistance),
                                      Q_ARG(ushort, s.maxDistance), Q_ARG(ushort, s.minDistance),
                                      Q_ARG(ushort, s.allAverAmplitude), Q_ARG(ushort, s.validAverAmplitude));
        }
    }
    if (!currentOnly) {
        params_->dataRecording = true;
        recording_.active = true;
        w_.button->setText(tr("停止"));
        w_.button->setIcon(QIcon(QStringLiteral(":/image/resources/停止1.png")));
    } else if (type != KOR3D_OUTPUT_SIMPLE_DEPTH) {
        waitingForWorker_ = true;
        w_.button->setEnabled(false);
    }
    return true;
}

void DataFiles::stopRecording() {
    params_->dataRecording = false;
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

void DataFiles::SaveOK(int count) {
    params_->showPrompt(tr("存储完成，当前已存储帧数：") + QString::number(count));
    params_->dataRecording = false;
    recording_.active = false;
    waitingForWorker_ = false;
    w_.button->setEnabled(true);
    w_.button->setText(tr("开始"));
    w_.button->setIcon(QIcon(QStringLiteral(":/image/resources/write.png")));
    collected_ = 0;
    if (w_.status != nullptr) w_.status->setText(tr("已完成"));
}

void DataFiles::glintTimerOut(bool phase) {
    if (params_->dataRecording) {
        w_.button->setIcon(QIcon(phase ? QStringLiteral(":/image/resources/停止1.png")
                                       : QStringLiteral(":/image/resources/停止2.png")));
    }
    if ((params_->dataRecording || !w_.button->isEnabled()) && w_.status != nullptr) {
        w_.status->setText(tr("已采集:") + QString::number(collected_) + QLatin1Char(' ') + tr("已记录:") +
                           QString::number(worker_->frameCounter()));
    }
}

void DataFiles::frameDrawn(uint type, ushort meanDis, ushort maxDis, ushort minDis, ushort meanAmp, ushort validAmp) {
    if (!params_->dataRecording || collected_ >= recording_.framesToRecord.load()) return;
    switch (type) {
    case LiveView::kFullDepth:
        recording_.distance.push(live_->distanceCopy().data(), live_->distanceCopy().size());
        break;
    case LiveView::kAmplitude:
        recording_.amplitude.push(live_->amplitudeCopy().data(), live_->amplitudeCopy().size());
        break;
    case LiveView::kSimpleDepth:
        QMetaObject::invokeMethod(worker_, "SimpleToCsv", Qt::QueuedConnection, Q_ARG(ushort, meanDis),
                                  Q_ARG(ushort, maxDis), Q_ARG(ushort, minDis), Q_ARG(ushort, meanAmp),
                                  Q_ARG(ushort, validAmp));
        break;
    default:
        return;
    }
    ++collected_;
}

// ---- Settings files -------------------------------------------------------------------------------

bool DataFiles::idleForSettings() {
    const uint8_t code = params_->busyState(0xFF);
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
    if (path.isEmpty()) {
        params_->showWarning(tr("文件未选择!"));
        return;
    }
    // The worker is idle between recordings; the record is handed over with the queued signal.
    if (!readSettingsFromDevice(params_->currentDevice()->handle(), worker_->settings(), [] { pauseMs(10); })) {
        params_->showWarning(MessageId::ReadFailed);
        return;
    }
    emit SaveInI(path);
}

void DataFiles::action1_triggered() {
    if (!idleForSettings()) return;
    const QString path = QFileDialog::getOpenFileName(w_.window, tr("读取文件"), QString(), tr("配置文件(*.ini)"));
    const QString refusal = checkImportPath(path);
    if (!refusal.isEmpty()) {
        params_->showWarning(refusal);
        return;
    }
    emit ReadInI(path);
}

void DataFiles::ReadInIOK() {
    if (!idleForSettings()) return;
    if (!applySettingsToDevice(params_->currentDevice()->handle(), worker_->settings(), [] { pauseMs(10); })) {
        params_->showWarning(MessageId::WriteFailed);
        return;
    }
    params_->currentDevice()->setOutputDataType(worker_->settings().outputDataType);
    params_->showPrompt(tr("配置文件,加载完成!"));
}

void DataFiles::Remind(bool isOK, QString text) {
    if (isOK) params_->showPrompt(text);
    else params_->showWarning(text);
}
