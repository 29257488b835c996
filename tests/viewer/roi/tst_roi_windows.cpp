// The ROI windows end to end, under Xvfb: the real main window against a simulated camera on
// 127.0.0.1. The connection start reads both ROI groups; a ROI drawn with the mouse on the drawing
// window and double-clicked goes to the camera and is outlined on the live image; the
// configuration table sends a reference and an alarm threshold, refuses a range maximum below
// its minimum, and turns the "显示区域" cell red when the simulated ball enters the ROI.
//
// With KOR910_SCREENSHOT_DIR set, the test also writes the windows' pictures there.

#include "About.h"
#include "MyLabel.h"
#include "RoiConfig.h"
#include "RoiSeting.h"

#include "core/AppStyle.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "core/MainWindow.h"
#include "core/Platform.h"
#include "core/Resources.h"
#include "views/LiveView.h"
#include "views/MyView.h"
#include "viewer_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using namespace kor910;

namespace {

void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The ROI the simulated ball crosses at the top of its hop, in image pixels.
constexpr int kLeft = 260, kTop = 200, kRight = 380, kBottom = 300;

}  // namespace

class RoiWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void connectionStartReadsBothGroups();
    void drawnRoiIsSentByDoubleClickAndOutlined();
    void tableRefusesARangeMaximumBelowItsMinimum();
    void alarmTurnsTheDisplayCellRed();
    void helpAndLanguage();
    void redrawPixelSelectionKeysAndClear();

private:
    void settle();
    void shoot(QWidget* w, const QString& name);

    std::unique_ptr<GlobalParams> params_;
    RecordingNotifier* notices_ = nullptr;
    kor910::LinuxPlatform platform_;
    MainWindow* window_ = nullptr;
    std::unique_ptr<kor3d::sim::Camera> camera_;
    QPointer<RoiSeting> roi_;
    QPointer<RoiConfig> config_;
    QString shotDir_;
};

void RoiWindowsTest::initTestCase() {
    initKor910Resources();
    applyKor910Style(*qApp);
    shotDir_ = qEnvironmentVariable("KOR910_SCREENSHOT_DIR");
    params_ = std::make_unique<GlobalParams>();
    notices_ = new RecordingNotifier;
    params_->setNotifier(std::unique_ptr<kor910::Notifier>(notices_));
    camera_ = startCamera("KOR-ROI-0001");
    QVERIFY(camera_);
    // A ROI in group 1 that the connection start must find.
    camera_->updateState([](kor3d::sim::CameraState& s) {
        s.roiGroups[1].solid[5].enabled = true;
        s.roiGroups[1].solid[5].rect = {10, 20, 30, 40};
        s.roiGroups[1].rois[5].rect = {10, 20, 30, 40};
    });
    window_ = new MainWindow(params_.get(), &platform_);
    window_->move(20, 20);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QSignalSpy started(window_, &MainWindow::deviceStarted);
    window_->connectTo(QStringLiteral("127.0.0.1"), QString::number(camera_->port()));
    QTRY_VERIFY_WITH_TIMEOUT(started.count() == 1, 20000);
    settle();
}

void RoiWindowsTest::cleanupTestCase() {
    delete window_;
    params_.reset();
    camera_.reset();
}

void RoiWindowsTest::settle() {
    const auto idle = [this] {
        for (int i = 0; i < params_->deviceCount(); ++i) {
            const KOR910Device* device = params_->deviceAt(i);
            if (device->commands() != nullptr && device->commands()->busy()) return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
}

void RoiWindowsTest::shoot(QWidget* w, const QString& name) {
    if (shotDir_.isEmpty()) return;
    QTest::qWait(300);
    QVERIFY(w->grab().save(shotDir_ + QLatin1Char('/') + name));
}

void RoiWindowsTest::connectionStartReadsBothGroups() {
    const roi::RoiTables& t = params_->roiTables();
    QCOMPARE(int(t.solidConf[1][5].enabled), 1);
    QCOMPARE(t.solidConf[1][5].right, uint16_t(30));
    QVERIFY(t.drawing[1][5].drawn);
    QVERIFY(params_->roiState());
    QCOMPARE(window_->findChild<QLabel*>("lableROI")->text(), QStringLiteral("ROI状态：开启"));
    // Group 0 is selected again at the end.
    QCOMPARE(int(camera_->state().roiGroup), 0);
    // The ROI of group 1 leaves for the rest of the test.
    camera_->updateState([](kor3d::sim::CameraState& s) {
        s.roiGroups[1].solid[5] = {};
        s.roiGroups[1].rois[5] = {};
    });
}

void RoiWindowsTest::drawnRoiIsSentByDoubleClickAndOutlined() {
    QVERIFY(window_->startMeasure(KOR3D_OUTPUT_FULL_DEPTH));
    settle();
    QTRY_VERIFY_WITH_TIMEOUT(params_->continuousRunning(), 5000);
    roi_ = qobject_cast<RoiSeting*>(window_->openToolWindow(QStringLiteral("roi")));
    QVERIFY(roi_ != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(roi_));
    settle();

    notices_->notices.clear();
    QTest::mouseClick(roi_->findChild<QPushButton*>("pushButton_3"), Qt::LeftButton);
    QVERIFY(notices_->sawBody(QStringLiteral("请开始绘制!")));

    MyLabel* label = roi_->imageLabel();
    const roi::Size s = label->labelSize();
    const QPoint from(roi::toWidgetX(kLeft, s) + 1, roi::toWidgetY(kTop, s) + 1);
    const QPoint to(roi::toWidgetX(kRight, s) + 1, roi::toWidgetY(kBottom, s) + 1);
    sendMouse(label, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(label, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    sendMouse(label, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(label, QEvent::MouseButtonRelease, to, Qt::NoButton);
    const roi::DrawEntry& drawn = params_->roiTables().drawing[0][0];
    QVERIFY(drawn.drawn);
    QCOMPARE(drawn.rect, (roi::Rect{kLeft, kTop, kRight, kBottom}));
    QVERIFY(!params_->roiTables().drawingInProgress());

    sendMouse(label, QEvent::MouseButtonDblClick, (from + to) / 2, Qt::LeftButton);
    settle();
    const auto solid = camera_->state().roiGroups[0].solid[0];
    QVERIFY(solid.enabled);
    QCOMPARE(int(solid.rect.left), kLeft);
    QCOMPARE(int(solid.rect.bottom), kBottom);
    QVERIFY2(solid.referenceMm > 1000, "the measured average became the reference");
    QCOMPARE(params_->roiTables().solidConf[0][0].referenceDistance, solid.referenceMm);
    for (const Notice& n : notices_->notices) QVERIFY2(n.body != params_->message(MessageId::WriteFailed), "send failed");

    // The live image outlines it.
    auto* view = window_->findChild<MyView*>("imgView");
    QVERIFY(view != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(view->roiOutlines()[0].drawn, 5000);
    QCOMPARE(int(view->roiOutlines()[0].left), kLeft);
    QCOMPARE(int(view->roiOutlines()[0].bottom), kBottom);
    QTest::qWait(500);
    roi_->UpDataRoiMessage(0);
    QCOMPARE(roi_->findChild<QLabel*>("LabelLT")->text(), QStringLiteral("(260,200)"));
    shoot(roi_, QStringLiteral("roi-drawing-zh.png"));
}

void RoiWindowsTest::tableRefusesARangeMaximumBelowItsMinimum() {
    QVERIFY(roi_ != nullptr);
    roi_->action_roi_triggered();
    config_ = roi_->roiConfig();
    QVERIFY(config_ != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(config_));
    settle();
    auto* table = config_->findChild<QTableView*>("tableView");
    QStandardItemModel* model = config_->model();
    // Row 0 is enabled and editable; a disabled row is grey and has no spin boxes.
    QVERIFY(qobject_cast<QDoubleSpinBox*>(table->indexWidget(model->index(0, 1))) != nullptr);
    QCOMPARE(table->indexWidget(model->index(3, 1)), nullptr);
    QCOMPARE(model->item(3, 0)->background().color(), QColor(80, 80, 80));

    auto* maxBox = qobject_cast<QDoubleSpinBox*>(table->indexWidget(model->index(0, 2)));
    auto* minBox = qobject_cast<QDoubleSpinBox*>(table->indexWidget(model->index(0, 3)));
    maxBox->setValue(1.5);
    emit maxBox->editingFinished();
    minBox->setValue(2.0);
    emit minBox->editingFinished();
    notices_->notices.clear();
    QTest::mouseClick(config_->findChild<QPushButton*>("pushButton_sendSolidRoiConfig"), Qt::LeftButton);
    settle();
    QVERIFY(notices_->sawBody(QStringLiteral("请检查限制范围")));
    QCOMPARE(camera_->state().roiGroups[0].solid[0].rangeMaxMm, uint16_t(0));
    minBox->setValue(0.0);
    emit minBox->editingFinished();
    maxBox->setValue(0.0);
    emit maxBox->editingFinished();
}

void RoiWindowsTest::alarmTurnsTheDisplayCellRed() {
    QVERIFY(config_ != nullptr);
    auto* table = config_->findChild<QTableView*>("tableView");
    QStandardItemModel* model = config_->model();
    auto* reference = qobject_cast<QDoubleSpinBox*>(table->indexWidget(model->index(0, 1)));
    auto* threshold = qobject_cast<QSpinBox*>(table->indexWidget(model->index(0, 4)));
    QVERIFY(reference != nullptr && threshold != nullptr);
    reference->setValue(3.6);
    emit reference->editingFinished();
    threshold->setValue(3400);
    emit threshold->editingFinished();

    // When each frame carrying the alarm arrived, and when the cell first showed red.
    QElapsedTimer clock;
    clock.start();
    qint64 firstAlarm = -1;
    connect(params_.get(), &GlobalParams::currentFrame, this, [&](const FramePtr& frame) {
        if (firstAlarm < 0 && frame->solidRoi[0].values[roi::solid_value::AlarmState] == 1) firstAlarm = clock.elapsed();
    });
    QTest::mouseClick(config_->findChild<QPushButton*>("pushButton_sendSolidRoiConfig"), Qt::LeftButton);
    settle();
    const auto solid = camera_->state().roiGroups[0].solid[0];
    QCOMPARE(solid.referenceMm, uint16_t(3600));
    QCOMPARE(solid.alarmThresholdMm, uint16_t(3400));

    qint64 red = -1;
    while (clock.elapsed() < 20000 && red < 0) {
        QTest::qWait(2);
        if (firstAlarm >= 0 && model->item(0, 5)->background().color() == QColor(255, 0, 0)) red = clock.elapsed();
    }
    QVERIFY2(firstAlarm >= 0, "the ball never alarmed the ROI");
    QVERIFY2(red >= 0, "the cell never turned red");
    qInfo("display cell red %lld ms after the first alarm frame", red - firstAlarm);
    QVERIFY2(red - firstAlarm <= 100, qPrintable(QStringLiteral("red %1 ms after the alarm frame").arg(red - firstAlarm)));
    // The picture while the cell is red (the ball stays in the ROI for a few frames only).
    if (!shotDir_.isEmpty()) QVERIFY(config_->grab().save(shotDir_ + QStringLiteral("/roi-config-zh.png")));
    // And black again once the ball has gone.
    QTRY_COMPARE_WITH_TIMEOUT(model->item(0, 5)->background().color(), QColor(0, 0, 0), 20000);
}

void RoiWindowsTest::helpAndLanguage() {
    QVERIFY(roi_ != nullptr);
    roi_->action_triggered();
    QVERIFY(roi_->helpDialog() != nullptr);
    QVERIFY(roi_->helpDialog()->text().contains(QStringLiteral("\t1、选择当前敏感区域组ID;")));
    roi_->closeAbout();
    // English: the window titles and the help follow.
    QMetaObject::invokeMethod(window_, "onTranslationEnglish");
    QTest::qWait(200);
    QCOMPARE(roi_->findChild<QPushButton*>("pushButton_3")->text(), QStringLiteral("Draw ROI"));
    QCOMPARE(config_->findChild<QPushButton*>("pushButton_sendSolidRoiConfig")->text(), QStringLiteral("Send"));
    roi_->UpDataRoiMessage(0);
    shoot(roi_, QStringLiteral("roi-drawing-en.png"));
    shoot(config_, QStringLiteral("roi-config-en.png"));
    QMetaObject::invokeMethod(window_, "onTranslationChinese");
    QTest::qWait(200);
    QCOMPARE(roi_->findChild<QPushButton*>("pushButton_3")->text(), QStringLiteral("绘制ROI"));
}

void RoiWindowsTest::redrawPixelSelectionKeysAndClear() {
    QVERIFY(roi_ != nullptr);
    auto* draw = roi_->findChild<QPushButton*>("pushButton_3");
    auto* pixel = roi_->findChild<QComboBox*>("comboBox");
    roi_->findChild<QComboBox*>("RoiCBX")->setCurrentIndex(0);

    // Pixel selection on: drawing is refused; a click reads the pixel out.
    notices_->notices.clear();
    pixel->setCurrentIndex(1);
    QTest::mouseClick(draw, Qt::LeftButton);
    QVERIFY(notices_->sawBody(QStringLiteral("请先关闭像素数据获取!")));
    pixel->setCurrentIndex(0);

    // A drawn ROI needs three clicks to be redrawn.
    notices_->notices.clear();
    QTest::mouseClick(draw, Qt::LeftButton);
    QTest::mouseClick(draw, Qt::LeftButton);
    QVERIFY(notices_->sawBody(QStringLiteral("继续点击2重绘")));
    QVERIFY(notices_->sawBody(QStringLiteral("继续点击1重绘")));
    QVERIFY(params_->roiTables().drawing[0][0].drawn);
    QTest::mouseClick(draw, Qt::LeftButton);
    QVERIFY(notices_->sawBody(QStringLiteral("请开始重新绘制!")));
    QVERIFY(!params_->roiTables().drawing[0][0].drawn);
    // While drawing, pixel selection is refused and returns to "关闭".
    pixel->setCurrentIndex(1);
    QCOMPARE(pixel->currentIndex(), 0);
    QVERIFY(notices_->sawBody(QStringLiteral("请先完成ROI区域绘制!")));

    MyLabel* label = roi_->imageLabel();
    const roi::Size s = label->labelSize();
    const QPoint from(roi::toWidgetX(100, s) + 1, roi::toWidgetY(100, s) + 1);
    const QPoint to(roi::toWidgetX(150, s) + 1, roi::toWidgetY(140, s) + 1);
    sendMouse(label, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(label, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(label, QEvent::MouseButtonRelease, to, Qt::NoButton);
    QCOMPARE(params_->roiTables().drawing[0][0].rect, (roi::Rect{100, 100, 150, 140}));

    // Keys: right moves, Shift + up grows, by the step of "调整像素".
    roi_->findChild<QSpinBox*>("spinBox")->setValue(4);
    QTest::keyClick(roi_, Qt::Key_Right);
    QCOMPARE(params_->roiTables().drawing[0][0].rect, (roi::Rect{104, 100, 154, 140}));
    QTest::keyClick(roi_, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(params_->roiTables().drawing[0][0].rect, (roi::Rect{104, 96, 154, 140}));
    // Values above 10 become 10.
    roi_->findChild<QSpinBox*>("spinBox")->setValue(100);
    QCOMPARE(roi_->findChild<QSpinBox*>("spinBox")->value(), 10);

    // The amplitude mode waits until the drawing window is closed.
    notices_->notices.clear();
    QTest::mouseClick(window_->findChild<QRadioButton*>("RBtnGrayscale"), Qt::LeftButton);
    settle();
    QVERIFY(notices_->sawBody(QStringLiteral("请先关闭敏感区域配置!")));
    QVERIFY(window_->findChild<QRadioButton*>("RBtnDistanceFull")->isChecked());
    QCOMPARE(params_->currentDevice()->outputDataType(), uint32_t(KOR3D_OUTPUT_FULL_DEPTH));

    // "清除ROI": disabled and zeroed on the camera, gone from both tables.
    QTest::mouseClick(roi_->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    settle();
    const auto solid = camera_->state().roiGroups[0].solid[0];
    QVERIFY(!solid.enabled);
    QCOMPARE(int(solid.rect.right), 0);
    QVERIFY(!params_->roiTables().drawing[0][0].drawn);
    QCOMPARE(int(params_->roiTables().solidConf[0][0].enabled), 0);
}

QTEST_MAIN(RoiWindowsTest)
#include "tst_roi_windows.moc"
