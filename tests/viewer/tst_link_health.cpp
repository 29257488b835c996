// Link health in the status bar, and a lost camera among two: only it goes, the current one keeps
// streaming and its figures keep counting. Under Xvfb against simulated cameras on 127.0.0.1.
#include "chrome/NotifyManager.h"
#include "core/AppStyle.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "core/LinkHealth.h"
#include "core/MainWindow.h"
#include "core/Platform.h"
#include "core/Resources.h"
#include "viewer_support.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

using kor910::LinkHealth;
using kor910::LinkHealthFigures;

namespace {

// Every counter starts at zero, and only three are filled: full-depth announced, full-depth
// decoded (both set to fullDepth) and amplitude announced. Amplitude decoded stays 0, and
// summaryAndDetails relies on that for "解码 0，通知 2".
KOR3D_LinkStats statsWith(uint64_t fullDepth, uint64_t amplitude = 0) {
    KOR3D_LinkStats s{};
    s.framesAnnounced[KOR3D_KIND_FULL_DEPTH] = fullDepth;
    s.framesDecoded[KOR3D_KIND_FULL_DEPTH] = fullDepth;
    s.framesAnnounced[KOR3D_KIND_AMPLITUDE] = amplitude;
    return s;
}

// The frame rate the status bar shows, read back from its text.
double shownRate(const QLabel* label) {
    // The pattern takes the first run of digits and dots that a space follows; in a summary like
    // "链路：30.0 帧/秒 …" that is the rate. When nothing matches it returns -1, so a "> 20" check
    // keeps failing until figures appear.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("([0-9.]+) ")).match(label->text());
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

}  // namespace

// The first three slots test LinkHealth on its own. The last two share the window and the two
// cameras set up in initTestCase and run in declaration order. The second needs both cameras
// already connected by the first, with B current.
class LinkHealthTest : public QObject {
    Q_OBJECT

private slots:
    void figuresFromSnapshots_data();
    void figuresFromSnapshots();
    void summaryAndDetails();

    void initTestCase();
    void cleanupTestCase();
    void statusBarShowsTheCurrentCamerasLink();
    void lostCameraGoesWhileTheCurrentOneStreamsOn();

private:
    bool connectCamera(const kor3d::sim::Camera& camera);
    QLabel* health() const { return window_->findChild<QLabel*>(QStringLiteral("LabLinkHealth")); }

    std::unique_ptr<NotifyManager> toasts_;
    // The notifier passes to params_ through setNotifier, so this raw pointer only reads the
    // notices it recorded and is never deleted here.
    RecordingNotifier* notices_ = nullptr;
    std::unique_ptr<GlobalParams> params_;
    kor910::LinuxPlatform platform_;
    // window_ is deleted first in cleanupTestCase, before params_ is reset, because the window was
    // built with pointers to params_ and platform_.
    MainWindow* window_ = nullptr;
    std::unique_ptr<kor3d::sim::Camera> cameraA_;
    std::unique_ptr<kor3d::sim::Camera> cameraB_;
};

// Two snapshots: the rate between them, and the counts of the second.
void LinkHealthTest::figuresFromSnapshots_data() {
    QTest::addColumn<quint64>("before");
    QTest::addColumn<quint64>("after");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<double>("rate");
    QTest::newRow("30 frames in a second") << quint64(100) << quint64(130) << qint64(1000) << 30.0;
    // The elapsed time scales the count to a per-second rate: 15 frames * 1000 / 500 ms = 30.
    QTest::newRow("15 frames in half a second") << quint64(0) << quint64(15) << qint64(500) << 30.0;
    QTest::newRow("nothing arrived") << quint64(50) << quint64(50) << qint64(1000) << 0.0;
    // The second count is below the first, as after a counter reset, and the expected rate is 0.
    QTest::newRow("counts reset in between") << quint64(500) << quint64(20) << qint64(1000) << 0.0;
    // With zero elapsed time the expected rate is 0.
    QTest::newRow("no time passed") << quint64(10) << quint64(40) << qint64(0) << 0.0;
}

void LinkHealthTest::figuresFromSnapshots() {
    QFETCH(quint64, before);
    QFETCH(quint64, after);
    QFETCH(qint64, elapsedMs);
    QFETCH(double, rate);
    LinkHealth health;
    // The first update at 5000 ms has nothing to compare with and only primes the rate; the second
    // comes at 5000 + elapsedMs.
    QCOMPARE(health.update(statsWith(before), 5000).framesPerSecond, 0.0);  // no rate from one snapshot
    KOR3D_LinkStats later = statsWith(after);
    later.framesLost = 3;
    later.droppedBadChecksum = 1;
    later.droppedBadHead = 2;
    later.droppedBadTail = 4;
    later.droppedMalformed = 8;
    const LinkHealthFigures figures = health.update(later, 5000 + elapsedMs);
    QCOMPARE(figures.framesPerSecond, rate);
    QCOMPARE(figures.lost, uint64_t(3));
    // dropped is the sum of the four drop counters, 1 + 2 + 4 + 8 = 15. They are distinct powers
    // of two, so any term left out or counted twice changes the total.
    QCOMPARE(figures.dropped, uint64_t(15));
    // Another device: the rate starts again.
    health.reset();
    // After reset a larger count at a later time still gives 0, because the earlier snapshot is
    // forgotten.
    QCOMPARE(health.update(statsWith(after + 90), 9000).framesPerSecond, 0.0);
}

void LinkHealthTest::summaryAndDetails() {
    // A rate of 29.96 is shown with one decimal, as 30.0.
    QCOMPARE(LinkHealth::summary(LinkHealthFigures{29.96, 2, 1}), QStringLiteral("链路：30.0 帧/秒  丢失 2  丢弃 1"));
    KOR3D_LinkStats s = statsWith(7, 2);
    s.heartbeatsSent = 4;
    // A latency of 2500 µs appears as "2.50", in milliseconds with two decimals.
    s.latencyMaxUs = 2500;
    const QString text = LinkHealth::details(s);
    QVERIFY(text.contains(QStringLiteral("全深度帧：解码 7，通知 7")));
    QVERIFY(text.contains(QStringLiteral("幅值帧：解码 0，通知 2")));
    QVERIFY(!text.contains(QStringLiteral("简单深度")));  // kinds never seen stay out
    // Unanswered heartbeats read 0, taken from the zeroed struct.
    QVERIFY(text.contains(QStringLiteral("心跳：发送 4，未应答 0")));
    QVERIFY(text.contains(QStringLiteral("最大 2.50")));
}

void LinkHealthTest::initTestCase() {
    initKor910Resources();
    applyKor910Style(*qApp);
    toasts_ = std::make_unique<NotifyManager>();
    params_ = std::make_unique<GlobalParams>();
    notices_ = new RecordingNotifier(toasts_.get());
    params_->setNotifier(std::unique_ptr<kor910::Notifier>(notices_));
    cameraA_ = startCamera("KOR-A-0001");
    cameraB_ = startCamera("KOR-B-0002");
    QVERIFY(cameraA_ && cameraB_);
    window_ = new MainWindow(params_.get(), &platform_);
    window_->move(40, 40);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QVERIFY(health() != nullptr);
}

void LinkHealthTest::cleanupTestCase() {
    delete window_;
    params_.reset();
    toasts_.reset();
}

bool LinkHealthTest::connectCamera(const kor3d::sim::Camera& camera) {
    // The spy is made before connectTo so that a signal emitted during the call is still caught.
    // The first argument of the first emission is the success flag.
    QSignalSpy finished(window_, &MainWindow::connectionFinished);
    window_->connectTo(QStringLiteral("127.0.0.1"), QString::number(camera.port()));
    if (!finished.wait(20000)) return false;
    return finished.at(0).at(0).toBool();
}

void LinkHealthTest::statusBarShowsTheCurrentCamerasLink() {
    // The test waits until the communication settings are gone or the library is idle before it
    // connects.
    QTRY_VERIFY_WITH_TIMEOUT(window_->communicationSettings() == nullptr || !params_->library()->busy(), 10000);
    QVERIFY(connectCamera(*cameraA_));
    QVERIFY(connectCamera(*cameraB_));
    QCOMPARE(params_->deviceCount(), 2);
    // Ids start at 0: camera A gets 0 (see the notice "ID: 0" later) and camera B gets 1, so the
    // last connected camera is current.
    QCOMPARE(int(params_->currentDeviceId()), 1);
    // Continuous full depth from camera B (30 frames/s).
    QVERIFY(window_->startMeasure(KOR3D_OUTPUT_FULL_DEPTH));
    // The check asks for a rate above 20 rather than exactly 30, which allows for timing jitter
    // under Xvfb.
    QTRY_VERIFY_WITH_TIMEOUT(shownRate(health()) > 20, 10000);
    QVERIFY2(health()->text().contains(QStringLiteral("丢失 0  丢弃 0")), qPrintable(health()->text()));
    QVERIFY(health()->toolTip().contains(QStringLiteral("全深度帧")));

    // The screenshot is taken only when the variable is set, and the test waits 1.2 s before
    // grabbing the window.
    const QString dir = qEnvironmentVariable("KOR910_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QTest::qWait(1200);
        // The bottom of the main window: the status bar with the link figures.
        const QPixmap shot = window_->grab();
        // The crop keeps the bottom 80 pixels across the full window width.
        const int height = 80;
        QVERIFY(shot.copy(0, shot.height() - height, shot.width(), height).save(dir + QStringLiteral("/status-bar-link-health.png")));
    }
}

void LinkHealthTest::lostCameraGoesWhileTheCurrentOneStreamsOn() {
    notices_->notices.clear();
    auto* current = params_->currentDevice();
    QVERIFY(current != nullptr);
    // At five missed heartbeats 2 s apart, the loss is noticed after about 10 s, so the 25 s
    // timeout leaves room.
    cameraA_->faults().ignoreHeartbeats = true;
    // Five missed heartbeats, 2 s apart.
    QTRY_VERIFY_WITH_TIMEOUT(notices_->sawBody(QStringLiteral("设备连接已断开!ID: 0")), 25000);
    QCOMPARE(params_->deviceCount(), 1);
    // The current device is the same object as before, not merely the same id.
    QCOMPARE(params_->currentDevice(), current);
    QCOMPARE(int(params_->currentDeviceId()), 1);
    // Camera B streamed through it all and still does: its frames keep coming and none was lost.
    KOR3D_LinkStats before{};
    QCOMPARE(int(KOR3D_GetLinkStats(1, &before)), int(KOR3D_OK));
    QTRY_VERIFY_WITH_TIMEOUT(shownRate(health()) > 20, 5000);
    KOR3D_LinkStats after{};
    // The comma operator refreshes "after" on every retry before comparing. Thirty more announced
    // frames means about one more second at 30 frames/s.
    QTRY_VERIFY_WITH_TIMEOUT((KOR3D_GetLinkStats(1, &after), kor910::announcedFrames(after) >= kor910::announcedFrames(before) + 30), 5000);
    QCOMPARE(after.framesLost, uint64_t(0));
    QCOMPARE(kor910::droppedPackets(after), uint64_t(0));
    QVERIFY2(health()->text().contains(QStringLiteral("丢失 0  丢弃 0")), qPrintable(health()->text()));
    // Camera A answers heartbeats again from here on.
    cameraA_->faults().ignoreHeartbeats = false;
}

QTEST_MAIN(LinkHealthTest)
#include "tst_link_health.moc"
