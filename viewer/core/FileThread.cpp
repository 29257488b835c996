/*
 * FileThread writes the recording files on its own thread. beginFrames() selects a FrameQueue, and
 * drain() writes each whole frame to its own CSV file until the target count or a stop request.
 * finishFrames() then shrinks the queue and reports SaveOK with the count. Statistics lines go to
 * one file behind statisticsMutex_, because openStatisticsFile() and CloseSaveToCSV() are called
 * from the GUI thread. Settings files and PLY jobs also run here.
 */
#include "core/FileThread.h"

#include "core/PlyWriter.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// One frame as 480 lines of 640 decimal values separated by commas.
QByteArray frameCsv(const std::vector<uint16_t>& frame) {
    QByteArray out;
    // At most five digits plus one separator per 16-bit value.
    out.reserve(static_cast<int>(frame.size() * 6));
    char digits[8];
    constexpr size_t kWidth = kor910::kImageWidth;
    for (size_t row = 0; row < size_t(kor910::kImageHeight); ++row) {
        for (size_t col = 0; col < kWidth; ++col) {
            unsigned v = frame[row * kWidth + col];
            int n = 0;
            // Digits come out lowest first and are appended in reverse: 305 yields "503" in digits
            // and "305" in out. The do-while writes "0" for 0.
            do {
                digits[n++] = static_cast<char>('0' + v % 10);
                v /= 10;
            } while (v != 0);
            while (n > 0) out.append(digits[--n]);
            out.append(col == kWidth - 1 ? '\n' : ',');
        }
    }
    return out;
}

std::atomic<FileThread*> g_instance{nullptr};  // the worker windows find

}  // namespace

FileThread::FileThread(Recording* recording, QObject* parent) : QObject(parent), recording_(recording) {
    static const int registered = qRegisterMetaType<kor910::SettingsRecord>("kor910::SettingsRecord");
    Q_UNUSED(registered);
    // The newest instance is the one instance() returns.
    g_instance.store(this);
}

FileThread::~FileThread() {
    FileThread* self = this;
    // Clears the pointer only if it is still this instance, so a newer one stays registered.
    g_instance.compare_exchange_strong(self, nullptr);
}

FileThread* FileThread::instance() { return g_instance.load(); }

void FileThread::PointCloudeToPly() {
    kor910::ply::PlyJob job;
    job.queue = &recording_->pointCloud;
    job.storage = recording_->plyPath().toStdString();
    // A target of 0 is raised to 1.
    job.target = std::max<uint32_t>(recording_->plyTarget.load(), 1);
    job.stopRequest = &recording_->plyStop;
    job.written = &recording_->plyWritten;
    recording_->plyWritten.store(0);
    const kor910::ply::PlyResult result = kor910::ply::drainPlyQueue(job);
    // Cleared so the next PLY job does not stop at once.
    recording_->plyStop.store(false);
    emit SavePlyOK(static_cast<int>(result.written));
}

void FileThread::DistanceToCsv() { beginFrames(recording_->distance, QStringLiteral("Distance")); }

void FileThread::GrayscaleToCsv() { beginFrames(recording_->amplitude, QStringLiteral("Amplitude")); }

void FileThread::beginFrames(FrameQueue<uint16_t>& queue, const QString& folderName) {
    // A stop left from the previous recording must not end this one.
    stopRequest_.store(false);
    writing_ = &queue;
    folderName_ = folderName;
    // Writes at once any frame queued before the start, such as the current frame.
    drain();
}

void FileThread::drain() {
    if (writing_ == nullptr) return;  // no writer: frames pushed after the end stay unwritten
    std::vector<uint16_t> frame(Recording::kFrameElements);
    // peek() copies a whole frame into the buffer; it is popped only after the file name is built.
    while (writing_->peek(frame.data(), frame.size())) {
        // The folder sits beside the chosen file; each frame gets the file's base name and its number.
        const QString path = recording_->path();
        // The folder sits beside the chosen file. For example, "/data/ABC+run.csv" with "Distance"
        // gives "/data/Distance/ABC+run_0.csv"; the base name is the text before the first '.'.
        QStringList parts = path.split(QLatin1Char('/'));
        const QString fileName = parts.takeLast();
        QString folder;
        for (const QString& part : parts) folder += part + QLatin1Char('/');
        folder += folderName_;
        QDir().mkpath(folder);
        const QString base = fileName.section(QLatin1Char('.'), 0, 0);
        QFile file(folder + QLatin1Char('/') + base + QLatin1Char('_') + QString::number(frameCounter_.load()) +
                   QStringLiteral(".csv"));
        writing_->pop(frame.size());
        // When the file cannot be opened, the frame is lost but still counted.
        if (file.open(QIODevice::ReadWrite | QIODevice::Text | QIODevice::Truncate)) file.write(frameCsv(frame));
        file.close();
        // The counter holds the frames written so far; the frame that reaches framesToRecord ends
        // the recording.
        if (frameCounter_.fetch_add(1) + 1 >= recording_->framesToRecord.load()) {
            finishFrames();
            return;
        }
    }
    // A stop ends the recording only once the queue is empty, so no frame already queued is lost.
    if (stopRequest_.load()) finishFrames();
}

void FileThread::finishFrames() {
    // Shrinks the queue's storage until the next recording resizes it.
    writing_->resize(1);
    writing_ = nullptr;
    // Resets the counter for the next recording while taking the count to report.
    const int written = static_cast<int>(frameCounter_.exchange(0));
    emit SaveOK(written);
}

// Called from the GUI thread. The flags are atomics, and drain() is queued to this object's
// thread, so the writer sees the stop only after the frames already queued.
void FileThread::CloseSaveToCSV() {
    recording_->active.store(false);
    stopRequest_.store(true);
    // The writer (if any) writes what is queued, then reports: on the worker's own thread.
    QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    // The statistics file is closed here, under the mutex, so a SimpleToCsv() call already waiting
    // on it finds it closed.
    QMutexLocker lock(&statisticsMutex_);
    if (statisticsFile_.isOpen()) {
        headerWritten_ = false;
        statisticsFile_.close();
        emit SaveOK(static_cast<int>(frameCounter_.exchange(0)));
    }
}

// Called from the GUI thread before the first line is queued; it restarts the header and the
// count.
bool FileThread::openStatisticsFile() {
    QMutexLocker lock(&statisticsMutex_);
    if (statisticsFile_.isOpen()) statisticsFile_.close();
    headerWritten_ = false;
    frameCounter_.store(0);
    statisticsFile_.setFileName(recording_->path());
    return statisticsFile_.open(QIODevice::ReadWrite | QIODevice::Text | QIODevice::Truncate);
}

void FileThread::SimpleToCsv(ushort MeanDis, ushort MaxDis, ushort MinDis, ushort MeanAmp, ushort ValidAmp) {
    QMutexLocker lock(&statisticsMutex_);
    // A line after the recording was closed has nowhere to go.
    if (!statisticsFile_.isOpen()) return;
    QTextStream out(&statisticsFile_);
    // The header is written once per opened file.
    if (!headerWritten_) {
        out << "SaveTime," << "MeanDistance," << "MaxDistance," << "MinDistance," << "MeanAmplitude,"
            << "ValidMeanAmplitude,\n";
        headerWritten_ = true;
    }
    out << QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/d  hh:mm:ss")) << ',' << MeanDis << ','
        << MaxDis << ',' << MinDis << ',' << MeanAmp << ',' << ValidAmp << ",\n";
    out.flush();
    // The line that reaches the target closes the file and reports, just as CloseSaveToCSV() does.
    if (frameCounter_.fetch_add(1) + 1 >= recording_->framesToRecord.load()) {
        headerWritten_ = false;
        statisticsFile_.close();
        emit SaveOK(static_cast<int>(frameCounter_.exchange(0)));
    }
}

void FileThread::SaveInI(QString FilePath) {
    kor910::writeSettingsFile(FilePath, settings_);
    emit Remind(true, tr("配置文件导出成功!"));
}

void FileThread::saveSettings(QString path, kor910::SettingsRecord record) {
    settings_ = record;
    SaveInI(path);
}

void FileThread::ReadInI(QString path) {
    // A non-empty result is an error text; no settingsLoaded() follows it.
    if (!kor910::readSettingsFile(path, settings_).isEmpty()) {
        emit Remind(false, tr("配置参数丢失，导入失败!"));
        return;
    }
    // The record is sent before ReadInIOK(), in that order.
    emit settingsLoaded(settings_);
    emit ReadInIOK();
}
