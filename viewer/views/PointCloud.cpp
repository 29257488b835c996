/*
 * Hosts a 3D dialog for point-cloud frames of the current device, with a side panel of display,
 * view and recording controls. Frames from GlobalParams::currentFrame pass a frame divider and a
 * newest-frame slot and are drawn on a later event-loop turn. The scene object fills the VTK point
 * and colour arrays in place, and ROI boxes are recoloured by each frame's alarm flags. Intrinsics
 * and solid-ROI settings are read through the device's command queue whenever a new device handle
 * shows up. Recording hands encoded packets to the file writer through the shared Recording queue;
 * SavePlyOK ends it, and closing is refused meanwhile.
 */
#include "PointCloud.h"

#include "PointCloudTexts.h"
#include "PointCouldHelp.h"
#include "PointPickerInteractorStyle.h"
#include "chrome/FramelessWindow.h"
#include "chrome/MyMessageBox.h"
#include "chrome/ToolWindows.h"
#include "core/FileThread.h"
#include "core/GlobalParams.h"
#include "core/Platform.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <QVTKOpenGLNativeWidget.h>
#include <vtkActor.h>
#include <vtkAxesActor.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkCubeSource.h>
#include <vtkFloatArray.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkLineSource.h>
#include <vtkOrientationMarkerWidget.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkTextActor.h>
#include <vtkUnsignedCharArray.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace kor910;
namespace pc = kor910::pointcloud;

namespace {

// Number of solid ROIs read from the camera and drawn as boxes; it sizes every ROI array in this
// file.
constexpr int kRois = 8;

// Registers the window in the tool-window list during static initialisation; the factory builds a
// PointCloud from the context's params, platform and parent.
[[maybe_unused]] const bool registered = ToolWindows::add(
    {QStringLiteral("pointcloud"), QStringLiteral("point cloud (3D)"),
     [](const ToolWindowContext& c) { return new PointCloud(c.params, c.platform, c.parent); }});

// Looks the text up in the PointCloud translation context; only the initial frame title uses it,
// before retranslate replaces it.
QString tx(const char* chinese) { return QCoreApplication::translate("PointCloud", chinese); }

// What the window reads from the camera when it opens, and the point-cloud output it turns on.
struct CameraSetup {
    // Starts as failed, so the result handler takes the intrinsics only after the read has
    // actually returned KOR3D_OK.
    uint8_t paramResult = KOR3D_FAILED;
    double params[KOR3D_CAMERA_PARAM_COUNT] = {};
    // Value-initialised; an ROI whose read fails is reset to a zeroed conf, so its enabled flag is
    // not 1 and it counts as disabled.
    std::array<KOR3D_SolidRoiConf, kRois> rois{};
};

}  // namespace

PointCloud::PointCloud(GlobalParams* params, const Platform* platform, QWidget* parent)
    : QDialog(parent), params_(params), platform_(platform) {
    setObjectName(QStringLiteral("PointCloud"));
    resize(1200, 904);
    setMinimumSize(1200, 800);
    setWindowModality(Qt::WindowModal);
    // buildPanel creates view_, and buildScene attaches the render window to it, so this order is
    // required.
    buildPanel();
    buildScene();

    FramelessWindow::Style style;
    style.title = tx("三维点云图");
    style.minimum = QSize(1200, 800);
    style.resizable = true;
    // The frame must exist before retranslate, which sets its title.
    frame_ = new FramelessWindow(this, style);
    frame_->setCloseAction([this] { onButtonCloseClicked(); });

    // Remembering the handle here keeps frameArrived from reading the same setup again when the
    // device's first frame arrives.
    if (KOR910Device* device = params_->currentDevice()) {
        setupHandle_ = device->handle();
        readCameraSetup();
    }
    view_->installEventFilter(this);
    installEventFilter(this);

    // Both connections are queued: the emit of PointCloudeToPly returns at once, and SavePlyOK
    // runs later on this window's event loop.
    if (FileThread* writer = FileThread::instance()) {
        connect(this, &PointCloud::PointCloudeToPly, writer, &FileThread::PointCloudeToPly, Qt::QueuedConnection);
        connect(writer, &FileThread::SavePlyOK, this, &PointCloud::SavePlyOK, Qt::QueuedConnection);
    }
    connect(params_, &GlobalParams::currentFrame, this, &PointCloud::frameArrived);
    // The run button follows the shared busy state, whichever window started or stopped continuous
    // measurement.
    connect(params_, &GlobalParams::busyChanged, this, [this] {
        if (params_->continuousRunning()) setRunningLook();
        else setIdleLook();
    });
    // A window opened during a run starts with the Stop text; no busy change will come to set it.
    if (params_->continuousRunning()) setRunningLook();

    // KOR910_POINTCLOUD_STATS=1: once a second, frames drawn and skipped on stderr (the live
    // benchmark in bench/ reads them).
    if (qEnvironmentVariableIntValue("KOR910_POINTCLOUD_STATS") != 0) {
        auto* stats = new QTimer(this);
        connect(stats, &QTimer::timeout, this, [this] {
            // Before the first frame the divisor is 1, so the per-frame averages print the raw
            // totals instead of dividing by zero.
            const double drawn = framesDrawn_ > 0 ? double(framesDrawn_) : 1.0;
            std::fprintf(stderr, "pointcloud: drawn %llu skipped %llu update %.2f ms render %.1f ms\n",
                         static_cast<unsigned long long>(framesDrawn_), static_cast<unsigned long long>(slot_.skipped()),
                         updateNs_ / drawn / 1e6, renderNs_ / drawn / 1e6);
        });
        stats->start(1000);
    }
    // Every 500 ms the timer blinks the stop icons and refreshes the recording counter.
    glint_ = new QTimer(this);
    connect(glint_, &QTimer::timeout, this, &PointCloud::glintTimerOut);
    glint_->start(500);
    language_ = params_->language();
    retranslate();
}

PointCloud::~PointCloud() {
    // help_ is set to null when the help window closes itself, so only a help window that is still
    // open is deleted here.
    if (help_ != nullptr) delete help_;
    // The interactor outlives nothing of ours: take our style off it first.
    if (renderWindow_->GetInteractor() != nullptr) marker_->SetEnabled(0);
}

// ---- Construction --------------------------------------------------------------------------------

void PointCloud::buildPanel() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 36, 6, 6);
    outer->setSpacing(4);
    view_ = new QVTKOpenGLNativeWidget(this);
    view_->setObjectName(QStringLiteral("qvtkWidget"));
    outer->addWidget(view_, 1);

    BtnShrink = new QPushButton(this);
    BtnShrink->setObjectName(QStringLiteral("BtnShrink"));
    BtnShrink->setFixedSize(20, 20);
    BtnShrink->setIcon(QIcon(QStringLiteral(":/image/resources/right.png")));
    outer->addWidget(BtnShrink, 0, Qt::AlignVCenter);

    WidgetConfig = new QWidget(this);
    WidgetConfig->setObjectName(QStringLiteral("WidgetConfig"));
    WidgetConfig->setFixedWidth(270);
    outer->addWidget(WidgetConfig);
    auto* panel = new QVBoxLayout(WidgetConfig);
    panel->setContentsMargins(4, 4, 4, 4);
    panel->setSpacing(6);

    // Buttons in the side panel get a 30-pixel minimum height, and an icon only when a path is
    // given.
    auto button = [this](const char* name, const QString& icon) {
        auto* b = new QPushButton(WidgetConfig);
        b->setObjectName(QLatin1String(name));
        if (!icon.isEmpty()) b->setIcon(QIcon(icon));
        b->setMinimumHeight(30);
        return b;
    };
    // Items start blank and retranslate fills in their texts, so the item counts here must match
    // its lists; retranslate stops at the shorter of the two.
    auto combo = [this](const char* name, int items) {
        auto* c = new QComboBox(WidgetConfig);
        c->setObjectName(QLatin1String(name));
        for (int i = 0; i < items; ++i) c->addItem(QString());
        return c;
    };
    int captionIndex = 0;
    // Each row takes the next caption slot in order. retranslate pairs its captions table with
    // these slots index by index (12 rows, point size through frame count), so adding a row
    // anywhere shifts every later caption.
    auto row = [this, &captionIndex](QWidget* host, QGridLayout* grid, int r, QWidget* field) {
        auto* label = new QLabel(host);
        captions_[size_t(captionIndex++)] = label;
        grid->addWidget(label, r, 0);
        grid->addWidget(field, r, 1);
    };

    Btn3DSingleRun = button("Btn3DSingleRun", QStringLiteral(":/image/resources/单次.png"));
    Btn3DOffenRun = button("Btn3DOffenRun", QStringLiteral(":/image/resources/开始.png"));
    panel->addWidget(Btn3DSingleRun);
    panel->addWidget(Btn3DOffenRun);

    auto* checks = new QHBoxLayout;
    checkBox_viewEnable = new QCheckBox(WidgetConfig);
    checkBox_viewEnable->setObjectName(QStringLiteral("checkBox_viewEnable"));
    checkBox_roiAlarmRangeEnable = new QCheckBox(WidgetConfig);
    checkBox_roiAlarmRangeEnable->setObjectName(QStringLiteral("checkBox_roiAlarmRangeEnable"));
    checks->addWidget(checkBox_viewEnable);
    checks->addWidget(checkBox_roiAlarmRangeEnable);
    panel->addLayout(checks);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    panel->addLayout(grid);
    // Items 1 to 10; the point size set later is the index plus one.
    comboBox_2 = combo("comboBox_2", 0);
    for (int i = 1; i <= 10; ++i) comboBox_2->addItem(QString::number(i));
    row(WidgetConfig, grid, 0, comboBox_2);
    ComBoxMirror = combo("ComBoxMirror", 4);
    row(WidgetConfig, grid, 1, ComBoxMirror);
    comboBox_5 = combo("comboBox_5", 2);
    row(WidgetConfig, grid, 2, comboBox_5);

    ColorWidget = new QWidget(WidgetConfig);
    ColorWidget->setObjectName(QStringLiteral("ColorWidget"));
    auto* colorGrid = new QGridLayout(ColorWidget);
    colorGrid->setContentsMargins(0, 0, 0, 0);
    colorGrid->setColumnStretch(1, 1);
    AxisColorCBX = combo("AxisColorCBX", 3);
    // Reparented into ColorWidget, so hiding that widget hides this row with it; the same holds
    // for the value and flag-size groups.
    AxisColorCBX->setParent(ColorWidget);
    row(ColorWidget, colorGrid, 0, AxisColorCBX);
    AutoColorCBX = combo("AutoColorCBX", 2);
    AutoColorCBX->setParent(ColorWidget);
    row(ColorWidget, colorGrid, 1, AutoColorCBX);
    panel->addWidget(ColorWidget);

    // Accepts 10000 or an optional minus, one to four digits, an optional '/' or '.', and up to
    // three more digits; for example, 15 and -123.5 pass.
    const QRegExp number(QStringLiteral("10000|(-?[0-9]{1,4}[/.]{0,1}[0-9]{0,3})"));
    ValueWidget = new QWidget(WidgetConfig);
    ValueWidget->setObjectName(QStringLiteral("ValueWidget"));
    auto* valueGrid = new QGridLayout(ValueWidget);
    valueGrid->setContentsMargins(0, 0, 0, 0);
    valueGrid->setColumnStretch(1, 1);
    lineEditMinValue = new QLineEdit(ValueWidget);
    lineEditMinValue->setObjectName(QStringLiteral("lineEditMinValue"));
    lineEditMinValue->setValidator(new QRegExpValidator(number, lineEditMinValue));
    row(ValueWidget, valueGrid, 0, lineEditMinValue);
    lineEditMaxValue = new QLineEdit(ValueWidget);
    lineEditMaxValue->setObjectName(QStringLiteral("lineEditMaxValue"));
    lineEditMaxValue->setValidator(new QRegExpValidator(number, lineEditMaxValue));
    row(ValueWidget, valueGrid, 1, lineEditMaxValue);
    panel->addWidget(ValueWidget);

    auto* grid2 = new QGridLayout;
    grid2->setColumnStretch(1, 1);
    panel->addLayout(grid2);
    comboBox_3 = combo("comboBox_3", 2);
    row(WidgetConfig, grid2, 0, comboBox_3);
    FlagSizeWidget = new QWidget(WidgetConfig);
    FlagSizeWidget->setObjectName(QStringLiteral("FlagSizeWidget"));
    auto* flagGrid = new QGridLayout(FlagSizeWidget);
    flagGrid->setContentsMargins(0, 0, 0, 0);
    flagGrid->setColumnStretch(1, 1);
    comboBox_6 = combo("comboBox_6", 0);
    comboBox_6->setParent(FlagSizeWidget);
    // Marker sizes offered for picked points; the item text itself is parsed into the marker
    // scale.
    for (const char* item : {"0.1", "0.2", "0.5", "0.8", "1", "2", "5", "8", "10", "12", "15", "18", "20"}) {
        comboBox_6->addItem(QLatin1String(item));
    }
    row(FlagSizeWidget, flagGrid, 0, comboBox_6);
    panel->addWidget(FlagSizeWidget);

    checkBox = new QCheckBox(WidgetConfig);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    checkBox->setChecked(true);
    panel->addWidget(checkBox);

    auto* grid3 = new QGridLayout;
    grid3->setColumnStretch(1, 1);
    panel->addLayout(grid3);
    // One item per camera preset; the texts come from the preset table in retranslate.
    comboBox_4 = combo("comboBox_4", int(pc::cameraPresets().size()));
    row(WidgetConfig, grid3, 0, comboBox_4);
    pushButton = button("pushButton", QString());
    grid3->addWidget(pushButton, 1, 1);
    lineEdit = new QLineEdit(WidgetConfig);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setValidator(new QRegExpValidator(number, lineEdit));
    // Default rotation step used by the rotate button.
    lineEdit->setText(QStringLiteral("15"));
    comboBox = combo("comboBox", 3);
    grid3->addWidget(comboBox, 2, 0);
    grid3->addWidget(lineEdit, 2, 1);
    pushButton_3 = button("pushButton_3", QString());
    grid3->addWidget(pushButton_3, 3, 1);

    checkBox_NullPointEnable = new QCheckBox(WidgetConfig);
    checkBox_NullPointEnable->setObjectName(QStringLiteral("checkBox_NullPointEnable"));
    checkBox_NullPointEnable->setChecked(true);
    panel->addWidget(checkBox_NullPointEnable);
    auto* grid4 = new QGridLayout;
    grid4->setColumnStretch(1, 1);
    panel->addLayout(grid4);
    spinBox_setFrameDiv = new QSpinBox(WidgetConfig);
    spinBox_setFrameDiv->setObjectName(QStringLiteral("spinBox_setFrameDiv"));
    spinBox_setFrameDiv->setRange(1, 10);
    row(WidgetConfig, grid4, 0, spinBox_setFrameDiv);

    pushButton_2 = button("pushButton_2", QString());
    panel->addWidget(pushButton_2);
    panel->addStretch(1);

    // Recording.
    auto* grid5 = new QGridLayout;
    grid5->setColumnStretch(1, 1);
    panel->addLayout(grid5);
    LinSaveCount = new QLineEdit(WidgetConfig);
    LinSaveCount->setObjectName(QStringLiteral("LinSaveCount"));
    // The validator admits 0 to 100000; when logging starts, the target is clamped again by
    // ply::clampTarget.
    LinSaveCount->setValidator(new QIntValidator(0, 100000, LinSaveCount));
    LinSaveCount->setText(QStringLiteral("1"));
    row(WidgetConfig, grid5, 0, LinSaveCount);
    checkBox_2 = new QCheckBox(WidgetConfig);
    checkBox_2->setObjectName(QStringLiteral("checkBox_2"));
    grid5->addWidget(checkBox_2, 1, 0);
    BtnDataLogging = button("BtnDataLogging", QStringLiteral(":/image/resources/write.png"));
    grid5->addWidget(BtnDataLogging, 1, 1);
    LableCount = new QLabel(WidgetConfig);
    LableCount->setObjectName(QStringLiteral("LableCount"));
    grid5->addWidget(LableCount, 2, 0, 1, 2);

    // These defaults are set before connectSlotsByName, so the on_ slots do not run for them. The
    // orientation-marker checkbox stays checked but hidden, matching the marker enabled in
    // buildScene.
    comboBox_6->setCurrentIndex(0);
    AxisColorCBX->setCurrentIndex(2);
    checkBox_viewEnable->setChecked(true);
    checkBox->hide();
    ColorWidget->hide();
    ValueWidget->hide();
    // Connects every on_<objectName>_<signal> slot by object name; renaming a widget silently
    // disconnects its slot.
    QMetaObject::connectSlotsByName(this);
}

void PointCloud::buildScene() {
    // Points need no multisampling; with software OpenGL it would cost most of every frame.
    renderWindow_->SetMultiSamples(0);
    view_->setRenderWindow(renderWindow_);
    renderer_->SetBackground(0.1, 0.1, 0.1);
    renderWindow_->AddRenderer(renderer_);

    style_ = vtkSmartPointer<PointPickerInteractorStyle>::New();
    // The interactor exists only once the render window is set on view_; the picking style
    // replaces its default style and draws its readout as a 2D actor.
    vtkRenderWindowInteractor* interactor = renderWindow_->GetInteractor();
    interactor->SetInteractorStyle(style_);
    style_->SetDefaultRenderer(renderer_);
    renderer_->AddActor2D(style_->readout());

    // The axes marker sits in the bottom-left fifth of the viewport and ignores the mouse.
    marker_->SetOrientationMarker(axes_);
    marker_->SetInteractor(interactor);
    marker_->SetViewport(0.0, 0.0, 0.2, 0.2);
    marker_->SetEnabled(1);
    marker_->InteractiveOff();

    // The cloud: positions and colours for all 307,200 points, one poly-vertex cell; a frame only
    // rewrites the two arrays.
    points_->SetDataTypeToFloat();
    points_->SetNumberOfPoints(pc::kMaxPoints);
    colors_->SetNumberOfComponents(4);
    colors_->SetNumberOfTuples(pc::kMaxPoints);
    colors_->SetName("colours");
    // All colour bytes, alpha included, start at zero until the first frame writes them.
    std::fill_n(colors_->GetPointer(0), size_t(pc::kMaxPoints) * 4, uint8_t(0));
    vtkNew<vtkCellArray> cell;
    // One poly-vertex cell lists every point id from 0 to kMaxPoints - 1; it is built once and
    // never touched again.
    cell->InsertNextCell(vtkIdType(pc::kMaxPoints));
    for (vtkIdType i = 0; i < vtkIdType(pc::kMaxPoints); ++i) cell->InsertCellPoint(i);
    cloud_->SetPoints(points_);
    cloud_->SetVerts(cell);
    cloud_->GetPointData()->SetScalars(colors_);
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputData(cloud_);
    // The RGBA bytes are used directly as colours, without a lookup table.
    mapper->SetColorModeToDirectScalars();
    mapper->ScalarVisibilityOn();
    cloudActor_->SetMapper(mapper);
    cloudActor_->GetProperty()->SetPointSize(1);
    renderer_->AddActor(cloudActor_);

    // The boxes are built here but not added to the renderer; only rebuildBoxes adds the enabled
    // ones.
    for (int k = 0; k < kRois; ++k) {
        boxSources_[size_t(k)] = vtkSmartPointer<vtkCubeSource>::New();
        vtkNew<vtkPolyDataMapper> boxMapper;
        boxMapper->SetInputConnection(boxSources_[size_t(k)]->GetOutputPort());
        boxActors_[size_t(k)] = vtkSmartPointer<vtkActor>::New();
        boxActors_[size_t(k)]->SetMapper(boxMapper);
        boxActors_[size_t(k)]->GetProperty()->SetOpacity(0.3);
        boxActors_[size_t(k)]->GetProperty()->SetColor(0.2, 0.9, 0.2);
    }

    // A small translucent sphere at the origin marks the camera, where the four view rays start.
    vtkNew<vtkSphereSource> sphere;
    sphere->SetCenter(0, 0, 0);
    sphere->SetRadius(0.1);
    vtkNew<vtkPolyDataMapper> sphereMapper;
    sphereMapper->SetInputConnection(sphere->GetOutputPort());
    sphereActor_->SetMapper(sphereMapper);
    sphereActor_->GetProperty()->SetOpacity(0.2);
    sphereActor_->GetProperty()->SetColor(0, 0, 0.8);

    for (size_t r = 0; r < 4; ++r) {
        raySources_[r] = vtkSmartPointer<vtkLineSource>::New();
        vtkNew<vtkPolyDataMapper> rayMapper;
        rayMapper->SetInputConnection(raySources_[r]->GetOutputPort());
        rayActors_[r] = vtkSmartPointer<vtkActor>::New();
        rayActors_[r]->SetMapper(rayMapper);
        rayActors_[r]->GetProperty()->SetColor(0.7, 0.8, 0.0);
    }
    // showViewRange returns early when nothing changes, so it adds the sphere and rays only
    // because viewRangeShown_ starts out false.
    placeViewRays();
    showViewRange(true);
}

void PointCloud::placeViewRays() {
    // Each ray runs from the origin to an end computed from the current intrinsics;
    // readCameraSetup calls this again once the camera's own intrinsics arrive.
    const auto ends = pc::viewRayEnds(intrinsics_);
    for (size_t r = 0; r < 4; ++r) {
        raySources_[r]->SetPoint1(0, 0, 0);
        raySources_[r]->SetPoint2(ends[r][0], ends[r][1], ends[r][2]);
    }
}

void PointCloud::readCameraSetup() {
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr || device->commands() == nullptr) return;
    // The output first: it is the library's own switch and needs no round trip to the camera.
    enablePointCloudOutput();
    // Shared between the worker lambda, which fills it, and the result lambda, which reads it; it
    // lives as long as either lambda does.
    auto setup = std::make_shared<CameraSetup>();
    device->commands()->submit(
        QStringLiteral("point-cloud window"),
        [setup](const CommandContext& c) {
            // Reads the camera parameters first, then each of the eight ROIs, with pause(2)
            // between requests.
            setup->paramResult = KOR3D_GetCameraParam(c.handle(), setup->params);
            c.pause(2);
            for (int k = 0; k < kRois; ++k) {
                if (KOR3D_GetSolidROIConfById(c.handle(), uint8_t(k), &setup->rois[size_t(k)]) != KOR3D_OK) {
                    setup->rois[size_t(k)] = KOR3D_SolidRoiConf{};
                }
                c.pause(2);
            }
            // The command's success reflects only the parameter read; failed ROI reads are
            // absorbed above.
            return CommandResult{setup->paramResult == KOR3D_OK, setup->paramResult, {}};
        },
        this,
        [this, setup](const CommandResult&) {
            // Intrinsics are applied only on success, and failure shows a write warning. The ROIs
            // are taken either way.
            if (setup->paramResult == KOR3D_OK) {
                intrinsics_ = pc::Intrinsics{setup->params[KOR3D_PARAM_CX], setup->params[KOR3D_PARAM_CY],
                                             setup->params[KOR3D_PARAM_FX], setup->params[KOR3D_PARAM_FY]};
                placeViewRays();
            } else {
                params_->showWarning(MessageId::WriteFailed);
            }
            roiConf_ = setup->rois;
            // roiChanged_ makes the next updateBoxes rebuild box geometry. That happens here only
            // if a frame is already on screen; otherwise the first drawn frame does it.
            roiChanged_ = true;
            if (frameShown_) updateBoxes();
            render();
        });
}

void PointCloud::enablePointCloudOutput() {
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr || device->commands() == nullptr) return;
    // The viewer holds the mode it sends at every connection start and device switch: a window
    // opened while the connection starts would otherwise see its switch undone by that start.
    PointCloudMode held = params_->pointCloudMode();
    // Only a disabled held mode is changed; an enabled one keeps its mode value.
    if (held.enable == 0) {
        held.enable = 1;
        held.mode = 0;
        params_->setPointCloudMode(held);
    }
    // The camera sends point clouds only while its point-cloud mode is enabled.
    device->commands()->submit(
        QStringLiteral("point-cloud output"),
        [](const CommandContext& c) {
            // The command reads the mode and writes only when the camera reports the output off.
            // Its result is always success, so it never raises a warning.
            uint8_t enable = 0, mode = 0;
            if (KOR3D_GetPointCloudMode(c.handle(), &enable, &mode) == KOR3D_OK && enable == 0) {
                c.pause(2);
                KOR3D_SetPointCloudMode(c.handle(), 1, 0);
            }
            return CommandResult{true, KOR3D_OK, {}};
        },
        this, nullptr);
}

// ---- Texts ---------------------------------------------------------------------------------------

void PointCloud::retranslate() {
    // Any language code other than EN gives the Chinese texts.
    const bool en = language_ == QLatin1String("EN");
    auto t = [en](const char* zh, const char* english) { return en ? QString::fromUtf8(english) : QString::fromUtf8(zh); };
    frame_->setTitle(t("三维点云图", "Three-Dimensional PointCloud Map"));
    Btn3DSingleRun->setText(t(" 单次测量", " Single Measure"));
    // The run button text depends on whether continuous measurement is running when the language
    // changes.
    if (!params_->continuousRunning()) Btn3DOffenRun->setText(t(" 连续测量", " Continuous Measure"));
    else Btn3DOffenRun->setText(t(" 停止测量", " Stop"));
    checkBox_viewEnable->setText(t("视角范围", "View Range"));
    checkBox_roiAlarmRangeEnable->setText(t("ROI范围", "ROI Range"));
    pushButton_2->setText(t(" 操作说明", " Operating Instructions"));
    const char* captions[][2] = {{"点云大小：", "Size of PointCloud :"}, {"镜像模式：", "Mirror Mode ："},
                                 {"点云颜色：", "PointCloud Color:"},    {"颜色轴：", "Colour Axis:"},
                                 {"上色方式：", "Color Method:"},        {"最小值：", "Min value:"},
                                 {"最大值：", "Max value："},            {"点捕获：", "Point Capture:"},
                                 {"标志大小：", "Size of Symbol:"},      {"切换视角：", "Change View:"},
                                 {"帧率分频", "Frame Divider"},          {"记录帧数：", "Frames:"}};
    // Slots that row() never filled are skipped.
    for (size_t i = 0; i < std::size(captions); ++i) {
        if (captions_[i] != nullptr) captions_[i]->setText(t(captions[i][0], captions[i][1]));
    }
    auto items = [](QComboBox* box, const QStringList& list) {
        for (int i = 0; i < list.size() && i < box->count(); ++i) box->setItemText(i, list[i]);
    };
    items(ComBoxMirror, en ? QStringList{"None", "Horizontal Mirror", "Vertical Mirror", "Mirror Rotation"}
                           : QStringList{"不镜像", "水平镜像", "垂直镜像", "旋转镜像"});
    items(comboBox_5, en ? QStringList{"Close", "Start"} : QStringList{"关闭", "开启"});
    items(AxisColorCBX, en ? QStringList{"X Axle", "Y Axle", "Z Axle"} : QStringList{"X轴", "Y轴", "Z轴"});
    items(AutoColorCBX, en ? QStringList{"Auto Coloring", "Manual Coloring"} : QStringList{"自动上色", "手动上色"});
    items(comboBox_3, en ? QStringList{"Start", "Close"} : QStringList{"开启", "关闭"});
    items(comboBox, en ? QStringList{"Left Rotation°", "Down Rotation°", "Counter Rotat°"}
                       : QStringList{"向左旋转°", "向下旋转°", "逆时旋转°"});
    const auto& presets = pc::cameraPresets();
    for (int i = 0; i < int(presets.size()); ++i) {
        comboBox_4->setItemText(i, QString::fromUtf8(en ? presets[size_t(i)].english : presets[size_t(i)].chinese));
    }
    checkBox->setText(t("参考方向", "Reference Direction"));
    pushButton->setText(t("设定", "Write"));
    pushButton_3->setText(t("设定", "Write"));
    checkBox_NullPointEnable->setText(t("无效点过滤", "Invalid Point Filter"));
    LinSaveCount->setToolTip(t("范围：1~2000", "Range : 1~2000"));
    checkBox_2->setText(t("当前数据", "Current Data"));
    // The logging button keeps its Begin or Stop meaning across a language change.
    if (!recorder_.storing()) BtnDataLogging->setText(t("  开始", "  Begin"));
    else BtnDataLogging->setText(t("停止", "Stop"));
    if (help_ != nullptr) help_->setLanguage(language_);
}

void PointCloud::ChangeLanguge(QString code) {
    // The code is stored, so later texts built outside retranslate, such as the button looks,
    // follow it too.
    language_ = code;
    retranslate();
}

void PointCloud::setRunningLook() {
    // Only the text changes; while running, glintTimerOut blinks the icon.
    Btn3DOffenRun->setText(language_ == QLatin1String("EN") ? QStringLiteral(" Stop") : QStringLiteral(" 停止测量"));
}

void PointCloud::setIdleLook() {
    // The icon is reset because the blink timer stops touching it once measurement is no longer
    // running.
    Btn3DOffenRun->setIcon(QIcon(QStringLiteral(":/image/resources/开始.png")));
    Btn3DOffenRun->setText(language_ == QLatin1String("EN") ? QStringLiteral(" Continuous Measure")
                                                             : QStringLiteral(" 连续测量"));
}

// ---- Frames --------------------------------------------------------------------------------------

void PointCloud::frameArrived(const FramePtr& frame) {
    if (frame == nullptr) return;
    // The first frame of a device (the window may open before the connection is made): read its
    // intrinsics and ROIs and turn its point-cloud output on.
    if (frame->handle != setupHandle_) {
        setupHandle_ = frame->handle;
        readCameraSetup();
    }
    // A frame without a point cloud can still trigger the setup read above, but it is not drawn.
    if (frame->pointCloud == nullptr) return;
    // The divider reads the spin box (1 to 10) on every frame, so a change takes effect at once.
    if (!divider_.accept(uint32_t(spinBox_setFrameDiv->value()))) return;
    // The newest frame waits for the next turn of the event loop; one that comes first replaces it.
    if (slot_.offer(frame)) {
        // Only the offer that found the slot empty posts a draw; later offers just replace the
        // frame that draw will take.
        QMetaObject::invokeMethod(this, [this] { drawPending(); }, Qt::QueuedConnection);
    }
}

void PointCloud::drawPending() {
    // Takes whichever frame is newest when the queued call runs, which may be newer than the one
    // that scheduled it.
    std::optional<FramePtr> frame = slot_.take();
    if (frame && *frame != nullptr) drawFrame(*frame);
}

void PointCloud::drawFrame(const FramePtr& frame) {
    KOR910Device* device = params_->currentDevice();
    // A frame from a device that is no longer current is dropped, even after waiting in the slot.
    if (device == nullptr || frame->handle != device->handle()) return;
    const std::vector<KOR3D_Point3D>& cloud = *frame->pointCloud;
    // The scene keeps this frame's points with the mirror mode chosen in the combo box.
    scene_.takeFrame(cloud.data(), uint32_t(cloud.size()), pc::Mirror(ComBoxMirror->currentIndex()));
    shown_ = frame;
    // While recording with images hidden, the scene is not updated, rendered or counted, but the
    // frame is still recorded below.
    if (showImages_ || !recorder_.storing()) {
        QElapsedTimer clock;
        clock.start();
        updateScene();
        updateNs_ += uint64_t(clock.nsecsElapsed());
        // A picked point belongs to the previous frame's positions, so the pick is cleared.
        style_->clearPicked();
        if (!frameShown_) {
            // The camera is reset only for the first drawn frame; later frames keep the view the
            // user has set.
            frameShown_ = true;
            renderer_->ResetCamera();
        }
        clock.restart();
        render();
        renderNs_ += uint64_t(clock.nsecsElapsed());
        ++framesDrawn_;
    }
    // Recording step: the frame as displayed becomes one packet in the point-cloud queue.
    if (Recording* rec = recording(); rec != nullptr && recorder_.storing()) {
        // The axis negations of the current mirror mode go with the points.
        const pc::Mirror m = scene_.mirror();
        recorder_.frameShown(scene_.points().data(), scene_.pointCount(), pc::negatesX(m), pc::negatesY(m),
                             rec->pointCloud);
    }
}

void PointCloud::updateScene() {
    // Manual limits are read from the line edits on every update, so an edited value applies to
    // the next frame even without Enter.
    settings_.manualMin = pc::parseRangeText(lineEditMinValue->text().toUtf8().constData());
    settings_.manualMax = pc::parseRangeText(lineEditMaxValue->text().toUtf8().constData());
    // The scene writes positions and colours straight into the VTK arrays' memory.
    scene_.update(settings_, static_cast<vtkFloatArray*>(points_->GetData())->GetPointer(0), colors_->GetPointer(0));
    // Writing through raw pointers is invisible to VTK; these calls mark the arrays and the poly
    // data as changed so the next render uses the new values.
    points_->Modified();
    colors_->Modified();
    cloud_->Modified();
    // Boxes are recoloured with every update, following the shown frame's alarm flags.
    updateBoxes();
}

// Renders the VTK scene, then schedules a repaint of the Qt widget.
void PointCloud::render() { renderWindow_->Render(); view_->update(); }

// ---- ROI boxes -----------------------------------------------------------------------------------

bool PointCloud::anyRoiEnabled() const {
    return std::any_of(roiConf_.begin(), roiConf_.end(), [](const KOR3D_SolidRoiConf& c) { return c.enabled == 1; });
}

PointPickerInteractorStyle* PointCloud::picker() const { return style_; }

bool PointCloud::roiBoxAlarm(int id) const {
    double rgb[3];
    boxActors_[size_t(id)]->GetProperty()->GetColor(rgb);
    // Reads the alarm state back from the box colour: exactly 0.9, 0.2, 0.2 is the alarm colour
    // set in updateBoxes.
    return rgb[0] == 0.9 && rgb[1] == 0.2 && rgb[2] == 0.2;
}

void PointCloud::removeBoxes() {
    for (int k = 0; k < kRois; ++k) {
        renderer_->RemoveActor(boxActors_[size_t(k)]);
        boxShown_[size_t(k)] = false;
    }
}

// Each enabled ROI's box comes from its image rectangle, reference distance and range with the
// current intrinsics. Only those boxes are added back, and roiChanged_ is cleared.
void PointCloud::rebuildBoxes() {
    removeBoxes();
    for (int k = 0; k < kRois; ++k) {
        const KOR3D_SolidRoiConf& c = roiConf_[size_t(k)];
        if (c.enabled != 1) continue;
        const pc::Box box = pc::roiBox(c.left, c.top, c.right, c.bottom, c.referenceDistance, c.rangeMax, c.rangeMin,
                                       intrinsics_);
        boxSources_[size_t(k)]->SetCenter(box.center[0], box.center[1], box.center[2]);
        boxSources_[size_t(k)]->SetXLength(box.lengths[0]);
        boxSources_[size_t(k)]->SetYLength(box.lengths[1]);
        boxSources_[size_t(k)]->SetZLength(box.lengths[2]);
        renderer_->AddActor(boxActors_[size_t(k)]);
        boxShown_[size_t(k)] = true;
    }
    roiChanged_ = false;
}

void PointCloud::updateBoxes() {
    // With no ROI enabled, every box is removed, whatever the checkbox shows.
    if (!anyRoiEnabled()) {
        removeBoxes();
        return;
    }
    // Geometry is rebuilt only after an ROI change with the range checkbox on; otherwise only the
    // colours change.
    if (roiChanged_ && checkBox_roiAlarmRangeEnable->isChecked()) rebuildBoxes();
    for (int k = 0; k < kRois; ++k) {
        if (roiConf_[size_t(k)].enabled != 1) continue;
        // A box turns red when element 9 of the shown frame's result for its ROI is 1, and light
        // green otherwise, including before any frame. Colours are set even on boxes that are not
        // shown.
        const bool alarm = shown_ != nullptr && shown_->solidRoi[size_t(k)].values[9] == 1;
        if (alarm) boxActors_[size_t(k)]->GetProperty()->SetColor(0.9, 0.2, 0.2);
        else boxActors_[size_t(k)]->GetProperty()->SetColor(0.5, 1.0, 0.5);
    }
}

void PointCloud::showViewRange(bool on) {
    // The early return keeps the actors from being added or removed twice.
    if (on == viewRangeShown_) return;
    viewRangeShown_ = on;
    if (on) {
        renderer_->AddActor(sphereActor_);
        for (auto& ray : rayActors_) renderer_->AddActor(ray);
    } else {
        renderer_->RemoveActor(sphereActor_);
        for (auto& ray : rayActors_) renderer_->RemoveActor(ray);
    }
}

// ---- Controls ------------------------------------------------------------------------------------

void PointCloud::on_Btn3DOffenRun_clicked() {
    // The same button stops a running measurement; the busy-state signal then restores the idle
    // look.
    if (params_->continuousRunning()) {
        emit StopRun();
        return;
    }
    // Starts only when the guard reports idle for measuring and storage.
    if (!params_->idle(guard::MeasuringAndStorageAllowed)) return;
    // The output is switched on before RunAll, so the camera sends point clouds from the start of
    // the run.
    enablePointCloudOutput();
    emit RunAll();
}

void PointCloud::on_Btn3DSingleRun_clicked() {
    // Continuous running is stopped and the single measurement follows; any other busy state shows
    // its message and aborts.
    const uint8_t code = params_->busyState(guard::PointCloudStorageAllowed);
    if (code == busy::kContinuous) {
        emit StopRun();
    } else if (code != busy::kIdle) {
        params_->showBusy(code);
        return;
    }
    enablePointCloudOutput();
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr || device->commands() == nullptr) return;
    device->commands()->submit(
        QStringLiteral("single measurement"),
        [](const CommandContext& c) {
            // Switches the camera into single-run mode through the command queue; no result
            // handler is given.
            const uint8_t r = KOR3D_SetRunMode(c.handle(), KOR3D_RUN_SINGLE);
            return CommandResult{r == KOR3D_OK, r, {}};
        },
        this, nullptr);
}

void PointCloud::on_checkBox_viewEnable_toggled(bool checked) {
    showViewRange(checked);
    render();
}

void PointCloud::on_checkBox_roiAlarmRangeEnable_toggled(bool checked) {
    // Without an enabled ROI, the checkbox has no effect.
    if (!anyRoiEnabled()) return;
    if (checked) {
        // The geometry is rebuilt first, then updateBoxes colours it from the shown frame.
        rebuildBoxes();
        updateBoxes();
    } else {
        removeBoxes();
        // Turning the boxes off marks them changed, so turning them on later rebuilds their
        // geometry.
        roiChanged_ = true;
    }
    render();
}

void PointCloud::on_BtnShrink_clicked() {
    const bool visible = WidgetConfig->isVisible();
    // The icon arrow flips to show which way the panel will move.
    WidgetConfig->setVisible(!visible);
    BtnShrink->setIcon(QIcon(visible ? QStringLiteral(":/image/resources/left.png")
                                     : QStringLiteral(":/image/resources/right.png")));
}

void PointCloud::on_pushButton_2_clicked() {
    // Created lazily and reused; once it closes itself, it is deleted later and the next click
    // creates a new one.
    if (help_ == nullptr) {
        help_ = new PointCouldHelp(this);
        connect(help_, &PointCouldHelp::closePointCouldHelp, this, &PointCloud::closePointCouldHelp);
        help_->setLanguage(language_);
    }
    help_->showNormal();
    help_->raise();
}

void PointCloud::closePointCouldHelp() {
    if (help_ != nullptr) help_->deleteLater();
    help_ = nullptr;
}

void PointCloud::on_comboBox_2_currentIndexChanged(int index) {
    // Index 0 to 9 gives point sizes 1 to 10.
    cloudActor_->GetProperty()->SetPointSize(float(index + 1));
    render();
}

void PointCloud::on_ComBoxMirror_currentIndexChanged(int index) {
    // The index is clamped to the four mirror modes. With no frame on screen, only the mode is
    // stored for the next frame.
    scene_.setMirror(pc::Mirror(std::clamp(index, 0, 3)));
    if (frameShown_) {
        updateScene();
        style_->clearPicked();
        render();
    }
}

void PointCloud::on_comboBox_5_currentIndexChanged(int index) {
    // Index 1 turns axis colouring on and shows its settings; the picked-point marker turns white
    // while colouring is on and green while it is off.
    settings_.coloring = index == 1;
    ColorWidget->setVisible(settings_.coloring);
    if (settings_.coloring) style_->setMarkerColor(1, 1, 1);
    else style_->setMarkerColor(0, 1, 0);
    if (frameShown_) {
        updateScene();
        render();
    }
}

void PointCloud::on_AxisColorCBX_currentIndexChanged(int index) {
    // The index is clamped to the three axes X, Y and Z.
    settings_.axis = pc::Axis(std::clamp(index, 0, 2));
    if (frameShown_) {
        updateScene();
        render();
    }
}

void PointCloud::on_AutoColorCBX_currentIndexChanged(int index) {
    settings_.manual = index == 1;
    ValueWidget->setVisible(settings_.manual);
    if (settings_.manual) {
        // Switching to manual fills the limits with the displayed points' minimum and maximum
        // along the colour axis, to six significant digits.
        lineEditMinValue->setText(QString::number(scene_.displayed().min(settings_.axis), 'g', 6));
        lineEditMaxValue->setText(QString::number(scene_.displayed().max(settings_.axis), 'g', 6));
    }
    if (frameShown_) {
        updateScene();
        render();
    }
}

void PointCloud::on_lineEditMinValue_returnPressed() {
    if (frameShown_) {
        updateScene();
        render();
    }
}

// Enter in either limit field applies both.
void PointCloud::on_lineEditMaxValue_returnPressed() { on_lineEditMinValue_returnPressed(); }

void PointCloud::on_comboBox_3_currentIndexChanged(int index) {
    // Index 0 means capture on; turning it off also hides the marker size and drops any picked
    // point.
    const bool on = index == 0;
    style_->setCaptureEnabled(on);
    FlagSizeWidget->setVisible(on);
    if (!on) style_->clearPicked();
    render();
}

void PointCloud::on_comboBox_6_currentIndexChanged(int index) {
    // The scale is parsed from the chosen item's text, for example "0.5".
    style_->setMarkerScale(pc::markerScale(comboBox_6->itemText(index).toStdString()));
    render();
}

void PointCloud::on_checkBox_toggled(bool checked) {
    marker_->SetEnabled(checked ? 1 : 0);
    // After enabling, InteractiveOff is applied again, so the marker keeps ignoring the mouse.
    if (checked) marker_->InteractiveOff();
    render();
}

void PointCloud::on_pushButton_clicked() {
    const auto& presets = pc::cameraPresets();
    const int index = comboBox_4->currentIndex();
    // An index outside the preset table, such as -1 for an empty combo box, leaves the camera as
    // it is.
    if (index < 0 || index >= int(presets.size())) return;
    vtkCamera* camera = renderer_->GetActiveCamera();
    camera->SetFocalPoint(pc::kPresetFocalPoint.data());
    camera->SetViewUp(pc::kPresetViewUp.data());
    camera->SetPosition(presets[size_t(index)].position.data());
    // After the fixed focal point and view-up and the preset position are set, ResetCamera fits
    // the scene along that view direction.
    renderer_->ResetCamera();
    render();
}

void PointCloud::on_pushButton_3_clicked() {
    // The angle in degrees uses the same parser as the colour limits.
    const double angle = pc::parseRangeText(lineEdit->text().toUtf8().constData());
    vtkCamera* camera = renderer_->GetActiveCamera();
    switch (pc::Rotation(comboBox->currentIndex())) {
        case pc::Rotation::Azimuth: camera->Azimuth(angle); break;
        // Elevation is followed by OrthogonalizeViewUp, so repeated tilts keep the view-up
        // perpendicular to the view direction.
        case pc::Rotation::Elevation: camera->Elevation(angle); camera->OrthogonalizeViewUp(); break;
        case pc::Rotation::Roll: camera->Roll(angle); break;
    }
    render();
}

void PointCloud::on_checkBox_NullPointEnable_clicked(bool checked) {
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr || device->commands() == nullptr) return;
    const uint8_t enable = checked ? 1 : 0;
    // Sent to the camera through the command queue; only a failure is reported to the user.
    device->commands()->submit(
        QStringLiteral("invalid-point filter"),
        [enable](const CommandContext& c) {
            const uint8_t r = KOR3D_SetInvalidPointEnable(c.handle(), enable);
            return CommandResult{r == KOR3D_OK, r, {}};
        },
        this, [this](const CommandResult& result) {
            if (!result.ok) params_->showWarning(MessageId::WriteFailed);
        });
}

// ---- Recording -----------------------------------------------------------------------------------

Recording* PointCloud::recording() const {
    FileThread* writer = FileThread::instance();
    // Null when no file writer exists; every recording path then refuses to start.
    return writer != nullptr ? writer->recording() : nullptr;
}

void PointCloud::on_LinSaveCount_textEdited(const QString& text) {
    // Text starting with a minus is reset to 1.
    if (text.startsWith(QLatin1Char('-'))) LinSaveCount->setText(QStringLiteral("1"));
}

bool PointCloud::exportCurrent(const QString& chosenPath) {
    Recording* rec = recording();
    // Export needs the writer's recording and a frame that was actually drawn.
    if (rec == nullptr || shown_ == nullptr || !frameShown_) return false;
    KOR910Device* device = params_->currentDevice();
    const QString serial = device != nullptr ? device->serialNumber() : QString();
    // The output path is derived from the chosen file and the device's serial number; with no
    // device, the serial is empty.
    rec->setPlyPath(QString::fromStdString(ply::storagePath(chosenPath.toStdString(), serial.toStdString())));
    // A one-frame recording: target 1, a queue sized for one largest packet, the packet pushed at
    // once, then the writer is signalled.
    rec->plyTarget.store(1);
    rec->plyStop.store(false);
    rec->pointCloud.resize(ply::kLargestPacket);
    std::vector<uint8_t> packet;
    const pc::Mirror m = scene_.mirror();
    ply::encodePacket(scene_.points().data(), scene_.pointCount(), pc::negatesX(m), pc::negatesY(m), packet);
    rec->pointCloud.push(packet.data(), packet.size());
    emit PointCloudeToPly();
    return true;
}

bool PointCloud::startRecording(uint32_t target, const QString& chosenPath, bool showImages) {
    Recording* rec = recording();
    // Refuses while already storing.
    if (rec == nullptr || recorder_.storing()) return false;
    KOR910Device* device = params_->currentDevice();
    const QString serial = device != nullptr ? device->serialNumber() : QString();
    rec->setPlyPath(QString::fromStdString(ply::storagePath(chosenPath.toStdString(), serial.toStdString())));
    rec->plyTarget.store(target);
    rec->plyStop.store(false);
    rec->plyWritten.store(0);
    // The queue is sized for target largest packets; drawFrame then adds one per frame while
    // recorder_ is storing.
    rec->pointCloud.resize(size_t(target) * ply::kLargestPacket);
    // Controls whether drawFrame still renders while recording.
    showImages_ = showImages;
    recorder_.start(target);
    params_->setPointCloudStoring(true);
    // The writer is signalled at once, before any frame is queued.
    emit PointCloudeToPly();
    BtnDataLogging->setText(language_ == QLatin1String("EN") ? QStringLiteral("Stop") : QStringLiteral("停止"));
    BtnDataLogging->setIcon(QIcon(QStringLiteral(":/image/resources/停止1.png")));
    return true;
}

void PointCloud::on_BtnDataLogging_clicked() {
    const bool en = language_ == QLatin1String("EN");
    Recording* rec = recording();
    // Stopping sets the stop flag and wakes the queue so the writer can finish. The button stays
    // disabled with the wait text until SavePlyOK arrives.
    if (recorder_.storing()) {
        recorder_.stop();
        params_->setPointCloudStoring(false);
        BtnDataLogging->setText(en ? QStringLiteral("Please Wait") : QStringLiteral("请等待"));
        BtnDataLogging->setEnabled(false);
        if (rec != nullptr) {
            rec->plyStop.store(true);
            rec->pointCloud.wake();
        }
        showImages_ = true;
        BtnDataLogging->setIcon(QIcon(QStringLiteral(":/image/resources/write.png")));
        return;
    }
    if (!params_->idle(guard::Everything) || rec == nullptr) return;
    // Available memory counts as 0 when there is no platform or it reports no value.
    const uint64_t budget = ply::memoryBudget(platform_ != nullptr ? platform_->availableMemory().value_or(0) : 0);
    auto chooseFile = [this, en]() {
        params_->showPrompt(en ? QStringLiteral("Created PointCloud folder") : QStringLiteral("将在指定位置创建PointCloud文件夹"));
        return QFileDialog::getSaveFileName(this, en ? QStringLiteral("Output file") : QStringLiteral("导出文件"), QString(),
                                            en ? QStringLiteral("PLY file (*.ply)") : QStringLiteral("PLY文件(*.ply)"));
    };
    // Free space is measured on the parent of the PointCloud folder to be created, for example a/b
    // for a folder a/b/c, or on / when that parent is empty, and converted to disk units.
    auto diskFrames = [this](const QString& chosen) -> uint64_t {
        const QString folder = QString::fromStdString(ply::plyFolder(chosen.toStdString()));
        const QString existing = folder.section(QLatin1Char('/'), 0, -2);
        const uint64_t free = platform_ != nullptr ? platform_->freeDiskSpace(existing.isEmpty() ? QStringLiteral("/") : existing).value_or(0) : 0;
        return ply::diskUnits(free);
    };

    // Current-data export needs a drawn frame, memory for one largest packet, a chosen file and
    // disk room for one frame.
    if (checkBox_2->isChecked()) {
        if (!frameShown_) {
            params_->showWarning(en ? QStringLiteral("The current window has no data") : QStringLiteral("当前窗口无数据"));
            return;
        }
        if (budget < ply::kLargestPacket) {
            params_->showWarning(en ? QStringLiteral("Out of memory") : QStringLiteral("剩余内存不足"));
            return;
        }
        const QString chosen = chooseFile();
        if (chosen.isEmpty()) return;
        if (diskFrames(chosen) < ply::kDiskUnitsPerFrame) {
            params_->showWarning(en ? QStringLiteral("Insufficient disk space") : QStringLiteral("磁盘空间不足"));
            return;
        }
        exportCurrent(chosen);
        return;
    }
    // An empty count only warns; the target is then clamped from toLongLong's result of 0.
    if (LinSaveCount->text().isEmpty()) params_->showWarning(MessageId::ParameterError);
    uint32_t target = ply::clampTarget(LinSaveCount->text().toLongLong());
    LinSaveCount->setText(QString::number(target));
    // When the target does not fit in memory, the user may continue with the most frames that do
    // fit. Declining, or a fit of zero frames, aborts.
    if (uint64_t(target) * ply::kLargestPacket > budget) {
        const uint64_t m = ply::memoryFrames(budget);
        const QString text = en ? QStringLiteral("Maximum recordability %1 Frame data, do you want to continue?").arg(m)
                                : QStringLiteral("最大可记录%1帧数据，是否继续?").arg(m);
        if (MyMessageBox::ask(this, en ? QStringLiteral("Out of memory") : QStringLiteral("剩余内存不足"), text,
                              MyMessageBox::Question, MyMessageBox::OkCancel) != 0 || m == 0) {
            return;
        }
        target = uint32_t(m);
        LinSaveCount->setText(QString::number(target));
    }
    const QString chosen = chooseFile();
    if (chosen.isEmpty()) return;
    const uint64_t units = diskFrames(chosen);
    // The same offer for disk space: the target drops to the number of whole frames that fit, and
    // zero aborts.
    if (uint64_t(target) * ply::kDiskUnitsPerFrame > units) {
        const uint64_t d = units / ply::kDiskUnitsPerFrame;
        const QString text = en ? QStringLiteral("Maximum recordability %1 Frame data, do you want to continue?").arg(d)
                                : QStringLiteral("最大可记录%1帧数据，是否继续?").arg(d);
        if (MyMessageBox::ask(this, en ? QStringLiteral("Insufficient disk space") : QStringLiteral("磁盘空间不足"), text,
                              MyMessageBox::Question, MyMessageBox::OkCancel) != 0 || d == 0) {
            return;
        }
        target = uint32_t(d);
        LinSaveCount->setText(QString::number(target));
    }
    // Agreeing hides images during recording, so drawFrame stores frames without rendering them.
    const bool hide =
        MyMessageBox::ask(this, en ? QStringLiteral("Data logging is currently enabled") : QStringLiteral("当前已开启数据记录"),
                          en ? QStringLiteral("It's much smoother to not show the image, can I not show the image?")
                             : QStringLiteral("不显示图像可以更加流畅，是否不显示图像?"),
                          MyMessageBox::Question, MyMessageBox::OkCancel) == 0;
    startRecording(target, chosen, !hide);
}

// Sent by the writer when it finishes. It restores images, clears the storing state, re-enables
// the button and reports the stored count.
void PointCloud::SavePlyOK(int count) {
    const bool en = language_ == QLatin1String("EN");
    showImages_ = true;
    params_->showPrompt((en ? QStringLiteral("Storage completed, number of frames currently stored:")
                            : QStringLiteral("存储完成，当前已存储帧数：")) +
                        QString::number(count));
    recorder_.finished();
    params_->setPointCloudStoring(false);
    BtnDataLogging->setEnabled(true);
    BtnDataLogging->setText(en ? QStringLiteral("  Begin") : QStringLiteral("  开始"));
    BtnDataLogging->setIcon(QIcon(QStringLiteral(":/image/resources/write.png")));
    LableCount->setText(en ? QStringLiteral("Finished") : QStringLiteral("已完成"));
}

// Each tick alternates the two stop icons on whichever buttons are active. While storing, it also
// refreshes the collected-and-written counter.
void PointCloud::glintTimerOut() {
    blink_ = !blink_;
    const QIcon icon(blink_ ? QStringLiteral(":/image/resources/停止1.png") : QStringLiteral(":/image/resources/停止2.png"));
    if (params_->continuousRunning()) Btn3DOffenRun->setIcon(icon);
    if (recorder_.storing()) {
        BtnDataLogging->setIcon(icon);
        const Recording* rec = recording();
        const uint32_t written = rec != nullptr ? rec->plyWritten.load() : 0;
        LableCount->setText(QString::fromStdString(
            pc::recordingStatus(recorder_.collected(), written, language_.toStdString())));
    }
}

// ---- Window --------------------------------------------------------------------------------------

void PointCloud::onButtonMinClicked() { showMinimized(); }
void PointCloud::onButtonRestoreClicked() { frameless::restore(this, frame_->titleBar()); }
void PointCloud::onButtonMaxClicked() { frameless::maximise(this, frame_->titleBar()); }

void PointCloud::onButtonCloseClicked() {
    // The title bar's close is refused while storing, with a warning; closeEvent refuses it
    // silently.
    if (recorder_.storing()) {
        params_->showWarning(language_ == QLatin1String("EN") ? QStringLiteral("Please wait for the data export to complete!")
                                                               : QStringLiteral("请等待数据导出完成!"));
        return;
    }
    close();
}

void PointCloud::closeEvent(QCloseEvent* event) {
    if (recorder_.storing()) {
        event->ignore();
        return;
    }
    event->accept();
    // closePointCloud is sent only once the close is accepted.
    emit closePointCloud();
}

void PointCloud::paintEvent(QPaintEvent*) { FramelessWindow::paintBackground(this); }

void PointCloud::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The title bar follows the window width, and the readout is moved to match the new view size.
    if (frame_ != nullptr) frame_->titleBar()->setTitleWidth(width());
    placeReadout();
}

void PointCloud::placeReadout() {
    if (style_ == nullptr || view_ == nullptr) return;
    // The readout sits 2 percent of the view width from the left and at 90 percent of its height;
    // VTK display y counts from the bottom, so it lands near the top.
    style_->readout()->SetDisplayPosition(int(view_->width() * 0.02), int(view_->height() * 0.9));
}

bool PointCloud::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Resize) placeReadout();
    if (watched == view_ && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_I) {
        render();
    }
    // The event always goes on to the base filter, so the view still handles the resize and the
    // key itself.
    return QDialog::eventFilter(watched, event);
}
