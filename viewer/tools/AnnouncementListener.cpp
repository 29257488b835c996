/*
 * Implements the search socket: every pending datagram is read, and is appended to the ring only
 * while searching with a ring present; refused appends are counted.
 */
#include "AnnouncementListener.h"

#include "UdpFifoThread.h"

#include <QNetworkDatagram>

namespace kor910 {

AnnouncementListener::AnnouncementListener(UdpFifoThread* fifo, QObject* parent)
    : QObject(parent), fifo_(fifo), socket_(this) {
    connect(&socket_, &QUdpSocket::readyRead, this, &AnnouncementListener::processPendingDatagrams);
}

bool AnnouncementListener::bind(const QHostAddress& address, quint16 port) {
    return socket_.bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

void AnnouncementListener::processPendingDatagrams() {
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        // Datagrams are still read when not searching, so stale ones never reach a later search.
        if (!searching_ || fifo_ == nullptr) continue;
        if (!fifo_->append(datagram.data())) ++dropped_;
    }
}

}  // namespace kor910
