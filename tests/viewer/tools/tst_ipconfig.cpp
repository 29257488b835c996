// The camera address change without its window: the remembered file, the field checks, and the
// order after a write (drop, store, wait, tell) against a simulated camera on 127.0.0.1.
#include "IpConfigChange.h"

#include "KOR3D_SDK.h"
#include "sim/camera.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kor910::ipconfig;
using Refusal = Request::Refusal;

// Registering Refusal as a metatype lets it serve as a QTest data column in fields_data and be
// read back with QFETCH in fields.
Q_DECLARE_METATYPE(Refusal)

class IpConfigTest : public QObject {
    Q_OBJECT

private slots:
    void rememberedFile() {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("work");
        // The trailing "/." must be resolved away: the expected path is the canonical path of
        // "work" followed by "/ipConfig/ipConfig.ini".
        const QString path = configPath(dir.filePath("work/."));
        QCOMPARE(path, QFileInfo(dir.filePath("work")).canonicalFilePath() + "/ipConfig/ipConfig.ini");
        // Before any write the file does not exist, so the read must report found as false rather
        // than fail.
        QVERIFY(!readRemembered(path).found);
        QVERIFY(writeRemembered(path, "192.168.5.7", 4000));
        const Remembered r = readRemembered(path);
        QVERIFY(r.found);
        QCOMPARE(r.ip, QString("192.168.5.7"));
        // The port is written as the number 4000 but read back as the string "4000".
        QCOMPARE(r.port, QString("4000"));
        QSettings ini(path, QSettings::IniFormat);
        // The stored file holds exactly one group, IP_CONFIG, and nothing else.
        QCOMPARE(ini.childGroups(), QStringList{"IP_CONFIG"});
    }

    void fields_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("sound") << "192.168.30.202" << "12345" << Refusal::None;
        QTest::newRow("empty port") << "192.168.30.202" << "" << Refusal::EmptyField;
        QTest::newRow("three parts") << "192.168.1" << "12345" << Refusal::BadAddress;
        QTest::newRow("empty fourth") << "192.168.1." << "12345" << Refusal::BadAddress;
        QTest::newRow("octet 256") << "192.168.1.256" << "12345" << Refusal::BadAddress;
        // 70000 is above 65535, so it cannot fit the 16-bit port.
        QTest::newRow("port beyond 16 bits") << "192.168.30.202" << "70000" << Refusal::BadPort;
    }

    void fields() {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(Refusal, refusal);
        const Request r = parseRequest(address, "255.255.255.0", port);
        QCOMPARE(r.refusal, refusal);
        // Only BadAddress rows check the user-facing text, and only in ZH.
        if (refusal == Refusal::BadAddress) QCOMPARE(refusalText(r.refusal, "ZH"), QString("请输入正确的ip格式!"));
        if (r.ok()) {
            QCOMPARE(r.gateway, (std::array<uint8_t, 4>{192, 168, 30, 1}));
            QCOMPARE(r.mask, (std::array<uint8_t, 4>{255, 255, 255, 0}));
            QCOMPARE(int(r.port), 12345);
        }
    }

    // A write to a simulated camera: the camera gets the configuration; the device is dropped
    // before the file is stored, and the user is told only after the wait, with the event loop
    // running meanwhile.
    void sequenceOrderAgainstSimulatedCamera() {
        kor3d::sim::Options options;
        // With port 0 the simulator's listening port is not fixed here, so the connect call reads
        // it back through camera.port().
        options.port = 0;
        options.announce = false;
        kor3d::sim::Camera camera(options);
        std::string error;
        QVERIFY2(camera.start(&error), error.c_str());
        uint8_t id = 0x63;
        // The test goes on only when the connect call returns 1, with id as its out-parameter.
        QCOMPARE(int(KOR3D_ConnectByEthernet("127.0.0.1", camera.port(), &id)), 1);

        QTemporaryDir dir;
        const QString path = configPath(dir.path());
        ChangeSequence sequence(path, sdkSender(id));
        // A 300 ms wait is long enough to measure but keeps the test short; the check further down
        // allows 10 ms of timer slack.
        sequence.setWaitMs(300);
        QStringList events;
        QElapsedTimer clock;
        qint64 storedAt = 0, toldAt = 0;
        connect(&sequence, &ChangeSequence::dropDevice, [&] {
            events << "drop";
            // The file must not exist yet when drop fires, which proves the device is dropped
            // before the store.
            QVERIFY(!QFile::exists(path));
            KOR3D_DisConnect(id);
        });
        connect(&sequence, &ChangeSequence::stored, [&](bool ok) {
            events << (ok ? "stored" : "not stored");
            storedAt = clock.elapsed();
        });
        connect(&sequence, &ChangeSequence::tellUser, [&] {
            events << "tell";
            toldAt = clock.elapsed();
        });
        connect(&sequence, &ChangeSequence::failed, [&] { events << "failed"; });
        QSignalSpy told(&sequence, &ChangeSequence::tellUser);

        clock.start();
        sequence.start(parseRequest("10.9.8.7", "255.255.255.0", "4000"));
        // start returns after drop and store but before the wait ends, so tell is still pending at
        // this point.
        QCOMPARE(events, (QStringList{"drop", "stored"}));  // start returned before the wait
        QVERIFY(sequence.isRunning());
        // wait spins the event loop for up to 3000 ms, which lets the sequence's wait finish and
        // emit tellUser.
        QVERIFY(told.wait(3000));
        QCOMPARE(events, (QStringList{"drop", "stored", "tell"}));
        QVERIFY(toldAt - storedAt >= 290);
        QCOMPARE(readRemembered(path).ip, QString("10.9.8.7"));
        QCOMPARE(readRemembered(path).port, QString("4000"));

        const auto eth = camera.state().ethernet;
        QCOMPARE(eth.address, (std::array<uint8_t, 4>{10, 9, 8, 7}));
        QCOMPARE(eth.gateway, (std::array<uint8_t, 4>{10, 9, 8, 1}));
        QCOMPARE(int(eth.port), 4000);
        camera.stop();
    }

    void refusedWriteStoresNothing() {
        QTemporaryDir dir;
        const QString path = configPath(dir.path());
        // A sender returning 7 makes the write fail, which is what this case tests.
        ChangeSequence sequence(path, [](const Request&) { return uint8_t{7}; });
        QSignalSpy failed(&sequence, &ChangeSequence::failed);
        QSignalSpy dropped(&sequence, &ChangeSequence::dropDevice);
        sequence.start(parseRequest("10.9.8.7", "255.255.255.0", "4000"));
        // The failure is reported synchronously and only once; after it nothing is dropped,
        // nothing is stored and the sequence is not running.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(dropped.count(), 0);
        QVERIFY(!sequence.isRunning());
        QVERIFY(!QFile::exists(path));
    }
};

// GUILESS main runs the tests under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(IpConfigTest)
#include "tst_ipconfig.moc"
