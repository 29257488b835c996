// The file worker: writes recorded frames as CSV files (one file per full-depth or amplitude
// frame, one line per simple-depth frame in a statistics file) and camera settings as INI files.
// It lives on its own QThread; the GUI thread starts a writer through a queued call, pushes
// frames into the queues of its Recording and after each push queues a call of drain(), which
// writes every whole frame waiting. The writer ends when it has written the frames to record or,
// asked to stop, has written what was queued; then it reports the count with SaveOK. Between
// frames the worker's event loop is free (settings files are written meanwhile).
#pragma once

#include "core/Frame.h"
#include "core/FrameQueue.h"
#include "core/SettingsFile.h"

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

// What the GUI thread and the worker share about the recording under way.
struct Recording {
    static constexpr size_t kFrameElements = kor910::kImagePixels;

    FrameQueue<uint16_t> distance;
    FrameQueue<uint16_t> amplitude;
    std::atomic<bool> active{false};            // the data-recording flag
    std::atomic<uint32_t> framesToRecord{0};

    void setPath(const QString& path) {
        QMutexLocker lock(&pathMutex_);
        path_ = path;
    }
    QString path() const {
        QMutexLocker lock(&pathMutex_);
        return path_;
    }

private:
    mutable QMutex pathMutex_;
    QString path_;  // guarded by pathMutex_
};

class FileThread : public QObject {
    Q_OBJECT

public:
    explicit FileThread(Recording* recording, QObject* parent = nullptr);
    ~FileThread() override;

    // Files or lines written in the current recording (read by the GUI's status label).
    uint32_t frameCounter() const { return frameCounter_.load(); }
    // The worker's own settings record: written by SaveInI's caller before the call and by
    // ReadInI; the GUI gets the values by value through settingsLoaded.
    kor910::SettingsRecord& settings() { return settings_; }

    // Opens the statistics file of a simple-depth recording at the recording path (GUI thread,
    // before the first SimpleToCsv). False when it cannot be opened.
    bool openStatisticsFile();

signals:
    // The record read by ReadInI, by value (emitted just before ReadInIOK).
    void settingsLoaded(const kor910::SettingsRecord& record);
    void ReadInIOK();
    void Remind(bool isOK, QString text);
    void SaveOK(int count);
    void SavePlyOK(int count);

public slots:
    void GrayscaleToCsv();
    void DistanceToCsv();
    // Writes the whole frames waiting in the writer's queue (worker thread, queued after a push).
    void drain();
    // Any thread: asks a running writer to finish the frames queued and report.
    void CloseSaveToCSV();
    void SimpleToCsv(ushort MeanDis, ushort MaxDis, ushort MinDis, ushort MeanAmp, ushort ValidAmp);
    void SaveInI(QString FilePath);
    // Writes this record (handed over by value) to the file.
    void saveSettings(QString path, kor910::SettingsRecord record);
    void ReadInI(QString path);

private:
    void beginFrames(FrameQueue<uint16_t>& queue, const QString& folderName);
    void finishFrames();
    void finishStatistics();

    Recording* recording_;
    std::atomic<uint32_t> frameCounter_{0};
    std::atomic<bool> stopRequest_{false};
    // Worker thread only: the queue of the writer under way (null between recordings).
    FrameQueue<uint16_t>* writing_ = nullptr;
    QString folderName_;

    QMutex statisticsMutex_;
    // Guarded by statisticsMutex_ (SimpleToCsv on the worker, CloseSaveToCSV from the GUI):
    QFile statisticsFile_;
    bool headerWritten_ = false;

    kor910::SettingsRecord settings_;
};
