/*
 * Builds the viewer's main window and drives its device workflow. The constructor assembles the
 * frameless chrome, menus, device tree, live view and timers, and tree clicks, menu actions and
 * tool-window signals route into a few slots. Connecting runs in stages on the device's
 * CommandWorker: setConnectFlag reads the identity, startDevice checks it and reads the ROI
 * groups, and finishDeviceStart wires the signals and lists the device; a failed stage removes it
 * through dropDevice. Tool windows are created by name through ToolWindows and kept in
 * toolWindows_ until their close signal arrives. GlobalParams holds the devices, the current
 * device and the run and ROI flags that the handlers consult.
 */
#include "core/MainWindow.h"

#include "roi/RoiSequences.h"

#include "chrome/AboutDialog.h"
#include "settings/CommunicationSettings.h"
#include "settings/DebugSetting.h"
#include "settings/EdgeFilterFile.h"
#include "settings/SettingsJobs.h"
#include "settings/ProfileActions.h"
#include "settings/SuperUser.h"
#include "core/ConnectionLog.h"
#include "core/DataFiles.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "views/LiveView.h"
#include "chrome/FramelessWindow.h"
#include "chrome/ToolWindows.h"
#include "chrome/MyTitleBar.h"
#include "core/Platform.h"
#include "core/VersionText.h"
#include "core/CommandWorker.h"
#include "tools/FirmwareWorker.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QScreen>
#include <QTreeWidget>

using namespace kor910;

namespace {

const char* const kTreeStyle =
    "QTreeWidget{border:none;background:rgb(53,53,53);font-size:18px}QTreeWidget::Item{ border:none;color:white;}"
    "QTreeWidget::Item:hover{background:rgb(63,63,70);}QTreeWidget::item:selected{border:1px solid rgb(63,63,70);"
    "border-bottom-color:rgb(247, 105, 0)}";
const char* const kMenuBarStyle =
    "QMenuBar{background-color:rgb(30,30,30); color:white; font-size:20px}QMenuBar::item:selected{"
    "background-color:rgb(82,82,85);color:white}QMenuBar::item:pressed{background-color:rgb(247,105,0)}";
const char* const kFlexStyle =
    "QPushButton{background-color:rgb(40,40,40);}QPushButton:hover{background-color:rgb(50,50,50);border:none;"
    "color:white;border:none;color:white; }";
const char* const kDataLoggingStyle =
    "QPushButton{ border:none;color:rgb(190,190,190);font-size:15px;min-height:25px;min-width:80px;"
    "background-color:rgb(60,60,60);}QPushButton:hover {background-color:rgb(82,82,85);}QPushButton:pressed {"
    "background-color:rgb(247, 105, 0);}";
const char* const kRunButtonStyle =
    "QPushButton{border:none;color:white;font-size:13px;background-color:rgb(60,60,60);text-align:left;"
    "padding-left:8px}QPushButton:hover{background-color:rgb(82,82,85);}QPushButton:pressed{"
    "background-color:rgb(247, 105, 0);}";
// onTranslationEnglish loads this translation file.
const char* const kTranslationResource = ":/image/KOR3D910_zh_CN.qm";
// The connection window is stored in toolWindows_ under this key.
const char* const kConnectionWindow = "connection";

// The three switching clicks must fall within this time before the count starts over.
constexpr int kSwitchWindowMs = 3000;
// The frame counter is read and reset once per tick, so the number shown is frames per second.
constexpr int kFpsMs = 1000;
// The running button's icon flips once per tick.
constexpr int kGlintMs = 500;

}  // namespace

MainWindow::MainWindow(GlobalParams* params, const Platform* platform, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()), params_(params), platform_(platform) {
    // setupUi must run first, because everything after it uses ui_'s widgets.
    ui_->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/image/resources/corvane_icon.ico")));

    FramelessWindow::Style chrome;
    chrome.title = titleText();
    chrome.minimum = minimumSize();
    frame_ = new FramelessWindow(this, chrome);
    titleBar_ = frame_->titleBar();
    // The frame's close button quits the application through onButtonCloseClicked.
    frame_->setCloseAction([this] { onButtonCloseClicked(); });

    buildMenuBar();
    ui_->treeWidget->setStyleSheet(QLatin1String(kTreeStyle));
    for (QPushButton* flex : {ui_->pushButton_flex, ui_->pushButton_flex_2}) {
        flex->setStyleSheet(QLatin1String(kFlexStyle));
        flex->setIconSize(QSize(20, 20));
    }
    ui_->pushButton_flex->setIcon(QIcon(QStringLiteral(":/image/resources/left.png")));
    ui_->pushButton_flex_2->setIcon(QIcon(QStringLiteral(":/image/resources/right.png")));
    ui_->LinSaveCount->setStyleSheet(QStringLiteral("QLineEdit{border:none;background-color:rgb(60,60,60);}"));
    for (QPushButton* run : {ui_->Btn2DOffenRun, ui_->Btn2DSingleRun}) {
        run->setStyleSheet(QLatin1String(kRunButtonStyle));
        run->setIconSize(QSize(22, 22));
    }
    ui_->Btn2DOffenRun->setIcon(QIcon(QStringLiteral(":/image/resources/开始.png")));
    ui_->Btn2DSingleRun->setIcon(QIcon(QStringLiteral(":/image/resources/单次.png")));
    ui_->MinColorBtn->setIcon(QIcon(QStringLiteral(":/image/resources/调色板.png")));
    ui_->MaxColorBtn->setIcon(QIcon(QStringLiteral(":/image/resources/调色板.png")));
    ui_->BtnDataLogging->setIcon(QIcon(QStringLiteral(":/image/resources/write.png")));

    buildDeviceTree();
    // Before any device reports a type, the panel shows the distance captions for simple depth.
    setMeasurePanel(KOR3D_OUTPUT_SIMPLE_DEPTH);
    setupLiveView();

    connect(params_, &GlobalParams::setConnectOK, this, &MainWindow::setConnectFlag);
    // ProfileActions gets a callback that stops continuous measurement before it works.
    profiles_ = new ProfileActions(params_, this, [this] { StopRun(); }, this);
    connect(saveNetworkAction_, &QAction::triggered, this, &MainWindow::actionSaveIP_triggered);
    connect(saveUserAction_, &QAction::triggered, this, &MainWindow::actionSave_triggered);
    connect(factoryResetAction_, &QAction::triggered, this, &MainWindow::action_6_triggered);
    // Applying settings from a data file makes the open settings windows reload.
    connect(dataFiles_, &DataFiles::settingsApplied, this, &MainWindow::reloadSettingsWindows);

    // The switch timer is started by the first counted click, not here.
    switchTimer_.setInterval(kSwitchWindowMs);
    connect(&switchTimer_, &QTimer::timeout, this, &MainWindow::changeDeviceTimerOut);
    setupLinkHealth();
    // linkClock_ supplies the millisecond times that LinkHealth::update compares.
    linkClock_.start();
    fpsTimer_.setInterval(kFpsMs);
    connect(&fpsTimer_, &QTimer::timeout, this, &MainWindow::fpsTimerOut);
    fpsTimer_.start();
    glintTimer_.setInterval(kGlintMs);
    connect(&glintTimer_, &QTimer::timeout, this, &MainWindow::glintTimerOut);
    glintTimer_.start();

    // The firmware worker and its thread live as long as the window.
    firmwareWorker_ = std::make_unique<kor910::FirmwareWorker>(params_);

    // The connection window opens at start-up, and the hardware check may then warn.
    openCommunicationSettings();
    checkHardware();

    // The save count accepts whole numbers from 0 to 100000.
    ui_->LinSaveCount->setValidator(new QIntValidator(0, 100000, this));
    ui_->BtnDataLogging->setStyleSheet(QLatin1String(kDataLoggingStyle));

    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    ui_->treeWidget->setFocusPolicy(Qt::NoFocus);
    connect(ui_->treeWidget, &QTreeWidget::itemPressed, this, &MainWindow::onTreeItemPressed);
    connect(ui_->treeWidget, &QTreeWidget::itemClicked, this, &MainWindow::onTreeItemClicked);
    // The viewport filter records which mouse button pressed a tree item, and the window's own
    // filter sees key presses.
    ui_->treeWidget->viewport()->installEventFilter(this);
    installEventFilter(this);
}

MainWindow::~MainWindow() {
    // The filters would otherwise see the children's last events after the form is gone.
    ui_->treeWidget->viewport()->removeEventFilter(this);
    removeEventFilter(this);
    // Only onTranslationEnglish installs the translator, and it leaves language_ at EN. Any
    // non-empty code other than ZH removes the translator before the window goes.
    if (!language_.isEmpty() && language_ != QLatin1String("ZH")) {
        QCoreApplication::removeTranslator(&translator_);
    }
}

// ---- Construction helpers --------------------------------------------------------------------------

QString MainWindow::titleText() const {
    return tr("KOR3D910 客户端 V%1").arg(QStringLiteral(KOR910_VERSION_TEXT));
}

void MainWindow::buildMenuBar() {
    // Built once; a language change re-translates the same actions (retranslateMenus).
    menuBar_ = new QMenuBar(ui_->centralwidget);
    // A non-native bar stays inside the frameless window instead of moving to a platform's global
    // menu bar.
    menuBar_->setNativeMenuBar(false);
    menuBar_->setStyleSheet(QLatin1String(kMenuBarStyle));

    // Texts start empty and retranslateMenus fills them, so the same code serves both languages.
    fileMenu_ = menuBar_->addMenu(QString());
    exportAction_ = fileMenu_->addAction(QIcon(QStringLiteral(":/image/resources/daochu.png")), QString());
    importAction_ = fileMenu_->addAction(QIcon(QStringLiteral(":/image/resources/daoru.png")), QString());
    saveNetworkAction_ = fileMenu_->addAction(QIcon(QStringLiteral(":/image/resources/网络.png")), QString());
    saveUserAction_ = fileMenu_->addAction(QIcon(QStringLiteral(":/image/resources/保存.png")), QString());
    factoryResetAction_ = fileMenu_->addAction(QIcon(QStringLiteral(":/image/resources/reset.png")), QString());

    aboutMenu_ = menuBar_->addMenu(QString());
    aboutAction_ = aboutMenu_->addAction(QIcon(QStringLiteral(":/image/resources/关于.png")), QString());
    connect(aboutAction_, &QAction::triggered, this, &MainWindow::showAbout);

    languageMenu_ = menuBar_->addMenu(QString());
    chineseAction_ = languageMenu_->addAction(QIcon(QStringLiteral(":/image/resources/reset.png")), QString());
    englishAction_ = languageMenu_->addAction(QIcon(QStringLiteral(":/image/resources/reset.png")), QString());
    connect(chineseAction_, &QAction::triggered, this, &MainWindow::onTranslationChinese);
    connect(englishAction_, &QAction::triggered, this, &MainWindow::onTranslationEnglish);

    retranslateMenus();
    ui_->topLayout->insertWidget(0, menuBar_);
}

void MainWindow::retranslateMenus() {
    fileMenu_->setTitle(tr("文件"));
    exportAction_->setText(tr("导出配置文件"));
    importAction_->setText(tr("导入配置文件"));
    saveNetworkAction_->setText(tr("保存网络配置"));
    saveUserAction_->setText(tr("保存用户配置"));
    factoryResetAction_->setText(tr("恢复出厂设置"));
    aboutMenu_->setTitle(tr("关于"));
    aboutAction_->setText(tr("关于"));
    languageMenu_->setTitle(tr("语言"));
    chineseAction_->setText(tr("中文"));
    englishAction_->setText(tr("英文"));
}

void MainWindow::buildDeviceTree() {
    QTreeWidget* tree = ui_->treeWidget;
    tree->clear();
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setIndentation(14);  // room for the longer English entries

    const auto makeItem = [](const QString& text, int kind) {
        auto* item = new QTreeWidgetItem(QStringList{text});
        // kKindRole holds each entry's kind, and onTreeItemClicked dispatches on it.
        item->setData(0, kKindRole, kind);
        return item;
    };
    deviceList_ = makeItem(tr("设备列表"), KindDeviceList);
    deviceList_->addChild(makeItem(tr("添加设备"), KindAddDevice));
    QTreeWidgetItem* configuration = makeItem(tr("配置"), KindConfiguration);
    configuration->addChild(makeItem(tr("基础配置"), KindBasicConfig));
    configuration->addChild(makeItem(tr("I / O配置"), KindIOConfig));
    configuration->addChild(makeItem(tr("滤波器配置"), KindFilterConfig));
    configuration->addChild(makeItem(tr("敏感区域配置"), KindSensitiveArea));
    QTreeWidgetItem* other = makeItem(tr("其他功能"), KindOtherFunction);
    other->addChild(makeItem(tr("修改 I P"), KindModifyIP));
    other->addChild(makeItem(tr("自动搜索设备"), KindSearchDevice));
    other->addChild(makeItem(tr("固件升级"), KindUpgrade));
    other->addChild(makeItem(tr("修改本地IP"), KindChangeLocalIP));
    tree->addTopLevelItem(deviceList_);
    tree->addTopLevelItem(configuration);
    tree->addTopLevelItem(other);
    tree->expandAll();
}

QTreeWidgetItem* MainWindow::deviceListItem() const {
    return deviceList_;
}

QString MainWindow::deviceEntryText(uint8_t handle) const {
    // removeDeviceEntry finds entries by this text, and applyLanguage rebuilds the tree so the
    // texts stay in the current language.
    return (params_->isChinese() ? QStringLiteral("设备") : QStringLiteral("Device")) + QString::number(handle);
}

void MainWindow::addDeviceEntry(uint8_t handle) {
    // Device entries stay in handle order ahead of "添加设备". With handles 0, 1, 2 ... connected in
    // order this is position = handle; with a gap (one removed) it still lands in the list.
    int position = 0;
    // With children Device0, Device2 and Add, adding 1 sets position 1 at Device0 and stays there
    // past Device2, giving 0, 1, 2, Add. Adding 3 lands after Device2, still before Add.
    for (int i = 0; i < deviceList_->childCount(); ++i) {
        const QTreeWidgetItem* child = deviceList_->child(i);
        if (child->data(0, kKindRole).toInt() != KindDevice) {
            continue;
        }
        const int other = child->data(0, kHandleRole).toInt();
        if (other == handle) {
            return;  // already listed
        }
        if (other < handle) {
            position = i + 1;
        }
    }
    auto* item = new QTreeWidgetItem(QStringList{deviceEntryText(handle)});
    item->setData(0, kKindRole, KindDevice);
    item->setData(0, kHandleRole, handle);
    deviceList_->insertChild(position, item);
    deviceList_->setExpanded(true);
}

void MainWindow::removeDeviceEntry(uint8_t handle) {
    const QString text = deviceEntryText(handle);
    // Walking backwards keeps takeChild from shifting entries not yet visited, and every matching
    // entry is removed.
    for (int i = deviceList_->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = deviceList_->child(i);
        if (child->data(0, kKindRole).toInt() == KindDevice && child->text(0) == text) {
            delete deviceList_->takeChild(i);
        }
    }
}

void MainWindow::checkHardware() {
    if (platform_ == nullptr) {
        return;
    }
    // No warning is possible without a platform.
    if (hardwareTooLow(platform_->totalPhysicalMemory(), platform_->processorCount())) {
        params_->showWarning(MessageId::ComputerTooLow);
    }
}

// ---- Status bar and measurement panel ------------------------------------------------------------

void MainWindow::refreshStatusBar() {
    KOR910Device* device = params_->currentDevice();
    // A connected current device fills every label from its stored address and identity.
    if (device != nullptr) {
        ui_->label_IP->setText(device->ip());
        ui_->label_Port->setText(QString::number(device->port()));
        ui_->label_nowDevice->setText(deviceEntryText(device->handle()));
        ui_->connectStatus->setText(tr("已连接(Ethernet)"));
        ui_->connectStatus->setStyleSheet(QStringLiteral("color: rgb(170, 255, 127)"));
        ui_->softwareVersion->setText(device->version());
        ui_->serialNumber->setText(device->serialNumber());
        return;
    }
    ui_->connectStatus->setText(tr("已断开"));
    ui_->connectStatus->setStyleSheet(QStringLiteral("color: rgb(255, 85, 127)"));
    // Nothing of a removed device stays on show.
    for (QLabel* label : {ui_->label_IP, ui_->label_Port, ui_->label_nowDevice, ui_->softwareVersion,
                          ui_->serialNumber}) {
        label->clear();
    }
}

void MainWindow::setMeasurePanel(uint32_t type) {
    // Every type other than amplitude shows the distance captions. The average-amplitude widget is
    // hidden while amplitudes are shown.
    amplitudePanel_ = type == KOR3D_OUTPUT_AMPLITUDE;
    applyPanelCaptions();
    ui_->AverAmplitudeWidget->setVisible(!amplitudePanel_);
}

void MainWindow::applyPanelCaptions() {
    if (amplitudePanel_) {
        ui_->LabAverDistanceCaption->setText(tr("平均幅值："));
        ui_->LabMaxDistanceCaption->setText(tr("最大幅值："));
        ui_->LabMinDistanceCaption->setText(tr("最小幅值："));
        for (QLabel* caption : {ui_->LabAverDistanceCaption, ui_->LabMaxDistanceCaption, ui_->LabMinDistanceCaption}) {
            caption->setToolTip(QString());
        }
        return;
    }
    ui_->LabAverDistanceCaption->setText(tr("平均距离："));
    ui_->LabMaxDistanceCaption->setText(tr("最大距离："));
    ui_->LabMinDistanceCaption->setText(tr("最小距离："));
    for (QLabel* caption : {ui_->LabAverDistanceCaption, ui_->LabMaxDistanceCaption, ui_->LabMinDistanceCaption}) {
        caption->setToolTip(tr("单位：mm"));
    }
}

void MainWindow::setImagingModeButtons(uint32_t type) {
    // A type outside these three leaves all three buttons unchecked.
    ui_->RBtnGrayscale->setChecked(type == KOR3D_OUTPUT_AMPLITUDE);
    ui_->RBtnDistanceFull->setChecked(type == KOR3D_OUTPUT_FULL_DEPTH);
    ui_->RBtnDistanceSimple->setChecked(type == KOR3D_OUTPUT_SIMPLE_DEPTH);
}

// ---- Connection lifecycle ------------------------------------------------------------------------

CommunicationSettings* MainWindow::communicationSettings() const {
    // This is null when the window is not open or is of another class.
    return qobject_cast<CommunicationSettings*>(toolWindows_.value(QLatin1String(kConnectionWindow)).data());
}

void MainWindow::connectTo(const QString& ip, const QString& port) {
    openCommunicationSettings();
    CommunicationSettings* settings = communicationSettings();
    // The caller still gets connectionFinished(false) when the window could not be made.
    if (settings == nullptr) {
        emit connectionFinished(false);
        return;
    }
    // UniqueConnection keeps repeated calls from forwarding one connectFinished several times.
    connect(settings, &CommunicationSettings::connectFinished, this, &MainWindow::connectionFinished,
            Qt::UniqueConnection);
    settings->connectTo(ip, port);
}

void MainWindow::openCommunicationSettings() {
    openToolWindow(QLatin1String(kConnectionWindow));
}

QWidget* MainWindow::toolWindow(const QString& name) const {
    return toolWindows_.value(name).data();
}

QWidget* MainWindow::openToolWindow(const QString& name) {
    QWidget* window = toolWindows_.value(name).data();
    // An open window is reused. An unknown name or a failed create returns null and emits nothing.
    if (window == nullptr) {
        const ToolWindowEntry* entry = ToolWindows::find(name);
        if (entry == nullptr) return nullptr;
        window = entry->create(ToolWindowContext{params_, platform_, this});
        if (window == nullptr) return nullptr;
        adoptToolWindow(name, window);
    }
    const QRect frame = geometry();
    // Hiding and then showing normally restores a minimised window; raise brings it to the front
    // over the main window it is centred on.
    window->move(frame.center() - QPoint(window->width() / 2, window->height() / 2));
    window->hide();
    window->showNormal();
    window->raise();
    // The signal fires on every open, not only on creation.
    emit toolWindowOpened(name, window);
    return window;
}

void MainWindow::adoptToolWindow(const QString& name, QWidget* window) {
    toolWindows_.insert(name, window);
    const QMetaObject* meta = window->metaObject();
    // Language changes reach the window's ChangeLanguge(QString) slot, when it has one.
    if (meta->indexOfSlot("ChangeLanguge(QString)") >= 0) {
        // Old-style string connects are used because the window's class is known only through its
        // meta-object.
        connect(this, SIGNAL(ChangeLanguge(QString)), window, SLOT(ChangeLanguge(QString)));
    }
    // A window that measures (the point cloud) asks the main window to start.
    if (meta->indexOfSignal("RunAll()") >= 0) connect(window, SIGNAL(RunAll()), this, SLOT(RunAll()));
    // A window that cannot resume continuous measurement after pausing it asks to stop it.
    if (meta->indexOfSignal("StopRun()") >= 0) {
        connect(window, SIGNAL(StopRun()), this, SLOT(StopRun()));
    }
    // The window's close…() signal: it has closed and goes.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0 &&
            method.name().startsWith("close")) {
            // toolWindowClosed finds the window through sender(), so this connection needs no
            // argument.
            connect(window, method, this, metaObject()->method(metaObject()->indexOfSlot("toolWindowClosed()")));
            break;
        }
    }
}

QWidget* MainWindow::openNamedWindow(const QString& name) {
    if (name == QLatin1String("debug")) {
        // The debug window comes through the password dialog, so this returns whatever is
        // registered under "debug" afterwards.
        openDebug();
        return toolWindow(name);
    }
    // Names that match tree entries go through openTreeWindow, so its busy guards and reloads
    // apply. Any other name opens directly.
    static const QMap<QString, int> kTreeKinds{{QStringLiteral("basic"), KindBasicConfig},
                                               {QStringLiteral("io"), KindIOConfig},
                                               {QStringLiteral("filter"), KindFilterConfig},
                                               {QStringLiteral("roi"), KindSensitiveArea},
                                               {QStringLiteral("firmware"), KindUpgrade},
                                               {QStringLiteral("ip"), KindModifyIP},
                                               {QStringLiteral("search"), KindSearchDevice},
                                               {QStringLiteral("local-ip"), KindChangeLocalIP}};
    const auto kind = kTreeKinds.constFind(name);
    if (kind == kTreeKinds.constEnd()) return openToolWindow(name);
    openTreeWindow(kind.value());
    return toolWindow(name);
}

void MainWindow::openDebug() {
    // The password dialog each time; the debug window opens behind it.
    QWidget* dialog = openToolWindow(QStringLiteral("debug"));
    if (auto* superUser = qobject_cast<SuperUser*>(dialog)) {
        // UniqueConnection keeps repeated openings from stacking connections.
        connect(superUser, &SuperUser::accepted, this, &MainWindow::showDebugSetting, Qt::UniqueConnection);
    }
}

void MainWindow::showDebugSetting() {
    const QString name = QLatin1String(kDebugWindow);
    auto* window = qobject_cast<DebugSetting*>(toolWindow(name));
    // The first opening builds the window, and later ones make the existing window read the device
    // again.
    if (window == nullptr) {
        window = new DebugSetting(params_, this);  // reads the device as it opens
        adoptToolWindow(name, window);
    } else {
        window->reload();
    }
    window->move(geometry().center() - QPoint(window->width() / 2, window->height() / 2));
    window->hide();
    window->showNormal();
    window->raise();
}

void MainWindow::reloadSettingsWindows() {
    // Only the settings windows that declare reload() are refreshed.
    for (const char* name : {"basic", "io", "filter", "roi"}) {
        QWidget* window = toolWindow(QLatin1String(name));
        if (window != nullptr && window->metaObject()->indexOfMethod("reload()") >= 0) {
            QMetaObject::invokeMethod(window, "reload");
        }
    }
}

// Each menu action runs one ProfileActions action.
void MainWindow::actionSaveIP_triggered() { profiles_->run(settings::ProfileAction::SaveNetwork); }
void MainWindow::actionSave_triggered() { profiles_->run(settings::ProfileAction::SaveUser); }
void MainWindow::actionClear_triggered() { profiles_->run(settings::ProfileAction::ClearUser); }
void MainWindow::action_6_triggered() { profiles_->run(settings::ProfileAction::RestoreFactory); }

void MainWindow::toolWindowClosed() {
    auto* window = qobject_cast<QWidget*>(sender());
    for (auto it = toolWindows_.begin(); it != toolWindows_.end(); ++it) {
        if (it.value() == window) {
            // The entry is erased by value because the window may be stored under any name.
            toolWindows_.erase(it);
            break;
        }
    }
    // deleteLater is used because this call comes from the window's own signal.
    if (window != nullptr) window->deleteLater();
}

void MainWindow::closeCommunicationSetting() {
    if (QWidget* window = toolWindow(QLatin1String(kConnectionWindow))) {
        // The entry is removed before deletion, so lookups stop returning a dying window.
        toolWindows_.remove(QLatin1String(kConnectionWindow));
        window->deleteLater();
    }
}

void MainWindow::dropDevice(uint8_t id) {
    // Every failed connection stage comes here. The device is removed from params, from the tree
    // and from the status bar, and then the user is warned.
    params_->removeDevice(id);
    removeDeviceEntry(id);
    refreshStatusBar();
    params_->showWarning(MessageId::DeviceInfoFailed);
}

void MainWindow::setConnectFlag() {
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr || device->commands() == nullptr) {
        ConnectionLog().append(QStringLiteral("kor910 is nullptr"));
        return;
    }
    // The cursor shows busy while the worker runs jobs. UniqueConnection matters because each
    // connection passes through here.
    connect(device->commands(), &CommandWorker::busyChanged, this,
            [this](bool busy) { setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor); }, Qt::UniqueConnection);
    // Every read is tried, in this order, on the device's worker.
    auto identity = std::make_shared<Identity>();
    QPointer<KOR910Device> target(device);
    device->commands()->submit(
        QStringLiteral("connection start"),
        [identity](const CommandContext& c) {
            identity->versionOk = KOR3D_GetDeviceVersion(c.handle(), identity->version) == KOR3D_OK;
            identity->snOk = KOR3D_GetDeviceSN(c.handle(), identity->sn) == KOR3D_OK;
            identity->typeOk = KOR3D_GetOutputDataType(c.handle(), &identity->type) == KOR3D_OK;
            const bool ok = identity->versionOk && identity->snOk && identity->typeOk;
            return CommandResult{ok, uint8_t(ok ? KOR3D_OK : KOR3D_FAILED), {}};
        },
        this, [this, identity, target](const CommandResult&) {
            // The reply ignores the CommandResult, and startDevice decides from the three flags.
            if (target != nullptr) startDevice(target, *identity);
        });
}

void MainWindow::startDevice(KOR910Device* device, const Identity& identity) {
    const ConnectionLog log;
    const uint8_t id = device->handle();
    // Each failure logged; any failure removes the device again.
    if (!identity.versionOk) log.append(QStringLiteral("GetDeviceVersion: Error"));
    if (!identity.snOk) log.append(QStringLiteral("GetDeviceSN: Error"));
    if (!identity.typeOk) log.append(QStringLiteral("GetOutputDataType: Error"));
    // Any one failed read removes the device, after every failure has been logged.
    if (!identity.versionOk || !identity.snOk || !identity.typeOk) {
        dropDevice(id);
        return;
    }
    const uint32_t type = identity.type;
    device->setVersion(versionText(identity.version));
    device->setSerialNumber(serialNumberText(identity.sn, sizeof(identity.sn)));
    // The output type is stored before the panel and buttons are set from it.
    device->setOutputDataType(type);
    log.append(QStringLiteral("Device%1 %2:%3 version %4 SN %5")
                   .arg(id)
                   .arg(device->ip())
                   .arg(device->port())
                   .arg(device->version(), device->serialNumber()));

    setMeasurePanel(type);
    setImagingModeButtons(type);
    // The ROI state stays off until the ROI reads report otherwise.
    params_->setRoiState(false);
    ui_->lableROI->setText(tr("ROI状态：关闭"));

    // Both ROI groups and the point-cloud mode, on the device's worker; the tables are read
    // into a copy that comes back with the answer.
    struct RoiReads {
        roi::RoiTables tables;
        roi::ConnectRoiResult result;
    };
    auto reads = std::make_shared<RoiReads>();
    // The worker fills a copy of the tables, so params_'s tables change only on the GUI side, in
    // takeRoiTables.
    reads->tables = params_->roiTables();
    uint8_t version[6];
    // identity is only a reference that the job cannot keep, so the version bytes go into an array
    // that the lambda captures by value.
    std::copy(std::begin(identity.version), std::end(identity.version), version);
    const PointCloudMode pointCloud = params_->pointCloudMode();
    QPointer<KOR910Device> target(device);
    device->commands()->submit(
        QStringLiteral("connection start: ROI configuration"),
        [reads, version, pointCloud](const CommandContext& c) {
            reads->result = roi::readRoisAtConnect(c.handle(), version, reads->tables);
            // The point-cloud mode's result is not examined: the camera keeps its own otherwise.
            if (reads->result.ok)
                KOR3D_SetPointCloudMode(c.handle(), uint8_t(pointCloud.enable), uint8_t(pointCloud.mode));
            return CommandResult{reads->result.ok, uint8_t(reads->result.ok ? KOR3D_OK : KOR3D_FAILED), {}};
        },
        this, [this, reads, target, id](const CommandResult&) {
            if (target == nullptr) return;
            // A failed ROI read removes the device, so it is never listed.
            if (!reads->result.ok) {
                ConnectionLog().append(QStringLiteral("GetROIConfById: Error"));
                dropDevice(id);
                return;
            }
            params_->takeRoiTables(reads->tables);
            // Only a true state is applied, because the state was already set off above.
            if (reads->result.roiState) {
                params_->setRoiState(true);
                ui_->lableROI->setText(tr("ROI状态：开启"));
            }
            // This runs only after the ROI reads succeed.
            finishDeviceStart(target);
        });
}

void MainWindow::finishDeviceStart(KOR910Device* device) {
    const uint8_t id = device->handle();
    refreshStatusBar();
    // UniqueConnection keeps a repeated start of the same object from doubling the connections.
    connect(device, &KOR910Device::setDisconnected, this, &MainWindow::Socketdisconnect, Qt::UniqueConnection);
    connect(device, &KOR910Device::ShowImg, this, &MainWindow::ShowImg, Qt::UniqueConnection);

    // The tree lists the device only now, after every stage has succeeded.
    addDeviceEntry(id);

    // Without a platform the bandwidth goes unchecked.
    if (platform_ != nullptr && !bandwidthSufficient(device->ip(), platform_->adapters())) {
        params_->showWarning(tr("当前网络带宽小于1Gbps!"));
    }

    // The library starts every link with its own edge filter; the one the user wrote last is kept
    // in the filter window's file.
    const settings::EdgeFilterFile edgeFile;
    // The filter file is read here and captured by value, and the worker writes it. No reply is
    // attached, so a failure is not shown here.
    device->commands()->submit(QStringLiteral("edge filter from its file"), [edgeFile](const CommandContext& c) {
        const bool ok = settings::applyEdgeFilterFile(c.handle(), edgeFile) != settings::Notice::WriteFailed;
        return CommandResult{ok, uint8_t(ok ? KOR3D_OK : KOR3D_FAILED), {}};
    });

    applyPanelCaptions();
    refreshStatusBar();
    update();
    // deviceStarted is emitted last, once the device is listed and the status bar is current.
    emit deviceStarted(id);
}

void MainWindow::Socketdisconnect(int device_id) {
    if (!params_->hasDevice()) {
        return;
    }
    // A device already gone (a second report of the same loss) is not removed twice.
    if (device_id < 0 || device_id >= GlobalParams::kMaxDevices ||
        params_->findDeviceIndex(static_cast<uint8_t>(device_id)) == 255) {
        return;
    }
    const uint8_t id = static_cast<uint8_t>(device_id);
    // When the lost device was the one measuring continuously, the run flag and the button are
    // reset before removal.
    if (id == params_->currentDeviceId() && params_->continuousRunning()) {
        params_->setContinuousRunning(false);
        ui_->Btn2DOffenRun->setIcon(QIcon(QStringLiteral(":/image/resources/开始.png")));
        ui_->Btn2DOffenRun->setText(tr(" 连续测量"));
    }
    params_->removeDevice(id);
    removeDeviceEntry(id);
    refreshStatusBar();
    ConnectionLog().append(QStringLiteral("Disconnect ID: %1").arg(id));
    params_->showWarning(tr("设备连接已断开!") + QStringLiteral("ID: ") + QString::number(id));
}

void MainWindow::onDeviceEntryClicked(uint8_t id) {
    // Clicking the current device does nothing.
    if (id == params_->currentDeviceId()) {
        return;
    }
    const uint8_t code = params_->busyState(guard::SwitchAllowed);
    if (code != busy::kIdle) {
        params_->showBusy(code);
        return;
    }
    // Three clicks within the switch window switch; fewer only count.
    if (switchClicks_ < kSwitchClicks - 1) {
        // With kSwitchClicks of three, the first click starts the timer and counts 1 and the
        // second counts 2. The third finds 2 not below 2 and switches.
        if (switchClicks_ == 0) {
            switchTimer_.start();
        }
        ++switchClicks_;
        params_->showPrompt(tr("请连击3次，当前点击: ") + QString::number(switchClicks_));
        return;
    }
    bool paused = false;
    const uint8_t running = params_->busyState(guard::Everything);
    // Continuous measurement on the old device is put on standby and resumed on the new one later.
    // Any other busy state refuses the switch.
    if (running == busy::kContinuous) {
        sendRunMode(params_->currentDevice(), KOR3D_RUN_STANDBY);
        paused = true;
    } else if (running != busy::kIdle) {
        params_->showBusy(running);
        return;
    }
    // The count and timer are cleared, so the next switch needs fresh clicks.
    switchClicks_ = 0;
    switchTimer_.stop();
    params_->switchDevice(id);
    refreshStatusBar();

    KOR910Device* device = params_->currentDevice();
    // Without a worker, the status bar is the only thing updated.
    if (device == nullptr || device->commands() == nullptr) {
        return;
    }
    // The new device's output type, and continuous measurement again when it was paused.
    // Then the ROI group and the ROI configurations of the new device (the drawing table rebuilt
    // from them), on a copy of the tables that comes back with the answer.
    struct Reads {
        uint8_t type = 0;
        bool typeOk = false;
        bool resumed = true;
        roi::RoiTables tables;
        roi::ConnectRoiResult rois;
    };
    auto reads = std::make_shared<Reads>();
    reads->tables = params_->roiTables();
    QPointer<KOR910Device> target(device);
    device->commands()->submit(
        QStringLiteral("device switch"),
        [reads, paused](const CommandContext& c) {
            // The ROIs are reread only after the type read succeeds.
            reads->typeOk = KOR3D_GetOutputDataType(c.handle(), &reads->type) == KOR3D_OK;
            if (reads->typeOk) reads->rois = roi::rereadRoisOnSwitch(c.handle(), reads->tables);
            const bool ok = reads->typeOk && reads->rois.ok;
            // Measurement resumes on the new device only when every read succeeded. resumed stays
            // true when nothing was paused.
            if (ok && paused) reads->resumed = KOR3D_SetRunMode(c.handle(), KOR3D_RUN_CONTINUOUS) == KOR3D_OK;
            return CommandResult{ok, uint8_t(ok ? KOR3D_OK : KOR3D_FAILED), {}};
        },
        this, [this, reads, target, id](const CommandResult&) {
            if (target == nullptr) return;
            if (!reads->typeOk || !reads->rois.ok) {
                dropDevice(id);
                return;
            }
            params_->takeRoiTables(reads->tables);
            // The ROI window rebuilds its drawing from the newly taken tables.
            if (QWidget* roiWindow = toolWindow(QStringLiteral("roi")))
                QMetaObject::invokeMethod(roiWindow, "reloadFromDevice");
            params_->setRoiState(reads->rois.roiState);
            ui_->lableROI->setText(reads->rois.roiState ? tr("ROI状态：开启") : tr("ROI状态：关闭"));
            target->setOutputDataType(reads->type);
            // The panel follows the type only if this device is still current.
            if (target == params_->currentDevice()) {
                setImagingModeButtons(reads->type);
                setMeasurePanel(reads->type);
            }
            // A failed resume leaves the run flag set, so StopRun puts the device on standby and
            // resets the button.
            if (!reads->resumed) StopRun();
            params_->showPrompt(tr("设备切换成功!"));
        });
}

void MainWindow::changeDeviceTimerOut() {
    // For example, two clicks followed by three quiet seconds start the count over.
    switchClicks_ = 0;
    switchTimer_.stop();
}

// ---- Measurement --------------------------------------------------------------------------------

void MainWindow::StopRun() {
    if (!params_->continuousRunning()) {
        return;
    }
    if (KOR910Device* device = params_->currentDevice()) {
        // Without a current device, only the button and flags are reset.
        sendRunMode(device, KOR3D_RUN_STANDBY);
    }
    ui_->Btn2DOffenRun->setIcon(QIcon(QStringLiteral(":/image/resources/开始.png")));
    ui_->Btn2DOffenRun->setText(tr(" 连续测量"));
    params_->setContinuousRunning(false);
    params_->showPrompt(tr("连续测量已停止!"));
}

void MainWindow::fpsTimerOut() {
    if (KOR910Device* device = params_->currentDevice()) {
        ui_->LabFPS->setText(QString::number(device->takeFrameCount()) + QStringLiteral(" FPS"));
    }
    refreshLinkHealth();
}

void MainWindow::setupLinkHealth() {
    linkHealthLabel_ = new QLabel(this);
    linkHealthLabel_->setObjectName(QStringLiteral("LabLinkHealth"));
    // Beside the serial number, before the spacer that fills the bar.
    QWidget* bar = ui_->serialNumber->parentWidget();
    // The lambda receives itself so that it can search nested layouts. It adds 24 pixels of
    // spacing and then the label right after the serial number.
    const auto insertAfterSerial = [this](QLayout* layout, const auto& self) -> bool {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->widget() == ui_->serialNumber) {
                if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
                    box->insertSpacing(i + 1, 24);
                    box->insertWidget(i + 2, linkHealthLabel_);
                    return true;
                }
                return false;
            }
            if (item->layout() != nullptr && self(item->layout(), self)) return true;
        }
        return false;
    };
    if (bar->layout() == nullptr || !insertAfterSerial(bar->layout(), insertAfterSerial)) {
        // If no box layout holds the serial number, the label is only parented to the bar, outside
        // any layout.
        linkHealthLabel_->setParent(bar);
    }
}

void MainWindow::refreshLinkHealth() {
    KOR910Device* device = params_->currentDevice();
    KOR3D_LinkStats stats{};
    // A failed read forgets the device, so the next good read starts a new rate.
    if (device == nullptr || KOR3D_GetLinkStats(device->handle(), &stats) != KOR3D_OK) {
        linkHealthLabel_->clear();
        linkHealthLabel_->setToolTip(QString());
        linkHealthDevice_ = KOR3D_NO_DEVICE;
        return;
    }
    // A different device resets the rate, so no rate mixes two devices' counters.
    if (device->handle() != linkHealthDevice_) {
        linkHealth_.reset();
        linkHealthDevice_ = device->handle();
    }
    const kor910::LinkHealthFigures figures = linkHealth_.update(stats, linkClock_.elapsed());
    linkHealthLabel_->setText(kor910::LinkHealth::summary(figures));
    // Loss or drops catch the eye; a clean link stays in the bar's own colour.
    linkHealthLabel_->setStyleSheet(figures.lost + figures.dropped > 0 ? QStringLiteral("color: rgb(255, 170, 0)")
                                                                       : QString());
    linkHealthLabel_->setToolTip(kor910::LinkHealth::details(stats));
}

void MainWindow::glintTimerOut() {
    // The phase flips every 500 ms. The icon alternates only while measuring, making one stop-icon
    // cycle take a second.
    blinkPhase_ = !blinkPhase_;
    if (params_->continuousRunning()) {
        ui_->Btn2DOffenRun->setIcon(QIcon(blinkPhase_ ? QStringLiteral(":/image/resources/停止1.png")
                                                      : QStringLiteral(":/image/resources/停止2.png")));
    }
}

void MainWindow::ShowImg(KOR910Device* device) {
    // Frames of other devices, or of a device already removed, are not drawn.
    if (device == nullptr || device != params_->currentDevice()) {
        return;
    }
    liveView_->ShowImg(device);
}

// ---- Device tree --------------------------------------------------------------------------------

void MainWindow::onTreeItemPressed(QTreeWidgetItem* item, int column) {
    Q_UNUSED(column);
    // The event filter records the button before the viewport handles the press, so only
    // right-presses on device entries open the menu.
    if (item == nullptr || lastTreeButton_ != Qt::RightButton || item->data(0, kKindRole).toInt() != KindDevice) {
        return;
    }
    const int id = item->data(0, kHandleRole).toInt();
    QMenu menu(this);
    QAction* disconnect = menu.addAction(params_->isChinese() ? QStringLiteral("断开设备") : QStringLiteral("Disconnect"));
    if (menu.exec(QCursor::pos()) == disconnect) {
        // Choosing Disconnect takes the same path as a lost link.
        Socketdisconnect(id);
    }
}

void MainWindow::onTreeItemClicked(QTreeWidgetItem* item, int column) {
    Q_UNUSED(column);
    if (item == nullptr) {
        return;
    }
    switch (item->data(0, kKindRole).toInt()) {
    case KindAddDevice: {
        const uint8_t code = params_->busyState(guard::DeviceOptional);
        // Continuous measurement is stopped before the connection window opens; other busy states
        // refuse.
        if (code == busy::kContinuous) {
            StopRun();
        } else if (code != busy::kIdle) {
            params_->showBusy(code);
            return;
        }
        // One more than the library takes: a fifth connect is refused by the library itself.
        if (params_->deviceCount() < GlobalParams::kMaxDevices + 1) {
            openCommunicationSettings();
        } else {
            params_->showWarning(MessageId::ComputerTooLow);
        }
        return;
    }
    case KindDevice:
        onDeviceEntryClicked(static_cast<uint8_t>(item->data(0, kHandleRole).toInt()));
        return;
    default:
        // Every other kind goes to openTreeWindow, including the headers, which find no entry
        // there and do nothing.
        openTreeWindow(item->data(0, kKindRole).toInt());
        return;
    }
}

void MainWindow::openTreeWindow(int kind) {
    // The registered window of each entry, and the guard its click asks first. A name with no
    // window registered yet does nothing.
    enum Continuous { Accepted, Stopped };  // what a click does while measuring continuously
    struct Entry {
        int kind;
        const char* name;
        bool guarded;
        Guard guard;
        Continuous continuous;
        bool reloads;
    };
    // Each entry gives a window name, whether its guard is asked, the guard, what a click does
    // during continuous measurement, and whether the window reloads on opening.
    static constexpr Entry kEntries[] = {
        // The settings windows pause measurement themselves while they read the camera.
        {KindBasicConfig, "basic", true, guard::DeviceOptional, Accepted, true},
        {KindIOConfig, "io", true, guard::DeviceOptional, Accepted, true},
        {KindFilterConfig, "filter", true, guard::DeviceOptional, Accepted, true},
        {KindSensitiveArea, "roi", true, guard::MeasuringAllowed, Accepted, false},
        {KindUpgrade, "firmware", true, guard::DeviceOptional, Stopped, false},
        {KindModifyIP, "ip", true, guard::Everything, Stopped, false},
        {KindSearchDevice, "search", false, guard::Everything, Accepted, false},
        {KindChangeLocalIP, "local-ip", false, guard::Everything, Accepted, false},
    };
    for (const Entry& entry : kEntries) {
        if (entry.kind != kind) continue;
        const QString name = QLatin1String(entry.name);
        if (ToolWindows::find(name) == nullptr) return;
        // During continuous measurement, Stopped entries stop it first and Accepted entries open
        // anyway. Any other busy state refuses; unguarded entries open without any check.
        if (entry.guarded) {
            const uint8_t code = params_->busyState(entry.guard);
            if (code == busy::kContinuous && entry.continuous == Stopped) {
                StopRun();
            } else if (code != busy::kIdle && code != busy::kContinuous) {
                params_->showBusy(code);
                return;
            }
        }
        // The ROI window draws on full-depth images: that output first, when a device is there.
        if (kind == KindSensitiveArea && params_->hasDevice() && !ui_->RBtnDistanceFull->isChecked()) {
            // The window opens from the callback given to setImagingMode, not here.
            setImagingMode(KOR3D_OUTPUT_FULL_DEPTH, ui_->RBtnDistanceFull, guard::MeasuringAllowed,
                           [this, name] { openToolWindow(name); });
            return;
        }
        QWidget* window = openToolWindow(name);
        // The settings windows read the device each time they are opened (pausing continuous
        // measurement around the reads themselves).
        if (entry.reloads && window != nullptr && params_->hasDevice()) QMetaObject::invokeMethod(window, "reload");
        return;
    }
}

// ---- Window chrome, panels, menus ---------------------------------------------------------------

void MainWindow::onButtonMinClicked() {
    showMinimized();
}

void MainWindow::onButtonRestoreClicked() {
    frameless::restore(this, titleBar_);
}

void MainWindow::onButtonMaxClicked() {
    frameless::maximise(this, titleBar_);
}

void MainWindow::onButtonCloseClicked() {
    // Closing the main window ends the whole application.
    QCoreApplication::quit();
}

void MainWindow::on_pushButton_flex_clicked() {
    // Each button hides or shows its panel and swaps the arrow and tool tip to match.
    if (ui_->toolPanel->isVisible()) {
        ui_->toolPanel->hide();
        ui_->pushButton_flex->setIcon(QIcon(QStringLiteral(":/image/resources/right.png")));
        ui_->pushButton_flex->setToolTip(tr("展开工具栏"));
    } else {
        ui_->toolPanel->show();
        ui_->pushButton_flex->setIcon(QIcon(QStringLiteral(":/image/resources/left.png")));
        ui_->pushButton_flex->setToolTip(tr("隐藏工具栏"));
    }
}

void MainWindow::on_pushButton_flex_2_clicked() {
    if (ui_->dataPanel->isVisible()) {
        ui_->dataPanel->hide();
        ui_->pushButton_flex_2->setIcon(QIcon(QStringLiteral(":/image/resources/left.png")));
        ui_->pushButton_flex_2->setToolTip(tr("展开数据栏"));
    } else {
        ui_->dataPanel->show();
        ui_->pushButton_flex_2->setIcon(QIcon(QStringLiteral(":/image/resources/right.png")));
        ui_->pushButton_flex_2->setToolTip(tr("隐藏数据栏"));
    }
}

void MainWindow::showAbout() {
    AboutDialog about(this);
    about.move(geometry().center() - QPoint(about.width() / 2, about.height() / 2));
    // exec is modal, so the dialog lives only on this stack frame.
    about.exec();
}

void MainWindow::onTranslationEnglish() {
    // Switching to English works only from Chinese. A failed load changes nothing.
    if (language_ != QLatin1String("ZH")) {
        return;
    }
    if (!translator_.load(QLatin1String(kTranslationResource))) {
        return;
    }
    // Installing the translator also sends LanguageChange, which changeEvent handles by
    // retranslating.
    QCoreApplication::installTranslator(&translator_);
    applyLanguage(QStringLiteral("EN"));
}

void MainWindow::onTranslationChinese() {
    // Switching to Chinese works only from English.
    if (language_ != QLatin1String("EN")) {
        return;
    }
    QCoreApplication::removeTranslator(&translator_);
    applyLanguage(QStringLiteral("ZH"));
}

void MainWindow::applyLanguage(const QString& code) {
    params_->setLanguage(code);
    retranslate();
    // The tree is rebuilt so every entry, including device entries re-added by handle, shows the
    // new language.
    buildDeviceTree();
    for (int i = 0; i < params_->deviceCount(); ++i) {
        addDeviceEntry(params_->deviceAt(i)->handle());
    }
    // language_ is set before the signal, so windows reacting to it see the new code.
    language_ = code;
    emit ChangeLanguge(code);
}

void MainWindow::retranslate() {
    // retranslateUi resets every form text, so the panels' hidden states are read before it runs.
    const bool flexHidden = ui_->toolPanel->isHidden();
    const bool flex2Hidden = ui_->dataPanel->isHidden();
    ui_->retranslateUi(this);
    frame_->setTitle(titleText());
    retranslateMenus();
    // The form's texts are back to their defaults: put the state-dependent ones back.
    ui_->pushButton_flex->setToolTip(flexHidden ? tr("展开工具栏") : tr("隐藏工具栏"));
    ui_->pushButton_flex_2->setToolTip(flex2Hidden ? tr("展开数据栏") : tr("隐藏数据栏"));
    ui_->lableROI->setText(params_->roiState() ? tr("ROI状态：开启") : tr("ROI状态：关闭"));
    // Without continuous measurement, the run button keeps the form's default text.
    if (params_->continuousRunning()) ui_->Btn2DOffenRun->setText(tr(" 停止测量"));
    // The recording button's texts belong to the data files.
    if (params_->dataRecording()) ui_->BtnDataLogging->setText(QCoreApplication::translate("DataFiles", "停止"));
    else if (!ui_->BtnDataLogging->isEnabled()) ui_->BtnDataLogging->setText(QCoreApplication::translate("DataFiles", "请等待"));
    if (dataFiles_ != nullptr) dataFiles_->retranslate();
    applyPanelCaptions();
    refreshStatusBar();
}

void MainWindow::changeEvent(QEvent* event) {
    // Installing or removing the translator reaches every window as a language change.
    if (event->type() == QEvent::LanguageChange && frame_ != nullptr) retranslate();
    QMainWindow::changeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->treeWidget->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Which button pressed the item: the right one opens the device's menu.
        lastTreeButton_ = static_cast<QMouseEvent*>(event)->button();
        // Returning false lets the tree still handle the press.
        return false;
    }
    if (watched == this && event->type() == QEvent::KeyPress) {
        // Ctrl+H opens the debug settings (behind the password); every other key does nothing.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_H && key->modifiers() == Qt::ControlModifier) openDebug();
        // Returning true swallows every key press on the window.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
