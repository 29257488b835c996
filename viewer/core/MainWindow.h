// The viewer's hub: the device tree that lists the connected cameras and opens the tool windows,
// the menus, the image area with its colour controls, the measurement and recording panels and
// the status bar. It starts each new connection, switches between cameras and closes them.
#pragma once

#include "core/GlobalParams.h"
#include "core/LinkHealth.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

#include <cstdint>
#include <functional>
#include <memory>

class CommunicationSettings;
class ProfileActions;
class GlobalParams;
class KOR910Device;
class LiveView;
class DataFiles;
class FramelessWindow;
class QAction;
class QMenu;
class MyTitleBar;
class QMenuBar;
class QLabel;
class QRadioButton;
class QTreeWidgetItem;

namespace kor910 {
class FirmwareWorker;
class Platform;
}

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Kinds of the device tree's items (stored under Qt::UserRole).
    enum TreeKind {
        KindDeviceList = 0,
        KindAddDevice = 1,
        KindDevice = 2,
        KindConfiguration = 3,
        KindBasicConfig = 4,
        KindIOConfig = 5,
        KindFilterConfig = 6,
        KindSensitiveArea = 9,
        KindUpgrade = 10,
        KindModifyIP = 11,
        KindSearchDevice = 12,
        KindOtherFunction = 13,
        KindChangeLocalIP = 14,
    };
    static constexpr int kKindRole = Qt::UserRole;
    static constexpr int kHandleRole = Qt::UserRole + 1;
    static constexpr int kSwitchClicks = 3;

    MainWindow(GlobalParams* params, const kor910::Platform* platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Connects through the connection settings window, as if the user typed and clicked;
    // connectionFinished() tells how it went.
    void connectTo(const QString& ip, const QString& port);
    // Opens the registered tool window of this name (created on first use, then raised); null
    // when no window has that name.
    QWidget* openToolWindow(const QString& name);
    QWidget* toolWindow(const QString& name) const;
    // Opens a window by its registered name as the user would reach it: a tree entry's window
    // after its guard (the settings windows then read the device), "debug" through Ctrl+H's
    // password dialog, any other through openToolWindow().
    QWidget* openNamedWindow(const QString& name);
    // The debug settings window while it is open (it has no registered name of its own: it opens
    // only behind the password dialog).
    QWidget* debugSetting() const { return toolWindow(QLatin1String(kDebugWindow)); }
    static constexpr const char* kDebugWindow = "debug settings";
    DataFiles* dataFiles() const { return dataFiles_; }
    QAction* exportAction() const { return exportAction_; }
    QAction* importAction() const { return importAction_; }

    CommunicationSettings* communicationSettings() const;
    MyTitleBar* titleBar() const { return titleBar_; }
    QMenuBar* menu() const { return menuBar_; }
    QString language() const { return language_; }
    int switchClickCount() const { return switchClicks_; }
    LiveView* liveView() const { return liveView_; }
    // Chooses the imaging mode (0 amplitude, 1 full depth) and starts continuous measurement once
    // the camera took it, as the buttons would; false when the current device is missing or busy.
    bool startMeasure(uint32_t type);

signals:
    void SaveInI(QString path);
    void ReadInI(QString path);
    void DisConnectNowDevice();
    void CloseSaveToCSV();
    void GrayscaleToCsv();
    void DistanceToCsv();
    void SimpleToCsv(ushort, ushort, ushort, ushort, ushort);
    void ChangeLanguge(QString language);
    // A connect started by connectTo() ended: true when a device was added.
    void connectionFinished(bool ok);
    // The connection start of this device is done (its tree entry is there).
    void deviceStarted(int handle);
    // A tool window was opened by its name (some open later than asked: the ROI drawing window
    // once the camera has switched to full depth).
    void toolWindowOpened(const QString& name, QWidget* window);

public slots:
    void RunAll();
    void on_Btn2DOffenRun_clicked();
    void on_Btn2DSingleRun_clicked();
    void on_RBtnGrayscale_clicked();
    void on_RBtnDistanceFull_clicked();
    void on_RBtnDistanceSimple_clicked();
    // "Other Views": the curve (1D) and point-cloud (3D) windows, in full-depth mode.
    void on_BtnOpen1D_clicked();
    void on_BtnOpen3D_clicked();
    void StopRun();
    void fpsTimerOut();
    void glintTimerOut();
    void ShowImg(KOR910Device* device);
    void changeDeviceTimerOut();
    void closeCommunicationSetting();
    void setConnectFlag();
    void Socketdisconnect(int device_id);
    void onButtonMinClicked();
    void onButtonRestoreClicked();
    void onButtonMaxClicked();
    void onButtonCloseClicked();
    void on_pushButton_flex_clicked();
    void on_pushButton_flex_2_clicked();
    void onTranslationEnglish();
    void onTranslationChinese();
    // Ctrl+H: the password dialog, then the debug settings window.
    void openDebug();
    // Profile actions of the file menu (save network, save user, clear user, restore factory).
    void actionSaveIP_triggered();
    void actionSave_triggered();
    void actionClear_triggered();
    void action_6_triggered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void onTreeItemPressed(QTreeWidgetItem* item, int column);
    void onTreeItemClicked(QTreeWidgetItem* item, int column);
    void toolWindowClosed();
    void showAbout();

private:
    void setupLiveView();
    // Tracks a created tool window under name: language changes, its close…() signal, StopRun().
    void adoptToolWindow(const QString& name, QWidget* window);
    void showDebugSetting();
    // The open basic, I/O, filter and ROI windows read the device again (after an import).
    void reloadSettingsWindows();
    // The imaging-mode buttons' common part: guard, output data type, buttons and panel.
    // The job is handed to the device's worker; then() runs once the camera took the type.
    // False when refused at once.
    bool setImagingMode(uint32_t type, QRadioButton* button, kor910::Guard guard, std::function<void()> then = {});
    void sendRunMode(KOR910Device* device, uint8_t mode);
    void buildMenuBar();
    void retranslateMenus();
    // Every text of the window in the installed language, with the state-dependent ones.
    void retranslate();
    QString titleText() const;
    void buildDeviceTree();
    QTreeWidgetItem* deviceListItem() const;
    QString deviceEntryText(uint8_t handle) const;
    void addDeviceEntry(uint8_t handle);
    void removeDeviceEntry(uint8_t handle);
    void refreshStatusBar();
    // The status bar's link figures of the current camera (once a second, with the frame rate).
    void setupLinkHealth();
    void refreshLinkHealth();
    // Measurement panel captions for an output data type (0 amplitude, 1/2 depth).
    void setMeasurePanel(uint32_t type);
    void applyPanelCaptions();
    void setImagingModeButtons(uint32_t type);
    void applyLanguage(const QString& code);
    void openCommunicationSettings();
    void onDeviceEntryClicked(uint8_t id);
    // A tree entry of a tool window: its guard, then the registered window of its name.
    void openTreeWindow(int kind);
    // A failed read of the new or switched device: remove it and say so.
    void dropDevice(uint8_t id);
    void checkHardware();
    // What the connection start reads from the camera, on the device's worker.
    struct Identity {
        uint8_t version[6] = {};
        bool versionOk = false;
        char sn[KOR3D_SN_BUFFER_SIZE] = {};  // the longest serial number the library hands over
        bool snOk = false;
        uint8_t type = 0;
        bool typeOk = false;
    };
    void startDevice(KOR910Device* device, const Identity& identity);
    // Connection start from the device callbacks on: tree entry, bandwidth check, panels.
    void finishDeviceStart(KOR910Device* device);

    std::unique_ptr<Ui::MainWindow> ui_;
    GlobalParams* params_;
    const kor910::Platform* platform_;

    uint8_t switchClicks_ = 0;  // clicks on another device entry within the switch window
    bool amplitudePanel_ = false;
    bool blinkPhase_ = false;
    Qt::MouseButton lastTreeButton_ = Qt::NoButton;
    QString language_ = QStringLiteral("ZH");
    QTranslator translator_;  // installed while the language is English

    FramelessWindow* frame_ = nullptr;
    MyTitleBar* titleBar_ = nullptr;  // the frame's
    QMenuBar* menuBar_ = nullptr;
    QLabel* linkHealthLabel_ = nullptr;  // in the status bar, after the serial number
    kor910::LinkHealth linkHealth_;
    uint8_t linkHealthDevice_ = KOR3D_NO_DEVICE;  // whose counts linkHealth_ holds
    QMenu* fileMenu_ = nullptr;
    QMenu* aboutMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QAction* exportAction_ = nullptr;
    QAction* importAction_ = nullptr;
    QAction* saveNetworkAction_ = nullptr;
    QAction* saveUserAction_ = nullptr;
    QAction* factoryResetAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* chineseAction_ = nullptr;
    QAction* englishAction_ = nullptr;
    QTreeWidgetItem* deviceList_ = nullptr;

    QTimer switchTimer_;
    QTimer fpsTimer_;
    QElapsedTimer linkClock_;  // the time base of the link figures' rate
    QTimer glintTimer_;

    QMap<QString, QPointer<QWidget>> toolWindows_;  // by registered name, while open
    DataFiles* dataFiles_ = nullptr;  // child
    ProfileActions* profiles_ = nullptr;  // child
    LiveView* liveView_ = nullptr;  // child; the live image and its colour controls
    std::unique_ptr<kor910::FirmwareWorker> firmwareWorker_;  // for the whole run
};
