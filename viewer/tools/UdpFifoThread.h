// The device search's parser thread: datagrams collected by the search's socket are appended to
// its ring, and every 10 ms (or at once when woken by new bytes) the thread parses what is
// there and reports the first camera of our model with FindIP. One instance per program.
#pragma once

#include "AnnouncementRing.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class UdpFifoThread : public QThread {
    Q_OBJECT

public:
    static constexpr int kPassIntervalMs = 10;

    explicit UdpFifoThread(QObject* parent = nullptr);
    // Stops and joins the thread.
    ~UdpFifoThread() override;

    // Appends one whole datagram; false when the ring has no room for it (it is dropped).
    bool append(const QByteArray& datagram);
    void clear();
    // Bytes not yet parsed.
    size_t pendingBytes();

    // While paused no FindIP is emitted. A report pauses the thread itself, so that one search
    // reports one camera even when its announcement arrives twice in one burst; the search's
    // reset clears the flag.
    void setPaused(bool paused) { paused_.store(paused); }
    bool isPaused() const { return paused_.load(); }

    // Requests the end of the loop, wakes it and waits for it.
    void stop();

signals:
    void FindIP(QString IP, ushort Port);

protected:
    void run() override;

private:
    QMutex mutex_;
    QWaitCondition wake_;                 // with mutex_: new bytes or a stop request
    kor910::search::AnnouncementRing ring_;  // guarded by mutex_
    std::atomic<bool> paused_{false};
    std::atomic<bool> stop_{false};
};
