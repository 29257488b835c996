// The network and maintenance windows, offscreen against simulated cameras on 127.0.0.1: the
// device search finds an announcing camera and connects to it, a whole firmware upgrade through
// the window, the camera IP change in its order, and the local adapter window with a scripted
// command runner (it never touches this machine's network).
#include "viewer_support.h"

#include "core/DeviceConnect.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "core/AppStyle.h"
#include "core/MainWindow.h"
#include "core/Resources.h"
#include "core/Platform.h"
#include "tools/ChangeIPConfig.h"
#include "tools/ChangeLocalIP.h"
#include "tools/FirmwarePackage.h"
#include "tools/FirmwareWorker.h"
#include "tools/ScanIP.h"
#include "tools/UpdataFirmwareForm.h"
#include "tools/UdpFifoThread.h"
#include "tools/UpdataThread.h"

#include "KOR3D_SDK.h"
#include "sim/camera.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <memory>

using namespace kor910;
using namespace kor910::netcfg;

namespace {

// GlobalParams with a notice recorder.
struct Params {
    GlobalParams params;
    RecordingNotifier* notices;
    Params() {
        auto recorder = std::make_unique<RecordingNotifier>();
        notices = recorder.get();
        params.setNotifier(std::move(recorder));
    }
};

// Connects params to the camera through the windows' connect steps; true when the device is in.
bool connectCamera(GlobalParams& params, uint16_t port) {
    QObject asker;
    int outcome = -1;
    ConnectSteps steps;
    steps.done = [&outcome](bool ok) { outcome = ok ? 1 : 0; };
    connectDevice(&params, QStringLiteral("127.0.0.1"), port, &asker, steps);
    for (int i = 0; i < 200 && outcome < 0; ++i) QTest::qWait(50);
    return outcome == 1 && params.hasDevice();
}

// Records every command line and answers from rules (first matching prefix wins; unmatched
// commands succeed).
struct FakeRunner : CommandRunner {
    QMutex mutex;
    QStringList lines;  // guarded by mutex
    std::deque<std::pair<QString, netcfg::CommandResult>> rules;  // set before use
    bool nmcliMissing = false;

    netcfg::CommandResult run(const QString& program, const QStringList& args, int) override {
        const QString line = commandLine(program, args);
        {
            QMutexLocker lock(&mutex);
            lines << line;
        }
        if (nmcliMissing && program == "nmcli") return {};
        for (const auto& rule : rules)
            if (line.startsWith(rule.first)) return rule.second;
        return ok();
    }
    QStringList taken() {
        QMutexLocker lock(&mutex);
        return lines;
    }
    static netcfg::CommandResult ok(const QString& out = {}) { return {true, false, 0, out}; }
    static netcfg::CommandResult fail(int code, const QString& out = {}) { return {true, false, code, out}; }
};

AdapterInfo adapter(const QString& device, const QString& address) {
    AdapterInfo a;
    a.name = device;
    a.device = device;
    a.running = true;
    a.address = address;
    a.mask = "255.255.255.0";
    QStringList p = address.split('.');
    p[3] = "255";
    a.broadcast = p.join('.');
    return a;
}

class QuietPlatform : public kor910::Platform {
public:
    uint64_t totalPhysicalMemory() const override { return 8ULL << 30; }
    unsigned processorCount() const override { return 4; }
    std::optional<uint64_t> freeDiskSpace(const QString&) const override { return std::nullopt; }
    std::vector<kor910::NetAdapter> adapters() const override { return {}; }
};

QTreeWidgetItem* treeItem(QTreeWidget* tree, int kind) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, MainWindow::kKindRole).toInt() == kind) return *it;
    return nullptr;
}

}  // namespace

class ToolWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        initKor910Resources();
        applyKor910Style(*qApp);
        // With KOR910_SCREENSHOT_DIR set, the search is pictured while it runs and when it found.
        shotDir_ = qEnvironmentVariable("KOR910_SCREENSHOT_DIR");
    }

    // The main window's tree entries open the four windows by their names ("修改IP" needs a
    // camera), and its firmware worker is there for the whole run.
    void treeEntriesOpenTheWindows() {
        Params p;
        QuietPlatform platform;
        auto window = std::make_unique<MainWindow>(&p.params, &platform);
        QVERIFY(p.params.firmwareWorker() != nullptr);
        auto* tree = window->findChild<QTreeWidget*>("treeWidget");
        QVERIFY(tree != nullptr);
        const auto click = [tree](int kind) {
            QTreeWidgetItem* item = treeItem(tree, kind);
            QVERIFY(item != nullptr);
            emit tree->itemClicked(item, 0);
        };
        click(MainWindow::KindModifyIP);
        QVERIFY(window->toolWindow("ip") == nullptr);
        QVERIFY(p.notices->sawBody(p.params.message(MessageId::DeviceNotConnected)));
        click(MainWindow::KindSearchDevice);
        QVERIFY(qobject_cast<ScanIP*>(window->toolWindow("search")) != nullptr);
        click(MainWindow::KindChangeLocalIP);
        QVERIFY(qobject_cast<ChangeLocalIP*>(window->toolWindow("local-ip")) != nullptr);
        click(MainWindow::KindUpgrade);
        QVERIFY(qobject_cast<UpdataFirmwareForm*>(window->toolWindow("firmware")) != nullptr);

        auto camera = startCamera();
        QVERIFY(camera != nullptr);
        QVERIFY(connectCamera(p.params, camera->port()));
        QTRY_VERIFY(treeItem(tree, MainWindow::KindDevice) != nullptr);
        click(MainWindow::KindModifyIP);
        auto* ip = qobject_cast<ChangeIPConfig*>(window->toolWindow("ip"));
        QVERIFY(ip != nullptr);

        // A successful change takes the camera out of the tree before the user is told.
        QTemporaryDir dir;
        ChangeIPConfig change(&p.params, nullptr, dir.filePath("ipConfig/ipConfig.ini"));
        bool told = false;
        change.setAsk([&told](const QString&, const QString& text, bool) {
            told = told || text == QStringLiteral("成功修改ip，请重新上电连接!");
            return true;
        });
        change.setWaitMs(500);
        change.addressField()->setText("192.168.30.99");
        change.on_pushButton_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(p.params.deviceCount(), 0, 5000);
        QVERIFY(treeItem(tree, MainWindow::KindDevice) == nullptr);
        QVERIFY(!told);
        QTRY_VERIFY_WITH_TIMEOUT(told, 5000);
        window.reset();
        QVERIFY(p.params.firmwareWorker() == nullptr);
    }

    // The search hears the camera's announcement on 127.0.0.1, shows its address and port, and
    // the connect button adds it as the current device. Before that, connect with nothing found
    // is refused with entry 9; 50 s without an announcement give up with the warning.
    void searchThenConnect() {
        Params p;
        ScanIP window(&p.params, nullptr, QHostAddress::LocalHost, 0);
        window.setConfirm([](const QString&, const QString&) { return true; });
        window.show();
        QCOMPARE(window.listenPort(), quint16(0));  // bound only while searching

        window.on_BtnConnect_clicked();
        QVERIFY(p.notices->sawBody(p.params.message(MessageId::ParameterError)));
        QCOMPARE(p.params.deviceCount(), 0);

        // Give-up: 100 dot ticks without a find.
        window.on_pushButton_clicked();
        QVERIFY(window.isSearching());
        for (int i = 0; i < 100; ++i) window.dynamicTimerOut();
        QVERIFY(!window.isSearching());
        QVERIFY(p.notices->sawBody("未搜索到有效设备，请重试!"));
        QCOMPARE(window.progressBar()->value(), 0);

        window.on_pushButton_clicked();
        QVERIFY(window.isSearching());
        QVERIFY(window.listenPort() != 0);
        if (!shotDir_.isEmpty()) {
            QTest::qWait(3200);
            window.grab().save(shotDir_ + "/tool-search-running.png");
        }
        kor3d::sim::Options options;
        options.host = "127.0.0.1";
        options.port = 0;
        options.announcePort = window.listenPort();
        options.announceMs = 200;
        kor3d::sim::Camera camera(options);
        std::string error;
        QVERIFY2(camera.start(&error), error.c_str());

        QTRY_COMPARE_WITH_TIMEOUT(window.foundIp(), QString("127.0.0.1"), 10000);
        QCOMPARE(window.foundPort(), QString::number(camera.port()));
        QVERIFY(!window.isSearching());
        QCOMPARE(window.listenPort(), quint16(0));
        QVERIFY(window.connectButton()->isVisible());
        QCOMPARE(window.progressBar()->value(), 100);
        QVERIFY(p.notices->sawBody("搜索成功!"));
        if (!shotDir_.isEmpty()) window.grab().save(shotDir_ + "/tool-search-found.png");
        // One report per opening: further announcements do not report again.
        QSignalSpy found(ScanIP::fifo(), &UdpFifoThread::FindIP);
        QTest::qWait(600);
        QCOMPARE(found.count(), 0);

        QSignalSpy started(&p.params, &GlobalParams::setConnectOK);
        QSignalSpy closed(&window, &ScanIP::closeScanIP);
        window.on_BtnConnect_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
        QCOMPARE(p.params.deviceCount(), 1);
        QCOMPARE(p.params.currentDevice()->port(), camera.port());
        QCOMPARE(closed.count(), 1);
        p.params.removeDevice(p.params.currentDeviceId());
        camera.stop();
    }

    // A whole upgrade through the window: the version read on opening, the package shown, the
    // window refusing to close while it runs, the busy flag while frames go out, progress to
    // 100 % with "升级成功", and the new version read afterwards.
    void firmwareUpgradeThroughWindow() {
        Params p;
        FirmwareWorker worker(&p.params);
        auto camera = startCamera();
        QVERIFY(camera != nullptr);
        QVERIFY(connectCamera(p.params, camera->port()));

        UpdataFirmwareForm window(&p.params);
        QSignalSpy versions(&window, &UpdataFirmwareForm::versionShown);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(versions.count(), 1, 5000);
        QCOMPARE(versions.at(0).at(0).toBool(), true);
        QVERIFY(window.versionLabel()->text().startsWith(" V"));

        // Tagged body: "KOR3D910", then 2026/12/13 V2.0.5; 40,000 bytes, 313 frames.
        std::vector<uint8_t> body(40000);
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7 + 3);
        const uint8_t tag[] = {'K', 'O', 'R', '3', 'D', '9', '1', '0', 26, 12, 13, 2, 0, 5};
        std::copy(std::begin(tag), std::end(tag), body.begin());
        const std::vector<uint8_t> package = firmware::makePackage(0xAA, body.data(), body.size());
        QTemporaryDir dir;
        const QString path = dir.filePath("fw.pkg");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(package.data()), static_cast<qint64>(package.size()));
        out.close();

        window.choosePackage(path);
        QCOMPARE(window.typeLabel()->text(), QString("Firmware"));
        QCOMPARE(int(window.storedType()), 0xAA);
        QCOMPARE(window.pathField()->text(), path);

        bool sawBusy = false;
        connect(&p.params, &GlobalParams::busyChanged, this,
                [&] { sawBusy = sawBusy || p.params.busyState(0x10) == busy::kFirmware; });
        QList<int> values;
        connect(window.progressBar(), &QProgressBar::valueChanged, this, [&values](int v) { values << v; });
        window.upgradeButton()->click();
        QVERIFY(!window.upgradeButton()->isEnabled());
        window.close();
        QVERIFY(window.isVisible());
        QVERIFY(p.notices->sawBody("请先等待固件升级完成!"));

        QTRY_COMPARE_WITH_TIMEOUT(window.stateLabel()->text(), QString("升级成功"), 60000);
        QCOMPARE(window.progressBar()->value(), 100);
        QVERIFY(values.size() > 10);  // it moved on the way
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY(window.upgradeButton()->isEnabled());
        QVERIFY(sawBusy);
        QTRY_VERIFY(!p.params.firmwareUpgrading());
        QVERIFY(p.notices->sawBody("升级成功!"));
        QCOMPARE(camera->state().firmware.installedSize, 40000u);

        window.readVersion();
        QTRY_COMPARE_WITH_TIMEOUT(versions.count(), 2, 5000);
        QCOMPARE(window.versionLabel()->text(), QString(" V2.0.5"));
        QCOMPARE(window.buildTimeLabel()->text(), QString("2026/12/13"));

        // Now it closes.
        QSignalSpy closed(&window, &UpdataFirmwareForm::closeUpdataFirmwareForm);
        window.close();
        QCOMPARE(closed.count(), 1);
        p.params.removeDevice(p.params.currentDeviceId());
    }

    // Refused packages and the upgrade button's refusals, without a transfer.
    void firmwareRefusals() {
        Params p;
        UpdataFirmwareForm window(&p.params);
        QTemporaryDir dir;
        const auto write = [&dir](const QString& name, const std::vector<uint8_t>& bytes) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
            return f.fileName();
        };
        const std::vector<uint8_t> body(300, 0x5A);
        std::vector<uint8_t> damaged = firmware::makePackage(0xAA, body.data(), body.size());
        damaged[200] ^= 1;
        struct Case {
            QString path;
            QString type;
            int stored;
            QString notice;
        } cases[] = {
            {write("ac.pkg", firmware::makePackage(0xAC, body.data(), body.size())), "Error", 0, "错误的固件类型!"},
            {write("damaged.pkg", damaged), "Error", 0, "文件已损坏!"},
            {write("short.pkg", std::vector<uint8_t>(50, 0xAA)), "Error", 0, "错误的固件类型!"},
            {write("unknown.pkg", firmware::makePackage(0x00, body.data(), body.size())), "Unknown", 0, ""},
            {write("driver.pkg", firmware::makePackage(0xAE, body.data(), body.size())), "Driver", 0xAE, ""},
        };
        for (const Case& c : cases) {
            p.notices->notices.clear();
            window.choosePackage(c.path);
            QCOMPARE(window.typeLabel()->text(), c.type);
            QCOMPARE(int(window.storedType()), c.stored);
            if (!c.notice.isEmpty()) {
                QVERIFY2(p.notices->sawBody(c.notice), qPrintable(c.path));
                QVERIFY(window.pathField()->text().isEmpty());
            }
        }
        window.choosePackage(cases[3].path);  // "Unknown": nothing to send
        window.on_upDataBtn_clicked();
        QVERIFY(p.notices->sawBody("请选择正确的固件包!"));
        window.choosePackage(cases[4].path);  // fine, but no camera
        p.notices->notices.clear();
        window.on_upDataBtn_clicked();
        QVERIFY(p.notices->sawBody(p.params.message(MessageId::DeviceNotConnected)));
        QVERIFY(window.upgradeButton()->isEnabled());
    }

    // The camera IP change: refusals first, then the write: the device is dropped, the file
    // written, and only after the wait is the user told; the button stays disabled; a new
    // window shows what was written.
    void cameraIpChange() {
        Params p;
        QTemporaryDir dir;
        const QString file = dir.filePath("ipConfig/ipConfig.ini");
        auto camera = startCamera();
        QVERIFY(camera != nullptr);

        QStringList told;
        const auto ask = [&told](const QString&, const QString& text, bool) {
            told << text;
            return true;
        };
        {
            ChangeIPConfig window(&p.params, nullptr, file);
            window.setAsk(ask);
            QCOMPARE(window.addressField()->text(), QString("192.168.30.202"));
            window.on_pushButton_clicked();  // no camera
            QVERIFY(p.notices->sawBody(p.params.message(MessageId::DeviceNotConnected)));
        }
        QVERIFY(connectCamera(p.params, camera->port()));
        KOR910Device* device = p.params.currentDevice();
        QSignalSpy dropped(device, &KOR910Device::setDisconnected);

        ChangeIPConfig window(&p.params, nullptr, file);
        window.setAsk(ask);
        window.setWaitMs(300);
        struct Refused {
            QString ip, port, notice;
        } refused[] = {{"192.168.1", "6000", "请输入正确的ip格式!"},
                       {"192.168.30.77", "", p.params.message(MessageId::ParameterError)}};
        for (const Refused& r : refused) {
            window.addressField()->setText(r.ip);
            window.portField()->setText(r.port);
            window.on_pushButton_clicked();
            QVERIFY2(p.notices->sawBody(r.notice), qPrintable(r.notice));
        }
        QVERIFY(told.isEmpty());

        window.addressField()->setText("192.168.30.77");
        window.portField()->setText("6000");
        QSignalSpy finished(&window, &ChangeIPConfig::changeFinished);
        window.on_pushButton_clicked();
        QVERIFY(!window.writeButton()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(dropped.count(), 1, 5000);
        // Dropped and stored, but the user is told only after the camera's wait.
        QVERIFY(QFile::exists(file));
        QCOMPARE(told, QStringList{"是否修改当前IP?"});
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        QCOMPARE(told.last(), QString("成功修改ip，请重新上电连接!"));
        QVERIFY(!window.writeButton()->isEnabled());

        const auto eth = camera->state().ethernet;
        QCOMPARE(int(eth.address[3]), 77);
        QCOMPARE(int(eth.port), 6000);
        QCOMPARE(int(eth.gateway[3]), 1);

        ChangeIPConfig reopened(&p.params, nullptr, file);
        QCOMPARE(reopened.addressField()->text(), QString("192.168.30.77"));
        QCOMPARE(reopened.portField()->text(), QString("6000"));
        p.params.removeDevice(p.params.currentDeviceId());
    }

    // The local adapter window with a scripted runner: the static way's command line, the
    // automatic way restoring a DHCP adapter, and the notices for a missing nmcli and a
    // failing command. No command reaches this machine.
    void localAdapterWindow() {
        Params p;
        QTemporaryDir dir;
        const auto adapters = [] { return QList<AdapterInfo>{adapter("eth0", "10.0.0.5"), adapter("VMware Network Adapter VMnet8", "192.168.8.1")}; };

        {   // Static with NetworkManager.
            auto runner = std::make_shared<FakeRunner>();
            runner->rules = {{"nmcli -t -g GENERAL.CONNECTION device show eth0", FakeRunner::ok("Wired 1\n")},
                             {"nmcli -t -g ipv4.method", FakeRunner::ok("auto\n")}};
            ChangeLocalIP window(&p.params, nullptr, runner, adapters, dir.filePath("none.ini"));
            QCOMPARE(window.adapterList()->count(), 1);  // no VMware adapters
            QCOMPARE(window.addressField()->text(), QString("192.168.30.100"));
            QSignalSpy done(&window, &ChangeLocalIP::staticFinished);
            window.addressField()->setText("192.168.30.100");
            window.on_btn_Set_staticIP_clicked();
            QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
            QCOMPARE(done.at(0).at(0).toBool(), false);
            QCOMPARE(runner->taken().last(), QString("nmcli device modify eth0 ipv4.method manual ipv4.addresses "
                                                     "192.168.30.100/24 ipv4.gateway 192.168.30.1"));
            QVERIFY(p.notices->sawBody("ip设置成功!"));
        }
        {   // No nmcli: ip adds the address, and the user hears that nmcli is missing.
            p.notices->notices.clear();
            auto runner = std::make_shared<FakeRunner>();
            runner->nmcliMissing = true;
            ChangeLocalIP window(&p.params, nullptr, runner, adapters, dir.filePath("none.ini"));
            QSignalSpy done(&window, &ChangeLocalIP::staticFinished);
            window.on_btn_Set_staticIP_clicked();
            QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
            QCOMPARE(runner->taken().last(), QString("ip -4 addr add 192.168.30.100/24 dev eth0"));
            QTRY_VERIFY(p.notices->sawBody("未找到nmcli：网卡地址改用ip命令设置（需要管理员权限，重启后失效）"));
        }
        {   // A failing command is told with its own words.
            p.notices->notices.clear();
            auto runner = std::make_shared<FakeRunner>();
            runner->nmcliMissing = true;
            runner->rules = {{"ip -4 addr add", FakeRunner::fail(2, "RTNETLINK answers: Operation not permitted")}};
            ChangeLocalIP window(&p.params, nullptr, runner, adapters, dir.filePath("none.ini"));
            QSignalSpy done(&window, &ChangeLocalIP::staticFinished);
            window.on_btn_Set_staticIP_clicked();
            QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
            QCOMPARE(done.at(0).at(0).toBool(), true);
            QVERIFY(!p.notices->sawBody("ip设置成功!"));
            bool told = false;
            for (const Notice& n : p.notices->notices) told = told || n.body.contains("Operation not permitted");
            QVERIFY(told);
        }
        {   // Automatic: the camera does not answer; the DHCP adapter gets a free address, still no
            // answer, and goes back to DHCP for address and DNS.
            p.notices->notices.clear();
            auto runner = std::make_shared<FakeRunner>();
            runner->rules = {{"ping", FakeRunner::fail(1)},
                             {"nmcli -t -g GENERAL.CONNECTION device show eth0", FakeRunner::ok("Wired 1\n")},
                             {"nmcli -t -g ipv4.method", FakeRunner::ok("auto\n")}};
            const auto one = [] { return QList<AdapterInfo>{adapter("eth0", "10.0.0.5")}; };
            ChangeLocalIP window(&p.params, nullptr, runner, one, dir.filePath("none.ini"));
            window.setSettleMs(0);
            window.setRandomSource([] { return 10u; });
            QSignalSpy done(&window, &ChangeLocalIP::automaticFinished);
            window.startAutomatic("192.168.30.202");
            QVERIFY(window.isWorking());
            QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
            QVERIFY(!window.isWorking());
            const QStringList lines = runner->taken();
            QCOMPARE(lines.mid(lines.size() - 4),
                     (QStringList{"nmcli device modify eth0 ipv4.method manual ipv4.addresses 192.168.30.12/24 "
                                  "ipv4.gateway 192.168.30.1",
                                  "ping -n -c 1 -W 2 192.168.30.202",
                                  "nmcli device modify eth0 ipv4.method auto ipv4.addresses \"\" ipv4.gateway \"\"",
                                  "nmcli device modify eth0 ipv4.dns \"\" ipv4.ignore-auto-dns no"}));
            QTRY_VERIFY(p.notices->sawBody("设置失败,检查网线连接!"));
        }
        {   // With a camera connected both ways only warn.
            auto camera = startCamera();
            QVERIFY(camera != nullptr);
            QVERIFY(connectCamera(p.params, camera->port()));
            auto runner = std::make_shared<FakeRunner>();
            ChangeLocalIP window(&p.params, nullptr, runner, adapters, dir.filePath("none.ini"));
            window.setConfirm([](const QString&, const QString&) { return true; });
            p.notices->notices.clear();
            window.on_btn_Set_staticIP_clicked();
            window.on_btn_AutoSet_IP_clicked();
            QCOMPARE(p.notices->notices.size(), 2);
            QVERIFY(p.notices->sawBody("请断开设备后再设置ip!"));
            QTest::qWait(50);
            QVERIFY(runner->taken().isEmpty());
            p.params.removeDevice(p.params.currentDeviceId());
        }
    }

private:
    QString shotDir_;
};

QTEST_MAIN(ToolWindowsTest)
#include "tst_tool_windows.moc"
