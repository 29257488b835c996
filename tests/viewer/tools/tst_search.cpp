// Device search: the announcement parse over the ring (our model only, resynchronisation, bad
// packets, lengths that cannot be), the parser thread's one report per search, and the socket
// hearing a simulated camera that announces itself to 127.0.0.1.
#include "AnnouncementListener.h"
#include "AnnouncementRing.h"
#include "ToolTexts.h"
#include "UdpFifoThread.h"

#include "KOR3D_SDK.h"
#include "link/packet.h"
#include "sim/announcement.h"
#include "sim/camera.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <vector>

using namespace kor910::search;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes announcement(uint8_t last = 202, uint16_t port = 12345) {
    return kor3d::sim::announcementPacket({192, 168, 30, last}, {255, 255, 255, 0}, {192, 168, 30, 1}, port);
}

// A sound device packet with this code and body.
Bytes devicePacket(uint8_t code, const Bytes& body) {
    Bytes p(8 + body.size());
    p[0] = 0xF5;
    p[1] = 0x5F;
    p[7] = code;
    std::copy(body.begin(), body.end(), p.begin() + 8);
    const uint32_t l = static_cast<uint32_t>(p.size() - 6 + 4);
    for (int i = 0; i < 4; ++i) p[2 + i] = static_cast<uint8_t>(l >> (8 * i));
    const uint16_t crc = kor3d::crc16(p.data() + 6, p.size() - 6);
    p.push_back(static_cast<uint8_t>(crc));
    p.push_back(static_cast<uint8_t>(crc >> 8));
    p.push_back(0x5F);
    p.push_back(0xF5);
    return p;
}

Bytes withModel(const char* model) {
    Bytes p = announcement();
    Bytes body(p.begin() + 8, p.end() - 4);
    for (size_t i = 0; i < 8; ++i) body[i] = static_cast<uint8_t>(model[i]);
    return devicePacket(0xB9, body);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
    return out;
}

struct Outcome {
    std::vector<std::string> found;  // "ip:port" per announcement found
    int wrongModel = 0;
    size_t left = 0;
};

// Appends each datagram and runs passes until the ring has nothing more to decide.
Outcome parseAll(const std::vector<Bytes>& datagrams) {
    AnnouncementRing ring;
    Outcome o;
    for (const Bytes& d : datagrams) {
        ring.append(d.data(), d.size());
        for (int guard = 0; guard < 10000; ++guard) {
            const PassResult r = ring.pass();
            if (r == PassResult::Idle) break;
            if (r == PassResult::Found)
                o.found.push_back(ring.announcement().ip + ":" + std::to_string(ring.announcement().port));
            if (r == PassResult::WrongModel) ++o.wrongModel;
        }
    }
    o.left = ring.count();
    return o;
}

QByteArray qbytes(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size())); }

}  // namespace

class SearchTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<std::vector<Bytes>>("datagrams");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<int>("wrongModel");

        Bytes badCrc = announcement();
        badCrc[20] ^= 0xFF;
        Bytes badTail = announcement();
        badTail.back() = 0x00;
        const Bytes a = announcement(202, 12345);
        const Bytes b = announcement(17, 5000);
        // A head announcing 1020 bytes after its length: could never fit into the 1024-byte ring.
        // (One byte more keeps what follows in step with the two-byte resynchronisation.)
        const Bytes neverFits{0xF5, 0x5F, 0xFC, 0x03, 0x00, 0x00, 0x00};
        // L = 0: a "packet" of six bytes whose CRC and tail would lie inside its own head.
        const Bytes zeroLength{0xF5, 0x5F, 0x00, 0x00, 0x00, 0x00};

        QTest::newRow("announcement") << std::vector<Bytes>{a} << QStringList{"192.168.30.202:12345"} << 0;
        QTest::newRow("wrong model ignored") << std::vector<Bytes>{withModel("KOR3D911"), b}
                                             << QStringList{"192.168.30.17:5000"} << 1;
        QTest::newRow("even garbage skipped") << std::vector<Bytes>{concat({{1, 2, 3, 4}, a})}
                                              << QStringList{"192.168.30.202:12345"} << 0;
        QTest::newRow("odd garbage loses the packet") << std::vector<Bytes>{concat({{1, 2, 3}, a})} << QStringList{} << 0;
        QTest::newRow("bad CRC, next one found") << std::vector<Bytes>{badCrc, b} << QStringList{"192.168.30.17:5000"} << 0;
        QTest::newRow("bad tail") << std::vector<Bytes>{badTail} << QStringList{} << 0;
        QTest::newRow("other packet empties the rest") << std::vector<Bytes>{concat({devicePacket(0xA0, {1, 2}), a}), b}
                                                       << QStringList{"192.168.30.17:5000"} << 0;
        QTest::newRow("split over two datagrams")
            << std::vector<Bytes>{Bytes(a.begin(), a.begin() + 10), Bytes(a.begin() + 10, a.end())}
            << QStringList{"192.168.30.202:12345"} << 0;
        QTest::newRow("two in one burst") << std::vector<Bytes>{concat({a, b})}
                                          << QStringList{"192.168.30.202:12345", "192.168.30.17:5000"} << 0;
        QTest::newRow("head too long for the ring") << std::vector<Bytes>{neverFits, b}
                                                    << QStringList{"192.168.30.17:5000"} << 0;
        QTest::newRow("zero length") << std::vector<Bytes>{zeroLength, b} << QStringList{"192.168.30.17:5000"} << 0;
        QTest::newRow("announcement too short for its port")
            << std::vector<Bytes>{devicePacket(0xB9, Bytes(8, 'K')), b} << QStringList{"192.168.30.17:5000"} << 0;
    }

    void parse() {
        QFETCH(std::vector<Bytes>, datagrams);
        QFETCH(QStringList, found);
        QFETCH(int, wrongModel);
        const Outcome o = parseAll(datagrams);
        QStringList got;
        for (const std::string& s : o.found) got << QString::fromStdString(s);
        QCOMPARE(got, found);
        QCOMPARE(o.wrongModel, wrongModel);
    }

    // The bar reaches 85 % after 8.5 s (170 ticks of 50 ms), then creeps and stops at 99.9 %.
    void progressAndDots() {
        double p = 0;
        for (int i = 0; i < 170; ++i) p = kor910::search::nextProgress(p);
        QCOMPARE(p, 850.0);
        QCOMPARE(kor910::search::progressText(p), QString("搜索中：85.0%"));
        QCOMPARE(kor910::search::progressBarValue(p), 85);
        for (int i = 0; i < 2000; ++i) p = kor910::search::nextProgress(p);
        QCOMPARE(p, 999.0);
        QCOMPARE(kor910::search::progressText(p), QString("搜索中：99.9%"));
        const auto d = kor910::search::dots(13);
        QCOMPARE(d.former, QString("。。。"));
        QCOMPARE(d.later, QString("......."));
        QCOMPARE(kor910::search::dots(0).former, QString());
        QCOMPARE(kor910::search::dots(0).later, QString(".........."));
    }

    void fullRingDropsTheDatagram() {
        AnnouncementRing ring;
        const Bytes filler(1000, 0);
        QVERIFY(ring.append(filler.data(), filler.size()));
        const Bytes a = announcement();
        QVERIFY(!ring.append(a.data(), a.size()));
        QCOMPARE(ring.count(), size_t{1000});
    }

    // One report per search, however many announcements arrive, until the search is reset.
    void threadReportsOncePerSearch() {
        qRegisterMetaType<ushort>("ushort");
        UdpFifoThread fifo;
        QSignalSpy spy(&fifo, &UdpFifoThread::FindIP);
        fifo.start();
        const QByteArray a = qbytes(announcement(202, 12345));
        QVERIFY(fifo.append(a + a));
        QVERIFY(fifo.append(qbytes(announcement(17, 5000))));
        // The worker emits on its own thread, possibly before a wait() could start: poll.
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 1, 2000);
        QTest::qWait(100);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("192.168.30.202"));
        QCOMPARE(spy.at(0).at(1).value<ushort>(), ushort(12345));
        QVERIFY(fifo.isPaused());

        fifo.clear();
        fifo.setPaused(false);
        QVERIFY(fifo.append(qbytes(withModel("OTHER910"))));
        // A foreign packet empties the ring: let it go before the next announcement arrives.
        QTRY_COMPARE(fifo.pendingBytes(), size_t{0});
        QCOMPARE(spy.count(), 1);
        QVERIFY(fifo.append(qbytes(announcement(17, 5000))));
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 2, 2000);
        QCOMPARE(spy.at(1).at(0).toString(), QString("192.168.30.17"));
        fifo.stop();
        QVERIFY(fifo.isFinished());
    }

    // The socket on a free loopback port hears a simulated camera announcing itself there;
    // nothing is kept while no search runs.
    void listenerHearsSimulatedCamera() {
        UdpFifoThread fifo;
        fifo.start();
        kor910::AnnouncementListener listener(&fifo);
        QVERIFY2(listener.bind(QHostAddress::LocalHost, 0), qPrintable(listener.errorString()));
        QSignalSpy spy(&fifo, &UdpFifoThread::FindIP);

        kor3d::sim::Options options;
        options.port = 0;
        options.announce = true;
        options.announceMs = 100;
        options.announcePort = listener.port();
        kor3d::sim::Camera camera(options);
        std::string error;
        QVERIFY2(camera.start(&error), error.c_str());

        QVERIFY(!spy.wait(400));  // not searching: read and discarded
        listener.setSearching(true);
        QVERIFY(spy.wait(3000));
        QCOMPARE(spy.at(0).at(0).toString(), QString("127.0.0.1"));
        QCOMPARE(spy.at(0).at(1).value<ushort>(), ushort(camera.port()));
        QTest::qWait(400);
        QCOMPARE(spy.count(), 1);  // more announcements, one report

        // What was found is what to connect to.
        uint8_t id = 0x63;
        const QByteArray ip = spy.at(0).at(0).toString().toLatin1();
        QCOMPARE(int(KOR3D_ConnectByEthernet(ip.constData(), spy.at(0).at(1).value<ushort>(), &id)), 1);
        uint8_t version[6] = {};
        QCOMPARE(int(KOR3D_GetDeviceVersion(id, version)), 1);
        KOR3D_DisConnect(id);
        camera.stop();
        fifo.stop();
    }
};

QTEST_GUILESS_MAIN(SearchTest)
#include "tst_search.moc"
