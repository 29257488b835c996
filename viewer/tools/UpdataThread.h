// The firmware-upgrade worker: reads the chosen package, announces it, sends its body in
// 128-byte frames and asks the camera to overwrite its image, reporting progress and the
// verdict with runProgressBar. Lives on a QThread of its own for the whole run; the window
// sets the link and the package type, stops the heartbeat and emits Updata(path).
#pragma once

#include "FirmwareLink.h"
#include "FirmwarePackage.h"

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

Q_DECLARE_METATYPE(kor910::ERR_CODE_ENUM)
Q_DECLARE_METATYPE(kor910::FORMAT_ENUM)

class UpdataThread : public QObject {
    Q_OBJECT

public:
    explicit UpdataThread(QObject* parent = nullptr);

    // The device link the next transfer goes through (null: the transfer fails at once).
    void setLink(std::shared_ptr<kor910::FirmwareLink> link);
    // The type stored by the window's file check (0 when no valid package is chosen).
    void setFirmwareType(uint8_t type) { firmwareType_.store(type); }
    uint8_t firmwareType() const { return firmwareType_.load(); }
    // Set from the announcement's acceptance to the end of the transfer.
    bool isUpgrading() const { return upgrading_.load(); }

    // Pause after each exchange, as the camera expects between frames.
    static constexpr int kPauseMs = 1;

public slots:
    // Runs the whole transfer of the package at path on the worker's thread.
    void Updata(const QString& path);

signals:
    // progress 0..1 and what it means (ERR_CODE_PROGRESS while frames go out).
    void runProgressBar(double progress, kor910::ERR_CODE_ENUM code);
    void upgradingChanged(bool upgrading);

private:
    void finish(kor910::FirmwareLink* link, double progress, kor910::ERR_CODE_ENUM code);
    void setUpgrading(bool on);

    mutable QMutex linkMutex_;
    std::shared_ptr<kor910::FirmwareLink> link_;  // guarded by linkMutex_
    std::atomic<uint8_t> firmwareType_{0};
    std::atomic<bool> upgrading_{false};
};
