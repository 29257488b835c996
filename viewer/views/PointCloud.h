// The point-cloud window: the current camera's point cloud live in a VTK scene that is built once
// for 307,200 points, coloured by one axis, mirrored, with the camera's field of view, the boxes
// of the enabled solid ROIs (red while in alarm), an orientation marker, point capture, camera
// presets and rotations, and recording of the displayed frames to PLY files.
//
// Frames come from GlobalParams::currentFrame. The newest frame waits in a one-frame slot and is
// drawn on the next turn of the event loop; frames that arrive meanwhile replace it, so a slow
// renderer skips frames and never queues them. The scene's arrays are written by the plain
// PointCloudScene; the window only hands them to VTK.
#pragma once

#include "NewestFrameSlot.h"
#include "PointCloudScene.h"
#include "core/Frame.h"
#include "core/PlyWriter.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <vtkNew.h>
#include <vtkSmartPointer.h>

#include <array>
#include <cstdint>

class FramelessWindow;
class GlobalParams;
class PointCouldHelp;
class PointPickerInteractorStyle;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QVTKOpenGLNativeWidget;
class QWidget;
class Recording;
class vtkActor;
class vtkAxesActor;
class vtkCubeSource;
class vtkGenericOpenGLRenderWindow;
class vtkLineSource;
class vtkOrientationMarkerWidget;
class vtkPoints;
class vtkPolyData;
class vtkRenderer;
class vtkUnsignedCharArray;

namespace kor910 {
class Platform;
}

class PointCloud : public QDialog {
    Q_OBJECT

public:
    PointCloud(GlobalParams* params, const kor910::Platform* platform, QWidget* parent = nullptr);
    ~PointCloud() override;

    // The continuous-measurement button's looks, set by the main window.
    void setRunningLook();
    void setIdleLook();

    // Starts a multi-frame recording of `target` frames to the chosen file (after the budget
    // questions): sizes the queue, starts the writer and the storing state. False when busy.
    bool startRecording(uint32_t target, const QString& chosenPath, bool showImages = true);
    // Writes the displayed frame as one PLY file. False when no frame was shown.
    bool exportCurrent(const QString& chosenPath);
    bool storing() const { return recorder_.storing(); }
    uint32_t collected() const { return recorder_.collected(); }

    // Figures for tests and benchmarks.
    uint64_t framesDrawn() const { return framesDrawn_; }
    uint64_t framesSkipped() const { return slot_.skipped(); }
    const kor910::pointcloud::PointCloudScene& scene() const { return scene_; }
    bool roiBoxShown(int id) const { return boxShown_[size_t(id)]; }
    // The box of ROI id has the alarm colour.
    bool roiBoxAlarm(int id) const;
    bool viewRangeShown() const { return viewRangeShown_; }
    PointPickerInteractorStyle* picker() const;

signals:
    void StopRun();
    void RunAll();
    void closePointCloud();
    void PointCloudeToPly();

public slots:
    void SavePlyOK(int count);
    void glintTimerOut();
    void onButtonMinClicked();
    void onButtonRestoreClicked();
    void onButtonMaxClicked();
    void onButtonCloseClicked();
    // A frame of the current device (GlobalParams::currentFrame).
    void frameArrived(const kor910::FramePtr& frame);
    void on_Btn3DSingleRun_clicked();
    void on_Btn3DOffenRun_clicked();
    void on_checkBox_viewEnable_toggled(bool checked);
    void on_checkBox_roiAlarmRangeEnable_toggled(bool checked);
    void on_BtnShrink_clicked();
    void on_pushButton_2_clicked();
    void on_comboBox_2_currentIndexChanged(int index);
    void on_ComBoxMirror_currentIndexChanged(int index);
    void on_comboBox_5_currentIndexChanged(int index);
    void on_AxisColorCBX_currentIndexChanged(int index);
    void on_AutoColorCBX_currentIndexChanged(int index);
    void on_lineEditMinValue_returnPressed();
    void on_lineEditMaxValue_returnPressed();
    void on_comboBox_3_currentIndexChanged(int index);
    void on_comboBox_6_currentIndexChanged(int index);
    void on_checkBox_toggled(bool checked);
    void on_pushButton_clicked();
    void on_pushButton_3_clicked();
    void on_checkBox_NullPointEnable_clicked(bool checked);
    void on_BtnDataLogging_clicked();
    void on_LinSaveCount_textEdited(const QString& text);
    void closePointCouldHelp();
    void ChangeLanguge(QString code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    void buildScene();
    void retranslate();
    void readCameraSetup();
    void drawPending();
    void drawFrame(const kor910::FramePtr& frame);
    void updateScene();
    void updateBoxes();
    void rebuildBoxes();
    void removeBoxes();
    void showViewRange(bool on);
    void placeViewRays();
    void enablePointCloudOutput();
    void placeReadout();
    void render();
    bool anyRoiEnabled() const;
    Recording* recording() const;

    GlobalParams* params_;
    const kor910::Platform* platform_;
    FramelessWindow* frame_ = nullptr;
    QString language_ = QStringLiteral("ZH");

    // Widgets (children of the window).
    QVTKOpenGLNativeWidget* view_ = nullptr;
    QWidget* WidgetConfig = nullptr;
    QWidget* ColorWidget = nullptr;
    QWidget* ValueWidget = nullptr;
    QWidget* FlagSizeWidget = nullptr;
    QPushButton* Btn3DSingleRun = nullptr;
    QPushButton* Btn3DOffenRun = nullptr;
    QCheckBox* checkBox_viewEnable = nullptr;
    QCheckBox* checkBox_roiAlarmRangeEnable = nullptr;
    QPushButton* BtnShrink = nullptr;
    QPushButton* pushButton_2 = nullptr;
    QComboBox* comboBox_2 = nullptr;
    QComboBox* ComBoxMirror = nullptr;
    QComboBox* comboBox_5 = nullptr;
    QComboBox* AxisColorCBX = nullptr;
    QComboBox* AutoColorCBX = nullptr;
    QLineEdit* lineEditMinValue = nullptr;
    QLineEdit* lineEditMaxValue = nullptr;
    QComboBox* comboBox_3 = nullptr;
    QComboBox* comboBox_6 = nullptr;
    QCheckBox* checkBox = nullptr;
    QComboBox* comboBox_4 = nullptr;
    QPushButton* pushButton = nullptr;
    QLineEdit* lineEdit = nullptr;
    QComboBox* comboBox = nullptr;
    QPushButton* pushButton_3 = nullptr;
    QCheckBox* checkBox_NullPointEnable = nullptr;
    QSpinBox* spinBox_setFrameDiv = nullptr;
    QLineEdit* LinSaveCount = nullptr;
    QCheckBox* checkBox_2 = nullptr;
    QPushButton* BtnDataLogging = nullptr;
    QLabel* LableCount = nullptr;
    std::array<QLabel*, 14> captions_{};

    // Scene (created once).
    vtkNew<vtkGenericOpenGLRenderWindow> renderWindow_;
    vtkNew<vtkRenderer> renderer_;
    vtkNew<vtkPoints> points_;
    vtkNew<vtkUnsignedCharArray> colors_;
    vtkNew<vtkPolyData> cloud_;
    vtkNew<vtkActor> cloudActor_;
    std::array<vtkSmartPointer<vtkCubeSource>, 8> boxSources_;
    std::array<vtkSmartPointer<vtkActor>, 8> boxActors_;
    std::array<bool, 8> boxShown_{};
    vtkNew<vtkActor> sphereActor_;
    std::array<vtkSmartPointer<vtkActor>, 4> rayActors_;
    std::array<vtkSmartPointer<vtkLineSource>, 4> raySources_;
    vtkNew<vtkAxesActor> axes_;
    vtkNew<vtkOrientationMarkerWidget> marker_;
    vtkSmartPointer<PointPickerInteractorStyle> style_;
    bool viewRangeShown_ = false;

    // State.
    kor910::pointcloud::PointCloudScene scene_;
    kor910::pointcloud::SceneSettings settings_;
    kor910::pointcloud::FrameDivider divider_;
    kor910::pointcloud::Intrinsics intrinsics_;
    kor910::NewestFrameSlot<kor910::FramePtr> slot_;
    kor910::FramePtr shown_;  // the frame on screen
    std::array<KOR3D_SolidRoiConf, 8> roiConf_{};  // read from the camera when the window opens
    uint8_t setupHandle_ = 0x63;                    // the device whose set-up was read
    bool roiChanged_ = true;                        // boxes to be rebuilt before they are shown
    bool frameShown_ = false;
    uint64_t framesDrawn_ = 0;
    uint64_t updateNs_ = 0;  // time in the scene update and in rendering, over the frames drawn
    uint64_t renderNs_ = 0;
    kor910::ply::PlyRecorder recorder_;
    bool showImages_ = true;
    bool blink_ = false;
    QTimer* glint_ = nullptr;
    QPointer<PointCouldHelp> help_;
};
