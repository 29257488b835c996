#include "UpdataThread.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>

#include <array>

using namespace kor910;

UpdataThread::UpdataThread(QObject* parent) : QObject(parent) {
    static const int registered = (qRegisterMetaType<ERR_CODE_ENUM>("ERR_CODE_ENUM"),
                                   qRegisterMetaType<ERR_CODE_ENUM>("kor910::ERR_CODE_ENUM"),
                                   qRegisterMetaType<FORMAT_ENUM>("FORMAT_ENUM"),
                                   qRegisterMetaType<FORMAT_ENUM>("kor910::FORMAT_ENUM"));
    Q_UNUSED(registered);
}

void UpdataThread::setLink(std::shared_ptr<FirmwareLink> link) {
    QMutexLocker lock(&linkMutex_);
    link_ = std::move(link);
}

void UpdataThread::setUpgrading(bool on) {
    if (upgrading_.exchange(on) != on) emit upgradingChanged(on);
}

// Every end of a transfer, early or not, gives the heartbeat back: the window stopped it
// before starting, and a link left without heartbeat would never notice a lost camera.
void UpdataThread::finish(FirmwareLink* link, double progress, ERR_CODE_ENUM code) {
    if (link != nullptr) link->recoverHeartbeat();
    setUpgrading(false);
    emit runProgressBar(progress, code);
}

void UpdataThread::Updata(const QString& path) {
    std::shared_ptr<FirmwareLink> link;
    {
        QMutexLocker lock(&linkMutex_);
        link = link_;
    }
    if (!link) {
        finish(nullptr, 0.0, ERR_CODE_FAILED);
        return;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        finish(link.get(), 0.0, ERR_CODE_FAILED);
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (static_cast<size_t>(bytes.size()) < firmware::kHeaderSize) {
        finish(link.get(), 0.0, ERR_CODE_FAILED);
        return;
    }

    // The file may have changed since the window checked it; what goes to the camera must be
    // what passed the check, so it is checked again here.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const firmware::PackageInfo info = firmware::checkPackage(data, static_cast<size_t>(bytes.size()));
    if (!info.accepted()) {
        finish(link.get(), 0.0, ERR_CODE_FIRMWARE);
        return;
    }

    uint8_t type = firmwareType_.load();
    if (type < FORMAT_FIRMWARE || type > FORMAT_DRIVER_2) type = FORMAT_NONE;
    const bool announced = link->announce(type, info.announcedSize);
    QThread::msleep(kPauseMs);
    if (!announced) {
        finish(link.get(), 0.0, ERR_CODE_FAILED);
        return;
    }

    setUpgrading(true);
    const uint8_t* body = data + firmware::kHeaderSize;
    const std::vector<firmware::FrameSpan> frames = firmware::framesOf(info.bodyLength);
    const double n = static_cast<double>(frames.size());
    std::array<uint8_t, firmware::kFrameSize> buffer{};
    for (size_t k = 0; k < frames.size(); ++k) {
        std::copy_n(body + frames[k].offset, frames[k].length, buffer.begin());
        const bool written = link->writeFrame(buffer.data(), static_cast<int>(frames[k].length));
        QThread::msleep(kPauseMs);
        // A refused frame is not sent again: the camera's size check at the overwrite decides.
        if (written) emit runProgressBar(static_cast<double>(k) / n, ERR_CODE_PROGRESS);
    }
    emit runProgressBar(0.99, ERR_CODE_PROGRESS);
    if (link->overwrite())
        finish(link.get(), 1.0, ERR_CODE_SUCCESS);
    else
        finish(link.get(), 0.99, ERR_CODE_FAILED);
}
