// The main window's live measurement: continuous and single measurement, the imaging mode, and
// the live image with its colour controls (held by LiveView, set up over the form's labels).
#include "core/MainWindow.h"

#include "settings/CommunicationSettings.h"
#include "core/DataFiles.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "views/LiveView.h"
#include "views/MyColorSlide.h"
#include "views/MyColorStrip.h"
#include "views/MyView.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QMenuBar>
#include <QPointer>

using namespace kor910;

namespace {

// Puts a widget of the live view where the form has its plain label, under the same name.
template <typename Widget>
Widget* replaceLabel(QWidget* root, QLabel* label) {
    // replaceWidget searches root's nested layouts and returns the label's layout item, which the
    // caller owns; that item is deleted here. The label itself is deleted next, so any stored
    // pointer to it must be repointed afterwards, as setupLiveView does.
    auto* widget = new Widget(label->parentWidget());
    widget->setObjectName(label->objectName());
    delete root->layout()->replaceWidget(label, widget);
    delete label;
    return widget;
}

}  // namespace

// Builds the live view over the form and then the data recording panel. DataFiles takes liveView_,
// so the LiveView must exist first.
void MainWindow::setupLiveView() {
    LiveView::Widgets w;
    w.view = replaceLabel<MyView>(ui_->centralwidget, ui_->imgView);
    w.slide = replaceLabel<MyColorSlide>(ui_->centralwidget, ui_->ColorControl);
    w.strip = replaceLabel<MyColorStrip>(ui_->centralwidget, ui_->BasicColorImg);
    // The form's pointers still address the deleted labels. Repointing them makes every later ui_
    // access reach the replacement widgets.
    ui_->imgView = w.view;
    ui_->ColorControl = w.slide;
    ui_->BasicColorImg = w.strip;
    w.minSlider = ui_->MinSlider;
    w.minSpinBox = ui_->MinSpinBox;
    w.maxSlider = ui_->MaxSlider;
    w.maxSpinBox = ui_->MaxSpinBox;
    w.minColorBtn = ui_->MinColorBtn;
    w.maxColorBtn = ui_->MaxColorBtn;
    w.averDistance = ui_->LabAverDistance;
    w.maxDistance = ui_->LabMaxDistance;
    w.minDistance = ui_->LabMinDistance;
    w.allAverAmp = ui_->LabAllAverAmp;
    w.validAverAmp = ui_->LabValidAverAmp;
    w.pixelValue = ui_->LabPixelValue;
    w.roiState = ui_->lableROI;
    // LiveView is a child of the window, and it receives every widget it drives in one struct.
    liveView_ = new LiveView(params_, w, this);

    // The recording's state line goes under the start button.
    auto* status = new QLabel(tr("状态："), ui_->BtnDataLogging->parentWidget());
    status->setObjectName(QStringLiteral("LabRecordState"));
    // In a grid, the label takes a new last row spanning all columns; in a box layout, it is
    // appended. Under any other layout it stays an unplaced child of the panel.
    if (auto* grid = qobject_cast<QGridLayout*>(ui_->BtnDataLogging->parentWidget()->layout())) {
        grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (auto* box = qobject_cast<QBoxLayout*>(ui_->BtnDataLogging->parentWidget()->layout())) {
        box->addWidget(status);
    }
    DataFiles::Widgets files;
    files.window = this;
    files.saveCount = ui_->LinSaveCount;
    files.currentOnly = ui_->checkBox_2;
    files.button = ui_->BtnDataLogging;
    files.status = status;
    auto* dataFiles = new DataFiles(params_, platform_, liveView_, files, this);
    // Recording can end measurement through the window's own StopRun.
    connect(dataFiles, &DataFiles::StopRun, this, &MainWindow::StopRun);
    // blinkPhase_ is read at each timeout, so DataFiles always gets the current phase. The
    // dataFiles context ends the connection when DataFiles is destroyed.
    connect(&glintTimer_, &QTimer::timeout, dataFiles, [this, dataFiles] { dataFiles->glintTimerOut(blinkPhase_); });
    // The file menu's export and import entries (the actions live as long as the window).
    connect(exportAction_, &QAction::triggered, dataFiles, &DataFiles::action1_2_triggered);
    connect(importAction_, &QAction::triggered, dataFiles, &DataFiles::action1_triggered);
    dataFiles_ = dataFiles;
}

// The same button toggles: pressed while measuring, it stops instead of starting.
void MainWindow::on_Btn2DOffenRun_clicked() {
    if (params_->continuousRunning()) {
        StopRun();
        return;
    }
    // Data recording may go on while measuring continuously.
    const uint8_t code = params_->busyState(guard::MeasuringAndRecordingAllowed);
    if (code != busy::kIdle) {
        params_->showBusy(code);
        return;
    }
    RunAll();
}

// Without a current device, nothing changes: no timer, no button text, no flag. The running flag
// is set before the run-mode job is queued.
void MainWindow::RunAll() {
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr) return;
    fpsTimer_.start();
    ui_->Btn2DOffenRun->setText(tr(" 停止测量"));
    params_->setContinuousRunning(true);
    sendRunMode(device, KOR3D_RUN_CONTINUOUS);
}

// Without a device or command queue, the call is silently dropped.
void MainWindow::sendRunMode(KOR910Device* device, uint8_t mode) {
    if (device == nullptr || device->commands() == nullptr) return;
    // Queued behind any configuration job of the device, so the camera sees the calls in the
    // order they were made; the result is not examined.
    device->commands()->submit(QStringLiteral("run mode %1").arg(mode), [mode](const CommandContext& c) {
        // The job counts as done only on KOR3D_OK; the raw code travels along in the result.
        const uint8_t result = KOR3D_SetRunMode(c.handle(), mode);
        return CommandResult{result == KOR3D_OK, result, {}};
    });
}

// While measuring continuously, continuous measurement is stopped first and a single shot is sent.
// When idle, a single shot is sent directly. Any other busy state is only shown. If there is no
// current device, nothing is sent and nothing is shown.
void MainWindow::on_Btn2DSingleRun_clicked() {
    const uint8_t code = params_->busyState(guard::RecordingAllowed);
    if (code == busy::kContinuous) StopRun();
    if (code == busy::kIdle || code == busy::kContinuous) {
        if (KOR910Device* device = params_->currentDevice()) sendRunMode(device, KOR3D_RUN_SINGLE);
        return;
    }
    params_->showBusy(code);
}

// A refusal unchecks the pressed button and resyncs the buttons to the device's current type. An
// idle state without a usable device is reported as kNoDevice. On acceptance, all three mode
// buttons stay disabled until the camera answers.
bool MainWindow::setImagingMode(uint32_t type, QRadioButton* button, Guard guard, std::function<void()> then) {
    const uint8_t code = params_->busyState(guard);
    KOR910Device* device = params_->currentDevice();
    if (code != busy::kIdle || device == nullptr || device->commands() == nullptr) {
        button->setChecked(false);
        params_->showBusy(code == busy::kIdle ? busy::kNoDevice : code);
        setImagingModeButtons(device != nullptr ? device->outputDataType() : 99);
        return false;
    }
    // While the camera streams this sits in the standby bracket (600 ms): on the worker. The
    // buttons wait for the answer.
    for (QRadioButton* mode : {ui_->RBtnGrayscale, ui_->RBtnDistanceFull, ui_->RBtnDistanceSimple}) mode->setEnabled(false);
    // QPointer turns null if the device is deleted before the reply arrives.
    QPointer<KOR910Device> target(device);
    device->commands()->submit(
        QStringLiteral("output data type"),
        [type](const CommandContext& c) {
            const uint8_t result = KOR3D_SetOutputDataType(c.handle(), static_cast<uint8_t>(type));
            return CommandResult{result == KOR3D_OK, result, {}};
        },
        this, [this, type, target, then](const CommandResult& result) {
            for (QRadioButton* mode : {ui_->RBtnGrayscale, ui_->RBtnDistanceFull, ui_->RBtnDistanceSimple})
                mode->setEnabled(true);
            if (target == nullptr) return;  // removed meanwhile
            if (!result.ok) {
                setImagingModeButtons(target->outputDataType());
                params_->showWarning(MessageId::WriteFailed);
                return;
            }
            // The device records the new type even after another camera became current. Only the
            // current one updates the buttons, panel and status bar. The follow-up then() runs
            // last, so it sees the new panel.
            target->setOutputDataType(type);
            if (target != params_->currentDevice()) return;
            setImagingModeButtons(type);
            setMeasurePanel(type);
            refreshStatusBar();
            if (then) then();
        });
    return true;
}

// The open ROI window blocks this switch only when the state is otherwise idle. When busy,
// setImagingMode shows the busy reason instead.
void MainWindow::on_RBtnGrayscale_clicked() {
    // The ROI drawing window draws on depth images only.
    if (params_->busyState(guard::SwitchAllowed) == busy::kIdle && toolWindow(QStringLiteral("roi")) != nullptr) {
        setImagingModeButtons(params_->currentDevice() != nullptr ? params_->currentDevice()->outputDataType() : 99);
        params_->showWarning(tr("请先关闭敏感区域配置!"));
        return;
    }
    setImagingMode(KOR3D_OUTPUT_AMPLITUDE, ui_->RBtnGrayscale, guard::SwitchAllowed);
}

void MainWindow::on_RBtnDistanceFull_clicked() { setImagingMode(KOR3D_OUTPUT_FULL_DEPTH, ui_->RBtnDistanceFull, guard::MeasuringAllowed); }

void MainWindow::on_RBtnDistanceSimple_clicked() {
    // ROI mode is checked before any busy state.
    if (params_->roiState()) {
        ui_->RBtnDistanceSimple->setChecked(false);
        params_->showWarning(tr("请先关闭ROI模式!"));
        return;
    }
    if (params_->busyState(guard::SwitchAllowed) == busy::kIdle && toolWindow(QStringLiteral("roi")) != nullptr) {
        setImagingModeButtons(params_->currentDevice() != nullptr ? params_->currentDevice()->outputDataType() : 99);
        params_->showWarning(tr("请先关闭敏感区域配置!"));
        return;
    }
    setImagingMode(KOR3D_OUTPUT_SIMPLE_DEPTH, ui_->RBtnDistanceSimple, guard::SwitchAllowed,
                   [this] { params_->showPrompt(tr("当前模式下无图像数据")); });
}

// Any type other than amplitude uses the full-depth button and the MeasuringAllowed guard. For
// example, startMeasure(1) from amplitude queues the switch, and once the camera accepts it,
// RunAll starts unless measurement already runs.
bool MainWindow::startMeasure(uint32_t type) {
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr) return false;
    QRadioButton* button = type == KOR3D_OUTPUT_AMPLITUDE ? ui_->RBtnGrayscale : ui_->RBtnDistanceFull;
    return setImagingMode(type, button, type == KOR3D_OUTPUT_AMPLITUDE ? guard::SwitchAllowed : guard::MeasuringAllowed,
                          [this] {
                              if (!params_->continuousRunning()) RunAll();
                          });
}

// ---- Other views ---------------------------------------------------------------------------------

void MainWindow::on_BtnOpen1D_clicked() {
    // The curve opens only after the camera accepted full depth. If the switch fails, no window
    // opens.
    const uint8_t code = params_->busyState(guard::MeasuringAllowed);
    if (code != busy::kIdle) {
        params_->showBusy(code);
        return;
    }
    // The curve plots full-depth statistics: switch first when another mode is on.
    if (!ui_->RBtnDistanceFull->isChecked()) {
        setImagingMode(KOR3D_OUTPUT_FULL_DEPTH, ui_->RBtnDistanceFull, guard::MeasuringAllowed,
                       [this] { openToolWindow(QStringLiteral("curve")); });
        return;
    }
    openToolWindow(QStringLiteral("curve"));
}

void MainWindow::on_BtnOpen3D_clicked() {
    // Continuous measurement may go on; the window turns the camera's point-cloud output on.
    const uint8_t code = params_->busyState(Guard{0xFB});
    // Only the idle and continuous states pass. Any other state is shown, and nothing opens.
    if (code != busy::kIdle && code != busy::kContinuous) {
        params_->showBusy(code);
        return;
    }
    // As with the curve, the window opens from the switch's success callback, not immediately.
    if (!ui_->RBtnDistanceFull->isChecked()) {
        setImagingMode(KOR3D_OUTPUT_FULL_DEPTH, ui_->RBtnDistanceFull, guard::MeasuringAllowed,
                       [this] { openToolWindow(QStringLiteral("pointcloud")); });
        return;
    }
    openToolWindow(QStringLiteral("pointcloud"));
}
