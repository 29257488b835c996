#include "UdpFifoThread.h"

#include <QMutexLocker>

using kor910::search::PassResult;

UdpFifoThread::UdpFifoThread(QObject* parent) : QThread(parent) {}

UdpFifoThread::~UdpFifoThread() { stop(); }

bool UdpFifoThread::append(const QByteArray& datagram) {
    QMutexLocker lock(&mutex_);
    const bool kept =
        ring_.append(reinterpret_cast<const uint8_t*>(datagram.constData()), static_cast<size_t>(datagram.size()));
    if (kept) wake_.wakeAll();
    return kept;
}

void UdpFifoThread::clear() {
    QMutexLocker lock(&mutex_);
    ring_.clear();
}

size_t UdpFifoThread::pendingBytes() {
    QMutexLocker lock(&mutex_);
    return ring_.count();
}

void UdpFifoThread::stop() {
    {
        QMutexLocker lock(&mutex_);
        stop_.store(true);
        wake_.wakeAll();
    }
    wait();
}

void UdpFifoThread::run() {
    QMutexLocker lock(&mutex_);
    while (!stop_.load()) {
        // Parse until the ring has nothing more to decide on.
        for (;;) {
            const PassResult r = ring_.pass();
            if (r == PassResult::Idle) break;
            if (r != PassResult::Found) continue;
            // The flag is taken here, under the ring's lock, so a second announcement of the
            // same burst cannot slip through before the window has seen the first.
            if (paused_.exchange(true)) continue;
            const kor910::search::Announcement a = ring_.announcement();
            lock.unlock();  // a directly connected receiver may clear or fill the ring
            emit FindIP(QString::fromStdString(a.ip), a.port);
            lock.relock();
        }
        wake_.wait(&mutex_, kPassIntervalMs);
    }
    stop_.store(false);
}
