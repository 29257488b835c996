// The ROI drawing window ("敏感区域绘制"): draw up to eight ROIs per group on the live image,
// adjust them by buttons and keys, send one to the camera by double-clicking it, read the ROI
// statistics and single pixels, clear ROIs, and open the configuration table and the help.
// Camera calls run as jobs on the device's command worker (RoiSequences); the drawing decisions
// are the plain functions of RoiGeometry and RoiWindowLogic.
#pragma once

#include "RoiGeometry.h"
#include "RoiWindowLogic.h"

#include "core/Frame.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>

class About;
class FramelessWindow;
class GlobalParams;
class LiveView;
class MyLabel;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class RoiConfig;

class RoiSeting : public QDialog {
    Q_OBJECT

public:
    explicit RoiSeting(GlobalParams* params, QWidget* parent = nullptr);
    ~RoiSeting() override;

    MyLabel* imageLabel() const { return imgView; }
    kor910::roi::FrameKind frameKind() const { return frameKind_; }
    RoiConfig* roiConfig() const { return roiConfig_; }
    About* helpDialog() const { return about_; }

    // The main window's operation for each displayed frame of the kind given.
    void showFrame(kor910::roi::FrameKind kind);
    // The reads made on opening: the camera's ROI group, then a new image.
    void readOnOpen();

signals:
    void closeRoiSetting();
    void roiGroupChanged();
    // A job of this window was answered (tests wait for it).
    void jobDone();

public slots:
    void closeAbout();
    void closeRoiConfig();
    void action_triggered();
    void action_roi_triggered();
    void on_RoiCBX_currentIndexChanged(int index);
    void DoubleClickRoi(int roi_id);
    void UpDataRoiMessage(int roi_id);
    void RoiPixel(int x, int y);
    void onButtonMinClicked();
    void onButtonRestoreClicked();
    void onButtonMaxClicked();
    void onButtonCloseClicked();
    void on_pushButton_3_clicked();
    void RedrawTimerOut();
    void on_pushButton_2_clicked();
    void on_pushButton_4_clicked();
    void on_comboBox_currentIndexChanged(int index);
    void on_pushButton_5_clicked();
    void on_spinBox_valueChanged(int value);
    void on_BtnT_clicked();
    void on_BtnB_clicked();
    void on_BtnL_clicked();
    void on_BtnR_clicked();
    void on_GroupCBX_currentIndexChanged(int index);
    void ChangeLanguge(const QString& code);
    void on_hSlider_ReferenceRange_sliderReleased();
    // The device switch: the values of the new device's ROIs.
    void reloadFromDevice();

private slots:
    void onDeviceStarted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    void buildMenus();
    void retranslate();
    void adjustRoi(kor910::roi::AdjustMode mode, kor910::roi::Direction dir, bool all);
    void adjustByButton(kor910::roi::Direction dir);
    void showSelectedValues(int roi);
    void selectQuietly(QComboBox* combo, int index);
    bool requireIdle();
    void onLiveFrame(const kor910::FramePtr& frame);

    GlobalParams* params_;
    FramelessWindow* frame_ = nullptr;
    QPointer<LiveView> live_;
    kor910::FramePtr frameShown_;

    // The newest solid-ROI averages, for the send's measurement on the worker thread.
    struct Averages {
        std::mutex mutex;
        std::condition_variable arrived;                     // with mutex: a frame was taken
        std::array<uint16_t, kor910::kRoiCount> average{};  // guarded by mutex
        uint64_t frames = 0;                                 // guarded by mutex
    };
    std::shared_ptr<Averages> averages_ = std::make_shared<Averages>();

    kor910::roi::RedrawClicks redrawClicks_;
    QTimer redrawTimer_;
    kor910::roi::FrameKind frameKind_ = kor910::roi::FrameKind::None;
    kor910::roi::RefreshFrames refreshFrames_;
    QPointer<RoiConfig> roiConfig_;
    bool waitingForDevice_ = false;  // opened without a device: read when one has started
    QPointer<About> about_;

    MyLabel* imgView = nullptr;
    QLabel* LabelID = nullptr;
    QLabel* LabelLT = nullptr;
    QLabel* LabelRB = nullptr;
    QLabel* LabelPixelCount = nullptr;
    QLabel* LabelDisenbelCount = nullptr;
    QLabel* LabelMaxDistance = nullptr;
    QLabel* LabelMinDistance = nullptr;
    QLabel* LabelAver = nullptr;
    QLabel* LabelValue = nullptr;
    QComboBox* GroupCBX = nullptr;
    QComboBox* RoiCBX = nullptr;
    QSlider* hSlider_ReferenceRange = nullptr;
    QDoubleSpinBox* dsp_referenceDistance = nullptr;
    QDoubleSpinBox* dsp_max_dist = nullptr;
    QDoubleSpinBox* dsp_min_dist = nullptr;
    QPushButton* pushButton_2 = nullptr;
    QPushButton* pushButton_3 = nullptr;
    QPushButton* pushButton_4 = nullptr;
    QPushButton* pushButton_5 = nullptr;
    QSpinBox* spinBox = nullptr;
    QRadioButton* RBtnMove = nullptr;
    QRadioButton* RBtnAmplify = nullptr;
    QRadioButton* RBtnLessen = nullptr;
    QCheckBox* checkBoxAllSet = nullptr;
    QPushButton* BtnT = nullptr;
    QPushButton* BtnB = nullptr;
    QPushButton* BtnL = nullptr;
    QPushButton* BtnR = nullptr;
    QComboBox* comboBox = nullptr;

    // Caption labels and group boxes, re-translated.
    QList<QPair<QLabel*, const char*>> captions_;
    QList<QPair<QGroupBox*, const char*>> boxes_;
    QMenuBar* menuBar_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* roiMenu_ = nullptr;
    QAction* helpAction_ = nullptr;
    QAction* configAction_ = nullptr;
};
