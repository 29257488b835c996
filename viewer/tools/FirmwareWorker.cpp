#include "tools/FirmwareWorker.h"

#include "core/GlobalParams.h"
#include "tools/UpdataThread.h"

namespace kor910 {

FirmwareWorker::FirmwareWorker(GlobalParams* params) : params_(params), worker_(new UpdataThread) {
    thread_.setObjectName(QStringLiteral("firmware upgrade"));
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    // The flag changes on the worker's thread; GlobalParams belongs to the GUI thread.
    QObject::connect(worker_, &UpdataThread::upgradingChanged, params_, &GlobalParams::setFirmwareUpgrading,
                     Qt::QueuedConnection);
    params_->setFirmwareWorker(worker_);
    thread_.start();
}

FirmwareWorker::~FirmwareWorker() {
    params_->setFirmwareWorker(nullptr);
    // A transfer in progress runs to its end first: the camera must not keep half an image.
    thread_.quit();
    thread_.wait();
}

}  // namespace kor910
