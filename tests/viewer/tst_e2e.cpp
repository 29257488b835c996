// End to end, under Xvfb: the real main window and connection window against simulated cameras on
// 127.0.0.1. Connect, add a second camera, switch, lose a camera's heartbeat, reconnect, switch
// the language, disconnect from the tree's menu.
//
// With KOR910_SCREENSHOT_DIR set, the test also writes the pictures of the documentation there.

#include "core/AppStyle.h"
#include "settings/CommunicationSettings.h"
#include "core/ConnectionLog.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "core/MainWindow.h"
#include "chrome/MyMessageBox.h"
#include "chrome/MyTitleBar.h"
#include "chrome/Notify.h"
#include "chrome/NotifyManager.h"
#include "core/Platform.h"
#include "core/Resources.h"
#include "core/VersionText.h"
#include "viewer_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {

// Texts of the device list's children, top to bottom.
QStringList deviceListTexts(QTreeWidget* tree) {
    // Row 0 of the tree is the device list, and its children are the device entries followed by
    // the add entry.
    QStringList texts;
    QTreeWidgetItem* list = tree->topLevelItem(0);
    // An empty tree returns an empty list instead of reading through a null item.
    for (int i = 0; list != nullptr && i < list->childCount(); ++i) {
        texts << list->child(i)->text(0);
    }
    return texts;
}

QTreeWidgetItem* findEntry(QTreeWidget* tree, const QString& text) {
    // The search matches the exact text at any depth and takes the first hit, which is enough
    // while entry texts are unique.
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QString expectedVersion(const kor3d::sim::Camera& camera) {
    // The expected text goes through the same versionText as the window, fed from the simulator's
    // own version record.
    const auto record = camera.state().version;
    uint8_t version[6];
    std::copy(record.begin(), record.end(), version);
    return kor910::versionText(version);
}

// Runs `action` on the first visible widget of type T once it shows (from a nested event loop).
template <typename T>
void whenShown(const std::function<void(T*)>& action) {
    // The timer has no parent, so it lives until the widget is found. It then removes itself with
    // deleteLater, and action runs only once.
    auto* timer = new QTimer;
    timer->setInterval(20);
    // The 20 ms polling is needed because the call that shows the widget (a modal dialog or menu)
    // blocks the test in its own event loop until action answers it.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<T*>(widget); found != nullptr && found->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(found);
                return;
            }
        }
    });
    timer->start();
}

}  // namespace

// QtTest runs the private slots in the order they are declared, and each test builds on the window
// and devices left by the one before. Device 0 exists only after connectThroughTheWindow, and so
// on, so the order must be kept.
class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startOffersTheConnectionWindow();
    void badInputIsRefused_data();
    void badInputIsRefused();
    void nothingListening();
    void connectThroughTheWindow();
    void secondCameraBecomesDevice1();
    void switchNeedsThreeClicks();
    void unreadableDeviceIsRemovedAgain();
    void lostHeartbeatRemovesTheDevice();
    void reconnectTakesTheFreeHandle();
    void englishRetitlesAndRebuildsTheTree();
    void settingsFilesAfterTwoLanguageSwitches();
    void disconnectFromTheTreeMenu();

private:
    CommunicationSettings* openConnectionWindow();
    void connectThroughWindow(const QString& ip, const QString& port);
    // Labels are found by object name under the main window, so a renamed widget shows up as a
    // null pointer here.
    QLabel* label(const char* name) const { return window_->findChild<QLabel*>(QLatin1String(name)); }
    QTreeWidget* tree() const { return window_->findChild<QTreeWidget*>("treeWidget"); }
    void clickEntry(const QString& text, Qt::MouseButton button = Qt::LeftButton);
    // Waits until every device's command worker has answered what the window handed it.
    void settle();
    void shoot(const QString& name, const QList<QWidget*>& extra = {}, QRect crop = {});

    // Owns the toast popups that visibleNotices lists. It is reset last in cleanupTestCase.
    std::unique_ptr<NotifyManager> toasts_;
    // Owned by params_, and kept only to read and clear the recorded notices.
    RecordingNotifier* notices_ = nullptr;
    std::unique_ptr<GlobalParams> params_;
    kor910::LinuxPlatform platform_;
    MainWindow* window_ = nullptr;
    // Simulated cameras with the serial numbers KOR-A-0001 and KOR-B-0002. They live for the whole
    // test case.
    std::unique_ptr<kor3d::sim::Camera> cameraA_;
    std::unique_ptr<kor3d::sim::Camera> cameraB_;
    QString shotDir_;
};

void EndToEndTest::initTestCase() {
    // File dialogs as Qt widgets, which the test can answer (not a desktop's own dialog).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    initKor910Resources();
    applyKor910Style(*qApp);
    shotDir_ = qEnvironmentVariable("KOR910_SCREENSHOT_DIR");

    toasts_ = std::make_unique<NotifyManager>();
    params_ = std::make_unique<GlobalParams>();
    // The recorder is handed the toast manager and then given to params_, which owns it from then
    // on.
    notices_ = new RecordingNotifier(toasts_.get());
    params_->setNotifier(std::unique_ptr<kor910::Notifier>(notices_));

    cameraA_ = startCamera("KOR-A-0001");
    cameraB_ = startCamera("KOR-B-0002");
    QVERIFY(cameraA_ && cameraB_);

    // The window gets the real platform, so the bandwidth check sees the loopback adapter.
    window_ = new MainWindow(params_.get(), &platform_);
    window_->move(40, 40);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void EndToEndTest::cleanupTestCase() {
    // The window is deleted before params_ and the toast manager, both of which it uses.
    delete window_;
    params_.reset();
    toasts_.reset();
}

CommunicationSettings* EndToEndTest::openConnectionWindow() {
    // The window keeps its connection window while it is open. The add entry is clicked only when
    // there is none, so an open window is reused.
    if (window_->communicationSettings() == nullptr) {
        clickEntry(QStringLiteral("添加设备"));
    }
    return window_->communicationSettings();
}

void EndToEndTest::connectThroughWindow(const QString& ip, const QString& port) {
    CommunicationSettings* settings = openConnectionWindow();
    QVERIFY(settings != nullptr);
    QVERIFY(settings->isVisible());
    // The IP is set as edit text, so addresses not in the offered list can be typed.
    settings->findChild<QComboBox*>("comboBoxIP")->setEditText(ip);
    auto* portField = settings->findChild<QLineEdit*>("lineEditPort");
    // The port field is cleared and then typed into key by key, so its input checks see what a
    // user would enter.
    portField->clear();
    QTest::keyClicks(portField, port);
    QTest::mouseClick(settings->findChild<QPushButton*>("connectBtn"), Qt::LeftButton);
    // Connecting hands work to the library's and the devices' workers, so the test waits for them
    // before looking at the result.
    settle();
}

void EndToEndTest::settle() {
    const auto idle = [this] {
        // Idle means the library and every device's command worker have nothing pending. A device
        // without a command worker does not block.
        if (params_->library()->busy()) return false;
        for (int i = 0; i < params_->deviceCount(); ++i) {
            const KOR910Device* device = params_->deviceAt(i);
            if (device->commands() != nullptr && device->commands()->busy()) return false;
        }
        return true;
    };
    // The 20 s limit covers replies that are dropped and then timed out, as in
    // unreadableDeviceIsRemovedAgain.
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
}

void EndToEndTest::clickEntry(const QString& text, Qt::MouseButton button) {
    QTreeWidgetItem* item = findEntry(tree(), text);
    QVERIFY2(item != nullptr, qPrintable(text));
    // The centre of the item's rectangle is in viewport coordinates, which is where the mouse
    // event is sent.
    const QPoint centre = tree()->visualItemRect(item).center();
    QTest::mouseClick(tree()->viewport(), button, Qt::NoModifier, centre);
    settle();
}

// A picture of what is on screen: the main window and the given top-level windows at their places.
void EndToEndTest::shoot(const QString& name, const QList<QWidget*>& extra, QRect crop) {
    // Pictures are made only when KOR910_SCREENSHOT_DIR is set, and a normal run returns at once.
    if (shotDir_.isEmpty()) {
        return;
    }
    QTest::qWait(400);  // fades and repaints settle
    // The grabs are painted onto a screen-sized dark canvas at each window's screen position, so
    // popups keep their place relative to the main window.
    const QRect screen = window_->screen()->geometry();
    QImage image(screen.size(), QImage::Format_ARGB32);
    image.fill(QColor(24, 24, 24));
    QPainter painter(&image);
    painter.drawPixmap(window_->geometry().topLeft(), window_->grab());
    for (QWidget* widget : extra) {
        painter.drawPixmap(widget->geometry().topLeft(), widget->grab());
    }
    painter.end();
    // With no crop given, the picture is the main window's own rectangle.
    if (crop.isNull()) {
        crop = window_->geometry();
    }
    QVERIFY(image.copy(crop).save(shotDir_ + QLatin1Char('/') + name));
}

void EndToEndTest::startOffersTheConnectionWindow() {
    settle();  // the window's device search
    CommunicationSettings* settings = window_->communicationSettings();
    QVERIFY(settings != nullptr);
    QVERIFY(settings->isVisible());
    QCOMPARE(settings->titleBar()->titleContent(), QString("通信设置"));
    QVERIFY(!settings->offeredAddresses().isEmpty());
    // The port field starts at 12345.
    QCOMPARE(settings->findChild<QLineEdit*>("lineEditPort")->text(), QString("12345"));
    QCOMPARE(window_->titleBar()->titleContent(), QString("KOR3D910 客户端 V1.1.2"));
    QCOMPARE(deviceListTexts(tree()), QStringList{"添加设备"});
    QCOMPARE(label("connectStatus")->text(), QString("未连接"));
    QCOMPARE(window_->size(), QSize(1100, 750));
    shoot(QStringLiteral("connection-window.png"), {settings});
}

void EndToEndTest::badInputIsRefused_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("warning");
    QTest::newRow("fourth part missing") << "192.168.30." << "12345" << "请输入正确的ip格式!";
    QTest::newRow("three parts") << "192.168.30" << "12345" << "请输入正确的ip格式!";
    // An empty address gets the parameter error, while a malformed one gets the IP format warning.
    QTest::newRow("no address") << "" << "12345" << "参数设置错误，请重试!";
    QTest::newRow("no port") << "127.0.0.1" << "" << "参数设置错误，请重试!";
    QTest::newRow("port past 65535") << "127.0.0.1" << "70000" << "参数设置错误，请重试!";
}

void EndToEndTest::badInputIsRefused() {
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(QString, warning);
    // Notices are cleared for each row, so that a warning from an earlier row cannot satisfy this
    // one.
    notices_->notices.clear();
    connectThroughWindow(ip, port);
    QVERIFY2(notices_->sawBody(warning), qPrintable(warning));
    QCOMPARE(params_->deviceCount(), 0);
    QVERIFY(window_->communicationSettings() != nullptr);  // stays open for another try
}

void EndToEndTest::nothingListening() {
    uint16_t closedPort = 0;
    {
        // The camera stops at the end of this block, which leaves a port where nothing listens.
        auto gone = startCamera();
        QVERIFY(gone);
        closedPort = gone->port();
    }
    notices_->notices.clear();
    connectThroughWindow(QStringLiteral("127.0.0.1"), QString::number(closedPort));
    QVERIFY(notices_->sawBody(QStringLiteral("设备连接失败，请重试!")));
    QCOMPARE(params_->deviceCount(), 0);
    QCOMPARE(deviceListTexts(tree()), QStringList{"添加设备"});
}

void EndToEndTest::connectThroughTheWindow() {
    notices_->notices.clear();
    connectThroughWindow(QStringLiteral("127.0.0.1"), QString::number(cameraA_->port()));
    QCOMPARE(params_->deviceCount(), 1);
    QCOMPARE(deviceListTexts(tree()), (QStringList{"设备0", "添加设备"}));
    // With one device connected, the labels show the current device.
    QCOMPARE(label("connectStatus")->text(), QString("已连接(Ethernet)"));
    QCOMPARE(label("softwareVersion")->text(), expectedVersion(*cameraA_));
    // The serial number is shown without its dashes: KOR-A-0001 becomes KORA0001.
    QCOMPARE(label("serialNumber")->text(), QString("KORA0001"));
    QCOMPARE(label("label_nowDevice")->text(), QString("设备0"));
    QCOMPARE(label("label_IP")->text(), QString("127.0.0.1"));
    QCOMPARE(label("label_Port")->text(), QString::number(cameraA_->port()));
    // The simulator is reached over loopback, not a gigabit adapter.
    QVERIFY(notices_->sawBody(QStringLiteral("当前网络带宽小于1Gbps!")));
    // The connection window closes by itself after a successful connect.
    QTRY_VERIFY_WITH_TIMEOUT(window_->communicationSettings() == nullptr, 2000);

    // A default ConnectionLog points at the log that the window writes, and the header shows that
    // it was created.
    QFile log(kor910::ConnectionLog().filePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("3D910 Log"));
}

void EndToEndTest::secondCameraBecomesDevice1() {
    // The connection window closed after the first connect, so the add entry opens it again here.
    clickEntry(QStringLiteral("添加设备"));
    QVERIFY(window_->communicationSettings() != nullptr);
    connectThroughWindow(QStringLiteral("127.0.0.1"), QString::number(cameraB_->port()));
    QCOMPARE(params_->deviceCount(), 2);
    QCOMPARE(deviceListTexts(tree()), (QStringList{"设备0", "设备1", "添加设备"}));
    // The new device takes handle 1 and becomes current.
    QCOMPARE(int(params_->currentDeviceId()), 1);
    QCOMPARE(label("label_nowDevice")->text(), QString("设备1"));
    QCOMPARE(label("serialNumber")->text(), QString("KORB0002"));
    shoot(QStringLiteral("main-zh.png"));
}

void EndToEndTest::switchNeedsThreeClicks() {
    notices_->notices.clear();
    clickEntry(QStringLiteral("设备0"));
    clickEntry(QStringLiteral("设备0"));
    // Two clicks on another device only count toward the three needed, and the current device
    // stays 1.
    QCOMPARE(window_->switchClickCount(), 2);
    QVERIFY(notices_->sawBody(QStringLiteral("请连击3次，当前点击: 1")));
    QVERIFY(notices_->sawBody(QStringLiteral("请连击3次，当前点击: 2")));
    QCOMPARE(int(params_->currentDeviceId()), 1);
    // The window of three clicks closes: counting starts again.
    QTRY_COMPARE_WITH_TIMEOUT(window_->switchClickCount(), 0, 5000);
    // This click starts a new series after the reset, so the device does not switch yet.
    clickEntry(QStringLiteral("设备0"));
    QCOMPARE(int(params_->currentDeviceId()), 1);
    clickEntry(QStringLiteral("设备0"));
    clickEntry(QStringLiteral("设备0"));
    // The third click of a series switches and resets the count.
    QCOMPARE(int(params_->currentDeviceId()), 0);
    QCOMPARE(window_->switchClickCount(), 0);
    QVERIFY(notices_->sawBody(QStringLiteral("设备切换成功!")));
    QCOMPARE(label("label_nowDevice")->text(), QString("设备0"));
    QCOMPARE(label("serialNumber")->text(), QString("KORA0001"));
    // Clicking the current device does nothing.
    notices_->notices.clear();
    // A click on the current device neither counts nor shows a notice.
    clickEntry(QStringLiteral("设备0"));
    QCOMPARE(window_->switchClickCount(), 0);
    QVERIFY(notices_->notices.isEmpty());
}

void EndToEndTest::unreadableDeviceIsRemovedAgain() {
    // Opened as the connection window opens it, but the camera stops answering commands.
    auto camera = startCamera();
    QVERIFY(camera);
    // The device is opened and registered directly, as the connection window would do, and then
    // every reply is dropped so that reading its details fails.
    auto* device = new KOR910Device;
    QCOMPARE(int(device->Connect(QStringLiteral("127.0.0.1"), camera->port())), int(KOR3D_OK));
    const uint8_t handle = device->handle();
    params_->addDevice(device);
    QCOMPARE(int(device->RegisterOutput()), int(KOR3D_OK));
    camera->faults().dropReplies = -1;
    notices_->notices.clear();
    // setConnectOK makes the window read the new device. When that fails, the device is removed,
    // so the count falls back to 2.
    emit params_->setConnectOK();
    QTRY_COMPARE_WITH_TIMEOUT(params_->deviceCount(), 2, 20000);

    // The removed device's handle is no longer held.
    QCOMPARE(params_->findDeviceIndex(handle), uint8_t(255));
    QCOMPARE(deviceListTexts(tree()), (QStringList{"设备0", "设备1", "添加设备"}));
    QVERIFY(notices_->sawBody(QStringLiteral("设备信息获取失败，请重试!")));
    QFile log(kor910::ConnectionLog().filePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("GetDeviceVersion: Error"));
    // The removal left the last remaining device current.
    QCOMPARE(int(params_->currentDeviceId()), 1);
}

void EndToEndTest::lostHeartbeatRemovesTheDevice() {
    notices_->notices.clear();
    cameraA_->faults().ignoreHeartbeats = true;
    // Five missed heartbeats, 2 s apart.
    QTRY_VERIFY_WITH_TIMEOUT(notices_->sawBody(QStringLiteral("设备连接已断开!ID: 0")), 25000);
    // Camera A's device (handle 0) is gone, and device 1 is current.
    QCOMPARE(params_->deviceCount(), 1);
    QCOMPARE(params_->findDeviceIndex(0), uint8_t(255));
    QCOMPARE(int(params_->currentDeviceId()), 1);
    QCOMPARE(deviceListTexts(tree()), (QStringList{"设备1", "添加设备"}));
    QCOMPARE(label("label_nowDevice")->text(), QString("设备1"));
    QCOMPARE(label("connectStatus")->text(), QString("已连接(Ethernet)"));
    // Only one report, however many reasons the library had.
    QTest::qWait(500);
    // Only notices whose body starts with the disconnect text are counted, so the bandwidth notice
    // and others are left out.
    int reports = 0;
    for (const Notice& notice : notices_->notices) {
        reports += notice.body.startsWith(QStringLiteral("设备连接已断开!")) ? 1 : 0;
    }
    QCOMPARE(reports, 1);
    // Heartbeats are answered again, so the next test can connect camera A once more.
    cameraA_->faults().ignoreHeartbeats = false;
    QList<QWidget*> shown;
    for (Notify* notice : toasts_->visibleNotices()) {
        shown << notice;
    }
    const QRect screen = window_->screen()->availableGeometry();
    // The crop is a 400x330 box at the bottom centre of the screen, where the toasts stack.
    shoot(QStringLiteral("toast.png"), shown, QRect(screen.width() / 2 - 200, screen.height() - 330, 400, 330));
}

void EndToEndTest::reconnectTakesTheFreeHandle() {
    // The simulator must first see the old client gone before a new connection is made to it.
    QTRY_VERIFY_WITH_TIMEOUT(!cameraA_->clientConnected(), 5000);
    connectThroughWindow(QStringLiteral("127.0.0.1"), QString::number(cameraA_->port()));
    QCOMPARE(params_->deviceCount(), 2);
    // The freed handle 0 is taken again, and the new device becomes current.
    QCOMPARE(int(params_->currentDeviceId()), 0);
    QCOMPARE(deviceListTexts(tree()), (QStringList{"设备0", "设备1", "添加设备"}));
}

void EndToEndTest::englishRetitlesAndRebuildsTheTree() {
    QMenuBar* bar = window_->menu();
    QAction* english = nullptr;
    // The English entry is looked for by its Chinese text in every menu of the bar.
    for (QAction* menu : bar->actions()) {
        for (QAction* action : menu->menu()->actions()) {
            if (action->text() == QStringLiteral("英文")) {
                english = action;
            }
        }
    }
    QVERIFY(english != nullptr);
    // Triggering the action switches the window, the shared parameters, the titles and the rebuilt
    // tree together.
    english->trigger();
    QCOMPARE(window_->language(), QString("EN"));
    QCOMPARE(params_->language(), QString("EN"));
    QCOMPARE(window_->titleBar()->titleContent(), QString("KOR3D910 Client V1.1.2"));
    QCOMPARE(window_->windowTitle(), QString("KOR3D910 Client"));
    QCOMPARE(deviceListTexts(tree()), (QStringList{"Device0", "Device1", "Add Device"}));
    QCOMPARE(tree()->topLevelItem(0)->text(0), QString("Equipment List"));
    QCOMPARE(label("connectStatus")->text(), QString("Connected(Ethernet)"));
    QCOMPARE(params_->message(kor910::MessageId::DeviceNotConnected), QString("Device not connected!"));
    QCOMPARE(window_->menu()->actions().first()->text(), QString("File"));
    QCOMPARE(window_->findChild<QPushButton*>("BtnOpen1D")->text(), QString(" Curve Graph(1D)"));
    shoot(QStringLiteral("main-en.png"));

    // The question box in English, over the window.
    QString boxShot;
    // The handler is installed before ask, because ask blocks in its own loop until the box is
    // answered.
    whenShown<MyMessageBox>([this](MyMessageBox* box) {
        shoot(QStringLiteral("message-box.png"), {box});
        box->findChild<QPushButton*>("pButtonCancel")->click();
    });
    // Cancel makes ask return 1.
    QCOMPARE(MyMessageBox::ask(window_, QStringLiteral("Prompt"), QStringLiteral("Disconnect Device1?"),
                               MyMessageBox::Question, MyMessageBox::OkCancel),
             1);

    // Choosing English again changes nothing; Chinese brings the Chinese tree back.
    window_->onTranslationEnglish();
    // Choosing the current language again leaves everything as it was.
    QCOMPARE(window_->language(), QString("EN"));
    window_->onTranslationChinese();
    QCOMPARE(window_->language(), QString("ZH"));
    QCOMPARE(window_->titleBar()->titleContent(), QString("KOR3D910 客户端 V1.1.2"));
    QCOMPARE(deviceListTexts(tree()), (QStringList{"设备0", "设备1", "添加设备"}));
    QCOMPARE(label("connectStatus")->text(), QString("已连接(Ethernet)"));
}

void EndToEndTest::settingsFilesAfterTwoLanguageSwitches() {
    // The menu's actions outlive every language switch, and so do their connections.
    window_->onTranslationEnglish();
    // The same action object is read after each switch, so its text changes while the action
    // itself stays in place.
    QCOMPARE(window_->exportAction()->text(), QString("Export configuration file"));
    window_->onTranslationChinese();
    QCOMPARE(window_->exportAction()->text(), QString("导出配置文件"));
    QCOMPARE(params_->language(), QString("ZH"));

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/camera.ini");
    // Answers the next file dialog with path; asks again until the dialog has taken it (its
    // folder view loads in the background).
    const auto answerDialog = [&path] {
        whenShown<QFileDialog>([&path](QFileDialog* dialog) {
            // The retry timer is a child of the dialog, so it ends with the dialog. Until then it
            // re-enters the path every 200 ms.
            auto* retry = new QTimer(dialog);
            QObject::connect(retry, &QTimer::timeout, dialog, [dialog, path] {
                // Typed into the name field and confirmed, as a user would.
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                    name->setText(path);
                    QTest::keyClick(name, Qt::Key_Return);
                }
            });
            retry->start(200);
        });
    };
    notices_->notices.clear();
    answerDialog();
    // The dialog is answered only once the action's handler shows it, which is why the answer is
    // installed before triggering.
    window_->exportAction()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(notices_->sawBody(QStringLiteral("配置文件导出成功!")), 10000);
    QVERIFY(QFile::exists(path));

    // A changed integration time in the file reaches the camera on import.
    {
        // The QSettings object is closed at the end of this block, which writes the change to disk
        // before the import reads the file.
        QSettings file(path, QSettings::IniFormat);
        file.setValue(QStringLiteral("MEASURE_PARAMTER/Integ_Time"), 777u);
    }
    answerDialog();
    window_->importAction()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(notices_->sawBody(QStringLiteral("配置文件,加载完成!")), 10000);
    uint32_t integ = 0;
    // The camera is asked directly through the library with the current device's id, so the check
    // does not rely on the window's own display.
    QCOMPARE(int(KOR3D_GetIntegTime(params_->currentDeviceId(), &integ)), int(KOR3D_OK));
    QCOMPARE(integ, 777u);
}

void EndToEndTest::disconnectFromTheTreeMenu() {
    notices_->notices.clear();
    QString offered;
    // The context menu blocks the right-click until it is answered. Its first action is recorded
    // and then chosen with Return.
    whenShown<QMenu>([&offered](QMenu* menu) {
        offered = menu->actions().value(0)->text();
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    clickEntry(QStringLiteral("设备1"), Qt::RightButton);
    QCOMPARE(offered, QString("断开设备"));
    QVERIFY(notices_->sawBody(QStringLiteral("设备连接已断开!ID: 1")));
    QCOMPARE(params_->deviceCount(), 1);
    QCOMPARE(deviceListTexts(tree()), (QStringList{"设备0", "添加设备"}));
    // Disconnecting through the menu also closes the link, which the simulator sees.
    QTRY_VERIFY_WITH_TIMEOUT(!cameraB_->clientConnected(), 5000);
}

// A full application with a GUI is needed because real windows are shown and clicked.
QTEST_MAIN(EndToEndTest)
#include "tst_e2e.moc"
