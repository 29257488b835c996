// The settings windows against a simulated camera on 127.0.0.1 (offscreen): what the filling
// shows, what each write button leaves in the camera, the input rules as typed, the refusals of a
// busy viewer, the password dialog, and the main window's hooks (tree entries with measurement
// paused, reload after an import, profile actions, Ctrl+H, language switch).
#include "core/DataFiles.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "core/CommandWorker.h"
#include "core/AppStyle.h"
#include "core/MainWindow.h"
#include "core/Resources.h"
#include "chrome/MyMessageBox.h"
#include "settings/BasicSetting.h"
#include "settings/DebugSetting.h"
#include "settings/FilterSetting.h"
#include "settings/IOSetting.h"
#include "settings/SuperUser.h"
#include "tests/viewer/viewer_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kor910;
namespace sim = kor3d::sim;

namespace {

// Drives the viewer's settings windows in an offscreen Qt session against a simulated camera on
// the loopback address, using a real device connection and a notifier that records every notice.
// init gives each test a fresh camera, parameter set and connection, then clears the camera's
// command log, so each test counts only the commands its own actions sent. A test sets camera
// state through the library or the simulator, opens a window, and waits with settle until the
// device's command worker is idle. It then compares widgets, camera state and recorded notices.
// Heartbeats are filtered out of every command count by this code.
constexpr uint8_t kHeartbeat = 0xBF;
// Command code of run-mode changes; the tree-entry test uses it to find the standby and continuous
// switches at either end of the sent sequence.
constexpr uint8_t kRunMode = 0xA3;

// Looks a widget up by object name and stops the whole run with qFatal when it is missing, so a
// renamed widget fails with its name instead of as a null dereference.
template <typename T>
T* child(QWidget* window, const char* name) {
    T* widget = window->findChild<T*>(QLatin1String(name));
    if (widget == nullptr) qFatal("no widget %s", name);
    return widget;
}

// Clears the field and then types key by key, so the field's validator and text handlers see each
// keystroke as they would a user's; this is how typing 1500 into the integration time field ends
// up as 1000.
void typeInto(QWidget* window, const char* field, const QString& text) {
    auto* edit = child<QLineEdit>(window, field);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Calls click() directly, which emits the button's signals without a mouse event; the lookup still
// goes through child, so a missing button stops the run.
void click(QWidget* window, const char* button) { child<QPushButton>(window, button)->click(); }

}  // namespace

// Each private slot is a Qt Test function, and init and cleanup run around each one, so no camera,
// parameter set or window carries over between tests.
class SettingsWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initKor910Resources(); }
    void init();
    void cleanup();

    void basicShowsTheCameraAndWritesIt();
    void basicRulesAsTyped();
    void filterShowsTheCameraAndTheFileAndWritesThem();
    void ioShowsTheCameraAndWritesIt();
    void debugFillingSendsNothingAndWritesChangeTheCamera();
    void nonlinearExportWrites53Lines();
    void passwordDialog();
    void busyViewerSendsNothing_data();
    void busyViewerSendsNothing();

    void treeEntryPausesMeasurementAroundTheReads();
    void importReloadsOpenWindows();
    void profileActionsAskFirst();
    void ctrlHOpensThePasswordDialogThenTheDebugWindow();
    void languageSwitchRetranslatesOpenWindowsAtOnce();
    // With KOR910_SCREENSHOT_DIR set: the debug window (behind its password) in both languages.
    void debugWindowPictures();

private:
    // Device handle used by the library calls, with which the tests set or read camera values
    // without going through the window.
    uint8_t handle() const { return device_->handle(); }
    // Polls for up to ten seconds until the device's command worker is no longer busy; after that,
    // every command queued by the preceding clicks or reloads has finished.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!device_->commands()->busy(), 10000); }
    // Configuration commands the camera received (heartbeats left out).
    std::vector<sim::ReceivedCommand> commands() const {
        std::vector<sim::ReceivedCommand> out;
        for (const auto& c : camera_->commands())
            if (c.code != kHeartbeat) out.push_back(c);
        return out;
    }
    // Builds the main window on first use only, so tests that never call this neither create it
    // nor get the commands it sends.
    MainWindow* mainWindow();

    std::unique_ptr<sim::Camera> camera_;
    std::unique_ptr<GlobalParams> params_;
    // Borrowed pointer to the notifier whose ownership moved into params_ in init; it is valid
    // only while params_ lives.
    RecordingNotifier* notices_ = nullptr;
    // Passed to params_ by addDevice in init; the fixture itself never deletes it, and cleanup
    // resets only window_, params_ and camera_.
    KOR910Device* device_ = nullptr;
    std::unique_ptr<MainWindow> window_;
    // One temporary directory for the whole run; init makes it the current directory, so the
    // windows' relative files land inside it.
    QTemporaryDir work_;
};

void SettingsWindowsTest::init() {
    // The windows keep their files (filterConfig) below the working directory.
    QVERIFY(QDir::setCurrent(work_.path()));
    // work_ is shared by every test, so deleting the folder here is what lets the filter test see
    // the case where no file exists yet.
    QDir(work_.path() + "/filterConfig").removeRecursively();
    camera_ = startCamera();
    QVERIFY(camera_);
    params_ = std::make_unique<GlobalParams>();
    auto notifier = std::make_unique<RecordingNotifier>();
    notices_ = notifier.get();
    params_->setNotifier(std::move(notifier));
    device_ = new KOR910Device;
    // Connects to the port the simulator reports once started; the test stops here if the library
    // does not return KOR3D_OK.
    QCOMPARE(int(device_->Connect(QStringLiteral("127.0.0.1"), camera_->port())), int(KOR3D_OK));
    params_->addDevice(device_);
    // Connecting sends commands of its own, and clearing afterwards leaves the log holding only
    // what the test triggers.
    camera_->clearCommands();
}

// The window is built on params_, and the device was added to params_ while connected to camera_,
// so they are reset from the user of each to its provider.
void SettingsWindowsTest::cleanup() {
    window_.reset();
    params_.reset();
    camera_.reset();
}

MainWindow* SettingsWindowsTest::mainWindow() {
    if (!window_) window_ = std::make_unique<MainWindow>(params_.get(), nullptr);
    return window_.get();
}

// ---- Basic settings ----------------------------------------------------------------------------------

void SettingsWindowsTest::basicShowsTheCameraAndWritesIt() {
    // Set through the library before the window opens, so reload has to read them from the camera.
    // Measure mode 3 shows as combo index 2 and flip/mirror 2 as index 1, one below the camera
    // value.
    QCOMPARE(int(KOR3D_SetMeasureMode(handle(), 3)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_SetIntegTime(handle(), 700)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_SetOffset(handle(), -120)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_SetFlipAndMirror(handle(), 2)), int(KOR3D_OK));
    BasicSetting w(params_.get());
    // reload only queues the reads; the widgets are compared after settle.
    w.reload();
    settle();
    QCOMPARE(child<QComboBox>(&w, "comboBox")->currentIndex(), 2);
    QCOMPARE(child<QLineEdit>(&w, "LinIntegralTime")->text(), QString("700"));
    QVERIFY(!child<QCheckBox>(&w, "checkBox")->isChecked());
    QCOMPARE(child<QLineEdit>(&w, "LinOffset")->text(), QString("-120"));
    QCOMPARE(child<QComboBox>(&w, "comboBox_2")->currentIndex(), 1);

    // Each write button: the camera holds what the window shows.
    child<QComboBox>(&w, "comboBox")->setCurrentIndex(3);
    // The same offset of one applies on the way out: combo index 3 is checked below as mode 4, and
    // likewise for flip/mirror.
    click(&w, "pushButton_8");
    typeInto(&w, "LinIntegralTime", "850");
    click(&w, "pushButton_3");
    typeInto(&w, "LinOffset", "-1000");
    click(&w, "pushButton_4");
    child<QComboBox>(&w, "comboBox_2")->setCurrentIndex(3);
    click(&w, "pushButton_9");
    settle();
    // hdr starts at 9, so a read that left it untouched could not pass as the expected 0.
    uint8_t mode = 0, mirror = 0, hdr = 9;
    uint32_t time = 0;
    int16_t offset = 0;
    QCOMPARE(int(KOR3D_GetMeasureMode(handle(), &mode)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_GetIntegTime(handle(), &time)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_GetHDREnable(handle(), &hdr)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_GetOffset(handle(), &offset)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_GetFlipAndMirror(handle(), &mirror)), int(KOR3D_OK));
    QCOMPARE(int(mode), 4);
    QCOMPARE(time, 850u);
    QCOMPARE(int(hdr), 0);
    QCOMPARE(int(offset), -1000);
    QCOMPARE(int(mirror), 4);
    // Four write buttons give four success notices; the read-backs above go through the library
    // directly and add none.
    QCOMPARE(notices_->notices.size(), 4);
    for (const Notice& n : notices_->notices) QCOMPARE(n.body, QString("设置成功!"));

    // The read buttons show what the camera holds now.
    QCOMPARE(int(KOR3D_SetOffset(handle(), 33)), int(KOR3D_OK));
    // pushButton_5 reads the offset: it replaces the typed -1000 with the 33 set through the
    // library after the write.
    click(&w, "pushButton_5");
    settle();
    QCOMPARE(child<QLineEdit>(&w, "LinOffset")->text(), QString("33"));
}

void SettingsWindowsTest::basicRulesAsTyped() {
    BasicSetting w(params_.get());
    auto* field = child<QLineEdit>(&w, "LinIntegralTime");
    // The field is checked with no button pressed, so the upper bound of 1000 is enforced as the
    // text changes.
    typeInto(&w, "LinIntegralTime", "1500");
    QCOMPARE(field->text(), QString("1000"));

    // 20 goes out as 50, and the field says so.
    typeInto(&w, "LinIntegralTime", "20");
    click(&w, "pushButton_3");
    // The lower bound is applied when writing: the field shows 50 right after the click, before
    // settle, and the camera then holds 50 as well.
    QCOMPARE(field->text(), QString("50"));
    settle();
    uint32_t time = 0;
    QCOMPARE(int(KOR3D_GetIntegTime(handle(), &time)), int(KOR3D_OK));
    QCOMPARE(time, 50u);

    // HDR checked: the field is disabled with its tool tip, and only the HDR enable goes out.
    QTest::mouseClick(child<QCheckBox>(&w, "checkBox"), Qt::LeftButton);
    QVERIFY(!field->isEnabled());
    QCOMPARE(field->toolTip(), QString("HDR模式下将使用自动积分"));
    QVERIFY(commands().size() == 3);  // toggling sent nothing (HDR 0, time, before)
    // Cleared here so the single command counted next belongs to the write click alone.
    camera_->clearCommands();
    click(&w, "pushButton_3");
    settle();
    const auto sent = commands();
    // With HDR checked, the write button sends one command, and the integration time stays at the
    // 50 written before.
    QCOMPARE(int(sent.size()), 1);
    uint8_t hdr = 0;
    QCOMPARE(int(KOR3D_GetHDREnable(handle(), &hdr)), int(KOR3D_OK));
    QCOMPARE(int(hdr), 1);
    QCOMPARE(int(KOR3D_GetIntegTime(handle(), &time)), int(KOR3D_OK));
    QCOMPARE(time, 50u);
}

// ---- Filter settings ---------------------------------------------------------------------------------

void SettingsWindowsTest::filterShowsTheCameraAndTheFileAndWritesThem() {
    // The camera starts with smooth type 2 and size 7, Kalman on with K 0.25, 4 frames and
    // threshold 30, and edge off with 123; the window must not show these edge values.
    QCOMPARE(int(KOR3D_SetSmoothFilter(handle(), 2, 7)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_SetSimpleKalmanFilter(handle(), 1, 0.25, 4, 30)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_SetEdgeFilter(handle(), 0, 123)), int(KOR3D_OK));
    FilterSetting w(params_.get());
    w.reload();
    settle();
    // No file yet: it is made with on / 300, and the edge group shows the file, not the library.
    QSettings file(work_.path() + "/filterConfig/filterConfig.ini", QSettings::IniFormat);
    QCOMPARE(file.value("EDGE_FILTER_CONFIG/ENABLE").toString(), QString("1"));
    QCOMPARE(file.value("EDGE_FILTER_CONFIG/THRESHOLD").toString(), QString("300"));
    QVERIFY(child<QCheckBox>(&w, "checkBox")->isChecked());
    QCOMPARE(child<QLineEdit>(&w, "LinEdgeArgs")->text(), QString("300"));
    QCOMPARE(child<QComboBox>(&w, "comboBox")->currentIndex(), 2);
    QCOMPARE(child<QLineEdit>(&w, "LinSmoothFilterSize")->text(), QString("7"));
    QVERIFY(child<QLineEdit>(&w, "LinSmoothFilterSize")->isEnabled());
    QCOMPARE(child<QComboBox>(&w, "comboBox_2")->currentIndex(), 1);
    QCOMPARE(child<QLineEdit>(&w, "LinK")->text(), QString("0.25"));
    QCOMPARE(child<QLineEdit>(&w, "LinNumber")->text(), QString("4"));
    QCOMPARE(child<QLineEdit>(&w, "LinThreshold")->text(), QString("30"));

    // Typing: 25 turns into 10 although the validator takes up to 100; K 2.5 turns into 1.
    typeInto(&w, "LinSmoothFilterSize", "25");
    QCOMPARE(child<QLineEdit>(&w, "LinSmoothFilterSize")->text(), QString("10"));
    typeInto(&w, "LinK", "2.5");
    QCOMPARE(child<QLineEdit>(&w, "LinK")->text(), QString("1"));

    // pushButton_2 writes the smooth filter with the clamped size 10, pushButton_4 the Kalman
    // group, and BtnWriteEdge the edge group to both the camera and the file.
    click(&w, "pushButton_2");
    typeInto(&w, "LinK", "0.5");
    typeInto(&w, "LinNumber", "6");
    typeInto(&w, "LinThreshold", "45");
    click(&w, "pushButton_4");
    typeInto(&w, "LinEdgeArgs", "420");
    click(&w, "BtnWriteEdge");
    settle();
    uint8_t type = 0, enable = 0;
    uint32_t argument = 0, frames = 0, threshold = 0;
    // Compared exactly below against 0.5 and 0.25-type values that binary doubles hold without
    // rounding, so an exact compare cannot fail on representation.
    double k = 0;
    QCOMPARE(int(KOR3D_GetSmoothFilter(handle(), &type, &argument)), int(KOR3D_OK));
    QCOMPARE(int(type), 2);
    QCOMPARE(argument, 10u);
    QCOMPARE(int(KOR3D_GetSimpleKalmanFilter(handle(), &enable, &k, &frames, &threshold)), int(KOR3D_OK));
    QCOMPARE(int(enable), 1);
    QCOMPARE(k, 0.5);
    QCOMPARE(frames, 6u);
    QCOMPARE(threshold, 45u);
    QCOMPARE(int(KOR3D_GetEdgeFilter(handle(), &enable, &threshold)), int(KOR3D_OK));
    QCOMPARE(int(enable), 1);
    QCOMPARE(threshold, 420u);
    // sync reloads the file, so the values the window wrote through its own QSettings instance
    // become visible to this one.
    file.sync();
    QCOMPARE(file.value("EDGE_FILTER_CONFIG/ENABLE").toBool(), true);
    QCOMPARE(file.value("EDGE_FILTER_CONFIG/THRESHOLD").toString(), QString("420"));

    // Kalman off disables its three fields.
    child<QComboBox>(&w, "comboBox_2")->setCurrentIndex(0);
    QVERIFY(!child<QLineEdit>(&w, "LinK")->isEnabled());
}

// ---- I/O settings ------------------------------------------------------------------------------------

void SettingsWindowsTest::ioShowsTheCameraAndWritesIt() {
    // updateState edits the simulator directly. Ports are indexed from zero, so inputs[1] appears
    // in the in2 combos and outputs[2] in the out3 combos.
    camera_->updateState([](sim::CameraState& s) {
        s.inputs[1] = {1, 1};
        s.outputs[2] = {3, 1};
    });
    IOSetting w(params_.get());
    w.reload();
    settle();
    QCOMPARE(child<QComboBox>(&w, "in2FuncComBox")->currentIndex(), 1);
    QCOMPARE(child<QComboBox>(&w, "in2PolarityComBox")->currentIndex(), 1);
    QCOMPARE(child<QComboBox>(&w, "in1FuncComBox")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(&w, "out3FuncComBox")->currentIndex(), 3);
    QCOMPARE(child<QComboBox>(&w, "out3PolarityComBox")->currentIndex(), 1);

    // Only in3 and out1 change. The checks below also cover in2's polarity and out3's function,
    // showing that a group write keeps the values the window was filled with.
    child<QComboBox>(&w, "in3FuncComBox")->setCurrentIndex(1);
    child<QComboBox>(&w, "out1FuncComBox")->setCurrentIndex(2);
    child<QComboBox>(&w, "out1PolarityComBox")->setCurrentIndex(1);
    click(&w, "writeINTypeBtn");
    click(&w, "writeOutTypeBtn_3");
    settle();
    const sim::CameraState s = camera_->state();
    QCOMPARE(int(s.inputs[2].function), 1);
    QCOMPARE(int(s.inputs[1].polarity), 1);
    QCOMPARE(int(s.outputs[0].function), 2);
    QCOMPARE(int(s.outputs[0].polarity), 1);
    QCOMPARE(int(s.outputs[2].function), 3);
}

// ---- Debug settings ----------------------------------------------------------------------------------

void SettingsWindowsTest::debugFillingSendsNothingAndWritesChangeTheCamera() {
    // Temperature on, nonlinear off, start phase 77 with enable 1, so the filling has to set check
    // boxes both ways.
    QCOMPARE(int(KOR3D_SetTemperEnable(handle(), 1)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_SetNonlinerEnable(handle(), 0)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_SetStartPhaseConf(handle(), 77, 1)), int(KOR3D_OK));
    camera_->clearCommands();
    DebugSetting w(params_.get());  // fills as it opens
    settle();
    // The filling only read: the check boxes it set sent no set command.
    for (const auto& c : commands()) QVERIFY2(c.payload.size() < 2 || c.payload[1] != 0x01, "a set command went out");
    QVERIFY(child<QCheckBox>(&w, "lensEn")->isChecked());
    QVERIFY(child<QCheckBox>(&w, "tempEn")->isChecked());
    QVERIFY(!child<QCheckBox>(&w, "nonlierEn")->isChecked());
    QCOMPARE(child<QLineEdit>(&w, "lensCx")->text(), QString("320"));
    QCOMPARE(child<QLineEdit>(&w, "lensK1")->text(), QString("-0.1842"));
    QCOMPARE(child<QLineEdit>(&w, "phaseFisrt")->text(), QString("77"));
    QVERIFY(child<QCheckBox>(&w, "phaseEn")->isChecked());
    // The filling ends with a success notice even though it only read.
    QCOMPARE(notices_->notices.last().body, QString("设置成功!"));

    // A check box the user changes goes out at once.
    QTest::mouseClick(child<QCheckBox>(&w, "lensEn"), Qt::LeftButton);
    typeInto(&w, "lensFx", "600.5");
    // writeButton_2 writes the lens group; the simulator keeps the typed lensFx as camera
    // parameter 2.
    click(&w, "writeButton_2");
    typeInto(&w, "phaseFisrt", "1234");
    click(&w, "writeButton_6");
    settle();
    uint8_t lens = 9, enable = 0;
    uint16_t phase = 0;
    QCOMPARE(int(KOR3D_GetLensEnable(handle(), &lens)), int(KOR3D_OK));
    QCOMPARE(int(lens), 0);
    QCOMPARE(camera_->state().cameraParam(2), 600.5);
    QCOMPARE(int(KOR3D_GetStartPhaseConf(handle(), &phase, &enable)), int(KOR3D_OK));
    QCOMPARE(int(phase), 1234);

    // The temperature group writes the whole record with the reference point truncated; the
    // miscellaneous group is refused without a maximum amplitude although that is never sent.
    typeInto(&w, "tempF1", "1.5");
    typeInto(&w, "tempF2", "0.25");
    typeInto(&w, "tempStd", "25.7");
    click(&w, "writeButton_3");
    settle();
    QCOMPARE(w.miscRecord().value(kor910::settings::MiscRecord::kReferencePoint), 25.0);
    QCOMPARE(notices_->notices.last().body, QString("设置成功!"));
    camera_->clearCommands();
    typeInto(&w, "externalTemp", "30");
    typeInto(&w, "fred", "12");
    typeInto(&w, "minAmp", "40");
    // The other three fields hold values, so the refusal can come only from the empty maximum.
    child<QLineEdit>(&w, "maxAmp")->clear();
    click(&w, "writeButton_9");
    QCOMPARE(notices_->notices.last().body, QString("参数设置错误，请重试!"));
    // A fixed wait rather than settle, because nothing should be queued; it gives a stray command
    // time to reach the simulator.
    QTest::qWait(100);
    QVERIFY(commands().empty());
}

void SettingsWindowsTest::nonlinearExportWrites53Lines() {
    DebugSetting w(params_.get());
    settle();
    QTemporaryDir out;
    // The chooser takes the place of the directory dialog, so the export runs without a modal
    // window.
    w.setExportDirectoryChooser([&out] { return out.path(); });
    click(&w, "getAllNonlierDate");
    settle();
    // The file is found by pattern, because the test fixes only its prefix and extension.
    const QStringList files = QDir(out.path()).entryList({"KOR3D910_export_*.csv"});
    QCOMPARE(files.size(), 1);
    QFile csv(out.path() + "/" + files[0]);
    QVERIFY(csv.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromLatin1(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    // One header line plus 53 data rows; the last row starts with 52, so rows are numbered from 0.
    QCOMPARE(lines.size(), 1 + 53);
    QCOMPARE(lines[0], QString("Time,Distance,"));
    QVERIFY(lines[53].startsWith("52,"));
}

void SettingsWindowsTest::passwordDialog() {
    SuperUser dialog(params_.get());
    // The dialog reports the right password through accepted, counted by the spy.
    QSignalSpy accepted(&dialog, &SuperUser::accepted);
    dialog.show();
    // Exact and case sensitive.
    for (const char* wrong : {"QZT4193", "qzt41934", ""}) {
        // One wrong entry differs from the right one only in case, one has an extra character, and
        // one is empty; each leaves the dialog open with the error notice.
        typeInto(&dialog, "lineEdit", wrong);
        click(&dialog, "pushButton");
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(notices_->notices.last().body, QString("参数设置错误，请重试!"));
        QVERIFY(dialog.isVisible());
    }
    typeInto(&dialog, "lineEdit", "qzt4193");
    click(&dialog, "pushButton");
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!dialog.isVisible());
}

// ---- A busy viewer ---------------------------------------------------------------------------------------

void SettingsWindowsTest::busyViewerSendsNothing_data() {
    // Each row names a window and the buttons in it to press while the viewer is busy.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("basic") << "basic"
                           << QStringList{"pushButton_7", "pushButton_8", "pushButton_2", "pushButton_3", "pushButton_5",
                                          "pushButton_4", "pushButton_6", "pushButton_9"};
    QTest::newRow("filter") << "filter"
                            << QStringList{"BtnReadEdge", "BtnWriteEdge", "pushButton", "pushButton_2", "pushButton_3",
                                           "pushButton_4"};
    QTest::newRow("io") << "io" << QStringList{"readINTypeBtn", "writeINTypeBtn", "readOutTypeBtn", "writeOutTypeBtn_3"};
    QTest::newRow("debug") << "debug"
                           << QStringList{"readButton", "writeButton_2", "readButton_4", "writeButton_3", "readButton_10",
                                          "writeButton_9", "readButton_5", "writeButton_6", "getAllNonlierDate", "resert"};
}

void SettingsWindowsTest::busyViewerSendsNothing() {
    QFETCH(QString, window);
    QFETCH(QStringList, buttons);
    std::unique_ptr<QWidget> w;
    if (window == "basic") w = std::make_unique<BasicSetting>(params_.get());
    if (window == "filter") w = std::make_unique<FilterSetting>(params_.get());
    if (window == "io") w = std::make_unique<IOSetting>(params_.get());
    if (window == "debug") w = std::make_unique<DebugSetting>(params_.get());
    // Opening may queue reads; settle lets them finish before the log and notices are cleared.
    settle();
    // Fields filled, so that only the busy state can refuse.
    for (QLineEdit* edit : w->findChildren<QLineEdit*>())
        if (edit->text().isEmpty()) edit->setText("1");
    // With data recording on, the viewer counts as busy, and each press below must be refused.
    params_->setDataRecording(true);
    camera_->clearCommands();
    notices_->notices.clear();
    for (const QString& button : buttons) click(w.get(), qPrintable(button));
    // The debug window's temperature check box writes as soon as it is clicked, so it is refused
    // too; this is the extra notice counted below.
    if (window == "debug") QTest::mouseClick(child<QCheckBox>(w.get(), "tempEn"), Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(commands().empty());
    QCOMPARE(notices_->notices.size(), buttons.size() + (window == "debug" ? 1 : 0));
    // The expected text comes from params_ itself, at the recording busy code minus one, so the
    // test does not fix its wording.
    for (const Notice& n : notices_->notices) QCOMPARE(n.body, params_->message(busy::kRecording - 1));
}

// ---- The main window's hooks ------------------------------------------------------------------------------

void SettingsWindowsTest::treeEntryPausesMeasurementAroundTheReads() {
    MainWindow* main = mainWindow();
    // The camera runs continuously and params_ is told so; this is the state in which opening a
    // settings window has to pause measurement.
    QCOMPARE(int(KOR3D_SetRunMode(handle(), KOR3D_RUN_CONTINUOUS)), int(KOR3D_OK));
    params_->setContinuousRunning(true);
    QTRY_COMPARE(int(camera_->runMode()), int(KOR3D_RUN_CONTINUOUS));
    camera_->clearCommands();
    // Opened by name through the main window, which wraps the window's reads in a pair of run-mode
    // changes.
    QWidget* w = main->openNamedWindow("io");
    QVERIFY(qobject_cast<IOSetting*>(w));
    settle();
    // Standby first, the six port reads, continuous again last.
    const auto sent = commands();
    QVERIFY(sent.size() >= 8);
    QCOMPARE(int(sent.front().code), int(kRunMode));
    QCOMPARE(int(sent.front().payload.back()), int(KOR3D_RUN_STANDBY));
    QCOMPARE(int(sent.back().code), int(kRunMode));
    QCOMPARE(int(sent.back().payload.back()), int(KOR3D_RUN_CONTINUOUS));
    // No run-mode command sits between the two ends, so the port reads run with the camera in
    // standby.
    for (size_t i = 1; i + 1 < sent.size(); ++i) QVERIFY(sent[i].code != kRunMode);
    // params_ still reports continuous running once the pause is over.
    QVERIFY(params_->continuousRunning());
    QCOMPARE(int(KOR3D_SetRunMode(handle(), KOR3D_RUN_STANDBY)), int(KOR3D_OK));
}

void SettingsWindowsTest::importReloadsOpenWindows() {
    MainWindow* main = mainWindow();
    auto* basic = qobject_cast<BasicSetting*>(main->openNamedWindow("basic"));
    QVERIFY(basic);
    settle();
    QCOMPARE(int(KOR3D_SetOffset(handle(), 250)), int(KOR3D_OK));
    // The test raises settingsApplied directly; the open basic window has to read the camera again
    // and show the 250 set through the library.
    emit main->dataFiles()->settingsApplied();
    settle();
    QCOMPARE(child<QLineEdit>(basic, "LinOffset")->text(), QString("250"));
}

void SettingsWindowsTest::profileActionsAskFirst() {
    MainWindow* main = mainWindow();
    settle();
    // The question box answers itself: first "取消", then "确定".
    bool answerOk = false;
    // Every 20 ms the timer answers any visible message box among the top-level windows, so a
    // question running its own modal loop gets closed without a user.
    const auto answer = [&answerOk] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<MyMessageBox*>(top); box != nullptr && box->isVisible())
                answerOk ? box->onOkClicked() : box->onCancelClicked();
    };
    QTimer answering;
    connect(&answering, &QTimer::timeout, this, answer);
    answering.start(20);
    camera_->clearCommands();
    // answerOk is still false, so the save is cancelled: no command goes out and no profile is
    // stored.
    main->actionSave_triggered();
    QTest::qWait(100);
    QVERIFY(commands().empty());
    QVERIFY(camera_->state().userProfile.empty());

    answerOk = true;
    main->actionSave_triggered();
    settle();
    QVERIFY(!camera_->state().userProfile.empty());
    QCOMPARE(notices_->notices.last().body, QString("设置成功!"));
    // Clear is asked the same way; answered yes, it empties the stored user profile.
    main->actionClear_triggered();
    settle();
    QVERIFY(camera_->state().userProfile.empty());

    // A save the camera does not answer is reported as failed, not as done.
    camera_->faults().dropReplies = 1;
    main->actionSave_triggered();
    settle();
    QCOMPARE(notices_->notices.last().body, QString("写入数据失败，请重试!"));
    // A failure also changes the title to the warning title, not only the body.
    QCOMPARE(notices_->notices.last().title, params_->warningTitle());

    // The debug window's menu saves the factory profile, after the same question.
    DebugSetting debug(params_.get());
    settle();
    // The timer is still running with answerOk true, so the factory save's question is accepted
    // too.
    debug.saveFactoryAction()->trigger();
    settle();
    QVERIFY(!camera_->state().factoryProfile.empty());
}

void SettingsWindowsTest::ctrlHOpensThePasswordDialogThenTheDebugWindow() {
    MainWindow* main = mainWindow();
    settle();
    // Ctrl+H opens the password dialog under the tool-window name "debug"; no debug window exists
    // until the right password is accepted.
    QTest::keyClick(main, Qt::Key_H, Qt::ControlModifier);
    auto* dialog = qobject_cast<SuperUser*>(main->toolWindow("debug"));
    QVERIFY(dialog);
    QVERIFY(main->debugSetting() == nullptr);
    typeInto(dialog, "lineEdit", "qzt4193");
    click(dialog, "pushButton");
    // Accepting creates the debug window, which then fills itself from the camera.
    QVERIFY(qobject_cast<DebugSetting*>(main->debugSetting()));
    settle();
    QCOMPARE(child<QLineEdit>(main->debugSetting(), "lensCx")->text(), QString("320"));
}

void SettingsWindowsTest::languageSwitchRetranslatesOpenWindowsAtOnce() {
    MainWindow* main = mainWindow();
    auto* basic = qobject_cast<BasicSetting*>(main->openNamedWindow("basic"));
    auto* io = qobject_cast<IOSetting*>(main->openNamedWindow("io"));
    QVERIFY(basic && io);
    settle();
    QCOMPARE(basic->titleText(), QString("基础配置"));
    // The checks follow with no wait, so the retranslation has to happen inside this call, not on
    // a queued event.
    main->onTranslationEnglish();
    // No event loop in between: the change is there at once.
    QCOMPARE(basic->titleText(), QString("Basic Configuration"));
    QCOMPARE(child<QGroupBox>(basic, "groupMeasureMode")->title(), QString("Setting For Measure Mode"));
    QCOMPARE(child<QLineEdit>(basic, "LinIntegralTime")->toolTip(), QString("Unit: us, Range: 50~1000"));
    QCOMPARE(io->titleText(), QString("I/O Configration"));
    QCOMPARE(child<QComboBox>(io, "out2FuncComBox")->itemText(1), QString("Threshold 0 Alarm"));
    // A text the main window set in code follows too.
    QCOMPARE(child<QLabel>(main, "LabRecordState")->text(), QString("State:"));
    // Switching back restores the Chinese texts, including the one the main window set in code.
    main->onTranslationChinese();
    QCOMPARE(basic->titleText(), QString("基础配置"));
    QCOMPARE(child<QGroupBox>(basic, "groupMeasureMode")->title(), QString("测量模式设置"));
    QCOMPARE(child<QLabel>(main, "LabRecordState")->text(), QString("状态："));
}

void SettingsWindowsTest::debugWindowPictures() {
    const QString dir = qEnvironmentVariable("KOR910_SCREENSHOT_DIR");
    // Skipped unless the variable names an output directory.
    if (dir.isEmpty()) QSKIP("KOR910_SCREENSHOT_DIR not set");
    applyKor910Style(*qApp);  // as the program looks
    MainWindow* main = mainWindow();
    settle();
    // Opening "debug" by name goes through the same password dialog as Ctrl+H.
    main->openNamedWindow("debug");
    auto* dialog = qobject_cast<SuperUser*>(main->toolWindow("debug"));
    QVERIFY(dialog);
    typeInto(dialog, "lineEdit", "qzt4193");
    click(dialog, "pushButton");
    QWidget* debug = main->debugSetting();
    QVERIFY(debug);
    settle();
    // A short wait after settle lets the window paint its filled values before grab.
    QTest::qWait(200);
    QVERIFY(debug->grab().save(dir + "/settings-debug-zh.png"));
    // The same window is grabbed again after the switch, giving the English picture.
    main->onTranslationEnglish();
    QTest::qWait(200);
    QVERIFY(debug->grab().save(dir + "/settings-debug-en.png"));
}

QTEST_MAIN(SettingsWindowsTest)
#include "tst_settings_windows.moc"
