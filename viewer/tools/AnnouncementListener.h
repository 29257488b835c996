// The device search's UDP socket: bound to a port (12345 in the program, address sharing
// allowed), it reads every pending datagram and, while a search runs, hands it whole to the
// parser thread's ring; datagrams that arrive while no search runs are read and discarded.
// Lives on the thread that created it (the GUI thread in the program).
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

class UdpFifoThread;

namespace kor910 {

class AnnouncementListener : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 kAnnouncementPort = 12345;

    AnnouncementListener(UdpFifoThread* fifo, QObject* parent = nullptr);

    // Binds the socket; false with errorString() when the port cannot be had.
    bool bind(const QHostAddress& address = QHostAddress::AnyIPv4, quint16 port = kAnnouncementPort);
    // Gives the port back (the library's own scan needs it exclusively).
    void close() { socket_.close(); }
    quint16 port() const { return socket_.localPort(); }
    QString errorString() const { return socket_.errorString(); }

    void setSearching(bool on) { searching_ = on; }
    bool isSearching() const { return searching_; }
    int droppedDatagrams() const { return dropped_; }

private slots:
    void processPendingDatagrams();

private:
    UdpFifoThread* fifo_;
    QUdpSocket socket_;
    bool searching_ = false;
    int dropped_ = 0;
};

}  // namespace kor910
