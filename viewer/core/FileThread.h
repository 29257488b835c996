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

#include "KOR3D_SDK.h"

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

    // Point-cloud recording: the point-cloud window (GUI thread) pushes one packet per displayed
    // frame; PointCloudeToPly (worker thread) writes one PLY file per packet.
    FrameQueue<uint8_t> pointCloud;
    std::atomic<bool> plyStop{false};        // the user stopped: write what is queued, then report
    std::atomic<uint32_t> plyTarget{1};      // files to write in this export
    std::atomic<uint32_t> plyWritten{0};     // files written so far (the window's state line)

    void setPlyPath(const QString& path) {
        QMutexLocker lock(&pathMutex_);
        plyPath_ = path;
    }
    QString plyPath() const {
        QMutexLocker lock(&pathMutex_);
        return plyPath_;
    }

private:
    mutable QMutex pathMutex_;
    QString path_;     // guarded by pathMutex_
    QString plyPath_;  // guarded by pathMutex_
};

class FileThread : public QObject {
    Q_OBJECT

public:
    explicit FileThread(Recording* recording, QObject* parent = nullptr);
    ~FileThread() override;

    // The process's file worker (the one made last and not yet deleted); null when there is none.
    // The point-cloud window finds its recording through it.
    static FileThread* instance();
    Recording* recording() const { return recording_; }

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
    // Writes the packets of the point-cloud queue as PLY files until the target is reached or,
    // after a stop request, the queue is empty; then SavePlyOK(files written). It holds the
    // worker while it runs: CSV recording and settings files are refused meanwhile (busy guards).
    void PointCloudeToPly();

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
