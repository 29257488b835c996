// The firmware-upgrade worker for the whole run: UpdataThread on a thread of its own, started
// at construction and stopped (quit, join) at destruction. It tells GlobalParams where the
// worker is, and its upgrading flag becomes GlobalParams' firmware-upgrade busy flag.
#pragma once

#include <QThread>

class GlobalParams;
class UpdataThread;

namespace kor910 {

class FirmwareWorker {
public:
    explicit FirmwareWorker(GlobalParams* params);
    ~FirmwareWorker();
    FirmwareWorker(const FirmwareWorker&) = delete;
    FirmwareWorker& operator=(const FirmwareWorker&) = delete;

    UpdataThread* worker() const { return worker_; }

private:
    GlobalParams* params_;
    QThread thread_;
    UpdataThread* worker_;  // lives on thread_, deleted when it finishes
};

}  // namespace kor910
