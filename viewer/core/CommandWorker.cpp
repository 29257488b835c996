#include "core/CommandWorker.h"

#include "KOR3D_SDK.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

namespace kor910 {

void CommandContext::pause(int milliseconds) const {
    // The camera's own pacing between commands, on the worker thread: no GUI waits on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool CommandContext::ok(uint8_t result, int pauseMs) const {
    if (result != KOR3D_OK) return false;
    pause(pauseMs);
    return true;
}

CommandWorker::CommandWorker(uint8_t handle, QObject* parent) : QObject(parent), handle_(handle) {
    static const int registered = qRegisterMetaType<kor910::CommandResult>("kor910::CommandResult");
    Q_UNUSED(registered);
    thread_ = std::thread([this] { run(); });
}

CommandWorker::~CommandWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void CommandWorker::submit(const QString& name, Body body, QObject* receiver, Done done) {
    Job job{name, std::move(body), receiver, std::move(done), receiver != nullptr};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(job));
    }
    if (++pending_ == 1) emit busyChanged(true);
    wake_.notify_one();
}

void CommandWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        CommandResult result = job.body ? job.body(CommandContext(handle_)) : CommandResult{true, KOR3D_OK, {}};
        result.name = job.name;
        report(job, result);
    }
}

void CommandWorker::report(const Job& job, const CommandResult& result) {
    // Back on the GUI thread: the pending count and the signal, then the window's callback. The
    // callback comes last and the worker is not touched after it: it may remove the device, and
    // with it this worker.
    QPointer<CommandWorker> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, receiver = job.receiver, hasReceiver = job.hasReceiver, done = job.done, result] {
            if (self != nullptr) {
                if (--self->pending_ == 0) emit self->busyChanged(false);
                emit self->finished(result);
            }
            if (done && (!hasReceiver || receiver != nullptr)) done(result);
        },
        Qt::QueuedConnection);
}

}  // namespace kor910
