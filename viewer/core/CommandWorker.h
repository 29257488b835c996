// The one caller of a device's configuration commands. A window hands it a job (a sequence of
// library calls with their pauses, in the order the camera expects them); the job runs on the
// worker's own thread, so the GUI keeps drawing frames while a command waits for its reply or
// sits in the 600 ms standby bracket of a streaming camera. The result comes back to the GUI
// thread as a queued call on the window that asked (dropped when that window is gone) and as the
// finished() signal.
//
// Jobs run one at a time, in the order submitted: a second click queues behind the first.
// Threads: submit(), busy(), the signals and the callbacks belong to the GUI thread (the
// application object's thread), which owns the worker; the job bodies run on the worker thread and must touch nothing but the library and
// the values they captured.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kor910 {

// What a job body gets: the device's library handle and the pause between two commands.
class CommandContext {
public:
    explicit CommandContext(uint8_t handle) : handle_(handle) {}
    uint8_t handle() const { return handle_; }
    // The pause the camera needs between two configuration commands.
    void pause(int milliseconds) const;
    // Calls pause(ms) after a successful result and says whether it succeeded.
    bool ok(uint8_t result, int pauseMs) const;

private:
    uint8_t handle_;
};

// The outcome of a job: success, and the library's result code of the call that decided it.
struct CommandResult {
    bool ok = false;
    uint8_t code = 0;
    QString name;  // the job's name, for logs and tests
};

class CommandWorker : public QObject {
    Q_OBJECT

public:
    using Body = std::function<CommandResult(const CommandContext&)>;
    using Done = std::function<void(const CommandResult&)>;

    explicit CommandWorker(uint8_t handle, QObject* parent = nullptr);
    // Drops the jobs not started, waits for the running one, joins the thread.
    ~CommandWorker() override;
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    // Queues a job. done runs on receiver's thread once the job has finished, unless receiver
    // is gone by then.
    void submit(const QString& name, Body body, QObject* receiver = nullptr, Done done = {});
    // Jobs submitted and not yet reported back (GUI thread).
    int pending() const { return pending_; }
    bool busy() const { return pending_ > 0; }

signals:
    void busyChanged(bool busy);
    void finished(const kor910::CommandResult& result);

private:
    struct Job {
        QString name;
        Body body;
        QPointer<QObject> receiver;
        Done done;
        bool hasReceiver = false;
    };
    void run();
    void report(const Job& job, const CommandResult& result);

    const uint8_t handle_;
    int pending_ = 0;  // owner thread only

    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_:
    std::deque<Job> queue_;
    bool stop_ = false;

    std::thread thread_;  // started last, joined in the destructor
};

}  // namespace kor910

Q_DECLARE_METATYPE(kor910::CommandResult)
