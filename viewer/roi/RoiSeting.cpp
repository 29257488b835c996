/*
 * A ROI drawing dialog that builds its form in code, shows the live image in a MyLabel, and turns
 * the label's signals and its own buttons into ROI sequences. Every camera exchange goes through
 * submitRoiJob: the sequence runs on the device's command worker with a copy of the ROI tables,
 * and its done callback updates the widgets on the GUI thread and then emits jobDone. Frames
 * arrive through GlobalParams::currentFrame. onLiveFrame records their solid-ROI averages under a
 * mutex that the send's worker-side hooks wait on, and showFrame puts the main window's drawn
 * image on the label. Local edits such as moving boxes change params_->roiTables() directly. The
 * ToolWindows factory at the end calls readOnOpen once the window exists.
 */
#include "RoiSeting.h"

#include "About.h"
#include "MyLabel.h"
#include "RoiConfig.h"
#include "RoiJobs.h"
#include "RoiSequences.h"

#include "chrome/FramelessWindow.h"
#include "chrome/MyTitleBar.h"
#include "chrome/ToolWindows.h"
#include "core/GlobalParams.h"
#include "views/LiveView.h"

#include <chrono>
#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

using namespace kor910;
using namespace kor910::roi;

namespace {

// Interval of the redraw timer; when it fires, the click counter of the draw button times out.
constexpr int kRedrawMs = 3000;
constexpr char kMenuStyle[] =
    "QMenuBar{background-color:rgb(30,30,30);color:rgb(255,255,255);font-size:20px;}"
    "QMenuBar::item:selected{background-color:rgb(82,82,85);}"
    "QMenu{background-color:rgb(30,30,30);color:rgb(255,255,255);}"
    "QMenu::item:selected{background-color:rgb(82,82,85);}";

// Any other frame type is Other, which showFrame does not put on the label.
FrameKind kindOf(uint32_t type) {
    switch (type) {
    case kRoi: return FrameKind::Roi;
    case kFullDepth: return FrameKind::FullDepth;
    default: return FrameKind::Other;
    }
}

}  // namespace

RoiSeting::RoiSeting(GlobalParams* params, QWidget* parent) : QDialog(parent), params_(params) {
    setObjectName(QStringLiteral("RoiSeting"));
    resize(1078, 737);
    setWindowModality(Qt::WindowModal);
    FramelessWindow::Style style;
    style.title = tr("敏感区域绘制");
    frame_ = new FramelessWindow(this, style);
    // The title bar's close button goes through close(), so closeEvent runs for it too.
    frame_->setCloseAction([this] { onButtonCloseClicked(); });

    // The drawing state is reset and the window marked open before any widget exists, so the form
    // starts from clean tables.
    params_->roiTables().resetDrawingState();
    params_->setRoiWindowOpen(true);
    // buildForm creates menuBar_ and every widget that buildMenus and retranslate then use, so
    // this order is required.
    buildForm();
    buildMenus();
    retranslate();

    connect(imgView, &MyLabel::DoubleClickRoi, this, &RoiSeting::DoubleClickRoi);
    connect(imgView, &MyLabel::UpDataRoiMessage, this, &RoiSeting::UpDataRoiMessage);
    connect(imgView, &MyLabel::RoiPixel, this, &RoiSeting::RoiPixel);
    redrawTimer_.setInterval(kRedrawMs);
    connect(&redrawTimer_, &QTimer::timeout, this, &RoiSeting::RedrawTimerOut);

    // Frames: the live image the main window prepared, once it has drawn it; the solid-ROI
    // averages for the send as soon as a frame arrives.
    live_ = parent != nullptr ? parent->findChild<LiveView*>() : nullptr;
    // Without a LiveView, onLiveFrame shows each frame itself.
    if (live_ != nullptr) {
        connect(live_, &LiveView::frameDrawn, this, [this](uint type) { showFrame(kindOf(type)); });
    }
    connect(params_, &GlobalParams::currentFrame, this, &RoiSeting::onLiveFrame);

    // Starts from ROI 0, matching RoiCBX's first index.
    const SelectedRoiValues v = selectedRoiValues(params_->roiTables(), 0);
    dsp_referenceDistance->setValue(v.referenceM);
    dsp_max_dist->setValue(v.rangeMaxM);
    dsp_min_dist->setValue(v.rangeMinM);
}

// Also cleared here, because a dialog that is deleted without being closed gets no closeEvent.
RoiSeting::~RoiSeting() { params_->setRoiWindowOpen(false); }

// ---- Form ----------------------------------------------------------------------------------------

void RoiSeting::buildForm() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(5, 35, 5, 5);
    menuBar_ = new QMenuBar(this);
    // A non-native menu bar stays inside the window on platforms with a global menu, so the style
    // sheet applies to it.
    menuBar_->setNativeMenuBar(false);
    menuBar_->setStyleSheet(QLatin1String(kMenuStyle));
    root->addWidget(menuBar_);
    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);

    imgView = new MyLabel(params_, this);
    imgView->setFixedSize(704, 528);  // the camera's 4:3 image, scaled by 1.1
    body->addWidget(imgView, 0, Qt::AlignTop);

    auto* side = new QVBoxLayout;
    body->addLayout(side);
    auto caption = [this](const char* text, QWidget* parent) {
        auto* label = new QLabel(parent);
        // Captions and boxes keep their untranslated source text, so retranslate can pass it
        // through tr again on a language change.
        captions_.append({label, text});
        return label;
    };
    auto box = [this](const char* title) {
        auto* group = new QGroupBox(this);
        boxes_.append({group, title});
        return group;
    };
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    // Information.
    QGroupBox* info = box(QT_TR_NOOP("敏感区域信息"));
    auto* infoGrid = new QGridLayout(info);
    // infos and names share one order; index i pairs a value label with its object name.
    const std::pair<QLabel**, const char*> infos[] = {
        {&LabelID, QT_TR_NOOP("区域ID：")},           {&LabelLT, QT_TR_NOOP("左上坐标：")},
        {&LabelRB, QT_TR_NOOP("右下坐标：")},         {&LabelPixelCount, QT_TR_NOOP("像素点数：")},
        {&LabelDisenbelCount, QT_TR_NOOP("无效点数：")}, {&LabelMaxDistance, QT_TR_NOOP("最大距离：")},
        {&LabelMinDistance, QT_TR_NOOP("最小距离：")}, {&LabelAver, QT_TR_NOOP("平均距离：")}};
    const char* const names[] = {"LabelID", "LabelLT", "LabelRB", "LabelPixelCount", "LabelDisenbelCount",
                                 "LabelMaxDistance", "LabelMinDistance", "LabelAver"};
    for (int i = 0; i < 8; ++i) {
        QLabel* cap = caption(infos[i].second, info);
        *infos[i].first = new QLabel(QStringLiteral("--"), info);
        named(*infos[i].first, names[i]);
        // Two pairs per row: i = 5 goes to row 2, caption in column 2 and value in column 3.
        infoGrid->addWidget(cap, i / 2, (i % 2) * 2);
        infoGrid->addWidget(*infos[i].first, i / 2, (i % 2) * 2 + 1);
    }
    side->addWidget(info);

    // Drawing.
    QGroupBox* draw = box(QT_TR_NOOP("敏感区域绘制"));
    auto* drawGrid = new QGridLayout(draw);
    GroupCBX = new QComboBox(draw);
    named(GroupCBX, "GroupCBX");
    GroupCBX->addItems({QStringLiteral("0"), QStringLiteral("1")});
    RoiCBX = new QComboBox(draw);
    named(RoiCBX, "RoiCBX");
    for (int k = 0; k < kRoisPerGroup; ++k) RoiCBX->addItem(QString::number(k));
    drawGrid->addWidget(caption(QT_TR_NOOP("组ID："), draw), 0, 0);
    drawGrid->addWidget(GroupCBX, 0, 1);
    drawGrid->addWidget(caption(QT_TR_NOOP("区域ID："), draw), 0, 2);
    drawGrid->addWidget(RoiCBX, 0, 3);
    hSlider_ReferenceRange = new QSlider(Qt::Horizontal, draw);
    named(hSlider_ReferenceRange, "hSlider_ReferenceRange");
    // Slider values are millimetres.
    hSlider_ReferenceRange->setRange(0, 10000);
    dsp_referenceDistance = new QDoubleSpinBox(draw);
    named(dsp_referenceDistance, "dsp_referenceDistance");
    // Metres: 65.535 is the largest uint16 millimetre value divided by 1000.
    dsp_referenceDistance->setRange(0, 65.535);
    dsp_referenceDistance->setDecimals(3);
    // Only sends and the slider change this display; the user cannot edit it.
    dsp_referenceDistance->setReadOnly(true);
    dsp_referenceDistance->setEnabled(false);
    drawGrid->addWidget(caption(QT_TR_NOOP("参考距离:"), draw), 1, 0);
    drawGrid->addWidget(hSlider_ReferenceRange, 1, 1, 1, 2);
    drawGrid->addWidget(dsp_referenceDistance, 1, 3);
    pushButton_3 = new QPushButton(draw);
    named(pushButton_3, "pushButton_3");
    pushButton_2 = new QPushButton(draw);
    named(pushButton_2, "pushButton_2");
    dsp_max_dist = new QDoubleSpinBox(draw);
    named(dsp_max_dist, "dsp_max_dist");
    dsp_min_dist = new QDoubleSpinBox(draw);
    named(dsp_min_dist, "dsp_min_dist");
    for (QDoubleSpinBox* d : {dsp_max_dist, dsp_min_dist}) {
        d->setRange(0, 65.535);
        d->setSingleStep(0.1);
        d->setDecimals(2);
    }
    drawGrid->addWidget(pushButton_3, 2, 0, 1, 2);
    drawGrid->addWidget(caption(QT_TR_NOOP("MAX:"), draw), 2, 2);
    drawGrid->addWidget(dsp_max_dist, 2, 3);
    drawGrid->addWidget(pushButton_2, 3, 0, 1, 2);
    drawGrid->addWidget(caption(QT_TR_NOOP("MIN:"), draw), 3, 2);
    drawGrid->addWidget(dsp_min_dist, 3, 3);
    side->addWidget(draw);

    // Adjustment.
    QGroupBox* adjustBox = box(QT_TR_NOOP("敏感区域调整"));
    auto* adjustGrid = new QGridLayout(adjustBox);
    spinBox = new QSpinBox(adjustBox);
    named(spinBox, "spinBox");
    // Values pass through clampStep in on_spinBox_valueChanged, which may narrow this range
    // further.
    spinBox->setRange(1, 100);
    spinBox->setStyleSheet(QStringLiteral("QSpinBox{background-color:rgb(65,65,65);color:rgb(200,200,200);}"));
    adjustGrid->addWidget(caption(QT_TR_NOOP("调整像素："), adjustBox), 0, 0);
    adjustGrid->addWidget(spinBox, 0, 1);
    checkBoxAllSet = new QCheckBox(adjustBox);
    named(checkBoxAllSet, "checkBoxAllSet");
    adjustGrid->addWidget(checkBoxAllSet, 0, 2, 1, 2);
    RBtnMove = new QRadioButton(adjustBox);
    RBtnAmplify = new QRadioButton(adjustBox);
    RBtnLessen = new QRadioButton(adjustBox);
    named(RBtnMove, "RBtnMove");
    named(RBtnAmplify, "RBtnAmplify");
    named(RBtnLessen, "RBtnLessen");
    // The three radio buttons share one parent and are auto-exclusive, so with Move checked at the
    // start one of them stays checked.
    RBtnMove->setChecked(true);
    adjustGrid->addWidget(RBtnMove, 1, 0);
    adjustGrid->addWidget(RBtnAmplify, 1, 1);
    adjustGrid->addWidget(RBtnLessen, 1, 2);
    auto arrow = [adjustBox, named](QPushButton*& button, const char* name, const char* icon) {
        button = new QPushButton(adjustBox);
        named(button, name);
        button->setIcon(QIcon(QString::fromUtf8(icon)));
        button->setFixedSize(40, 30);
    };
    arrow(BtnT, "BtnT", ":/image/resources/上.png");
    arrow(BtnB, "BtnB", ":/image/resources/下.png");
    arrow(BtnL, "BtnL", ":/image/resources/左.png");
    arrow(BtnR, "BtnR", ":/image/resources/右.png");
    auto* arrows = new QGridLayout;
    arrows->addWidget(BtnT, 0, 1);
    arrows->addWidget(BtnL, 1, 0);
    arrows->addWidget(BtnR, 1, 2);
    arrows->addWidget(BtnB, 2, 1);
    adjustGrid->addLayout(arrows, 2, 0, 1, 4, Qt::AlignCenter);
    side->addWidget(adjustBox);

    // Parameters.
    QGroupBox* paramBox = box(QT_TR_NOOP("参数设置"));
    auto* paramGrid = new QGridLayout(paramBox);
    comboBox = new QComboBox(paramBox);
    named(comboBox, "comboBox");
    // Two placeholder items whose texts come from retranslate; index 1 turns pixel selection on.
    comboBox->addItems({QString(), QString()});
    LabelValue = new QLabel(QStringLiteral("(X,Y,Value)"), paramBox);
    named(LabelValue, "LabelValue");
    paramGrid->addWidget(caption(QT_TR_NOOP("像素选择："), paramBox), 0, 0);
    paramGrid->addWidget(comboBox, 0, 1);
    paramGrid->addWidget(LabelValue, 1, 0, 1, 2);
    side->addWidget(paramBox);

    // Control.
    QGroupBox* control = box(QT_TR_NOOP("敏感区域控制"));
    auto* controlRow = new QHBoxLayout(control);
    pushButton_4 = new QPushButton(control);
    named(pushButton_4, "pushButton_4");
    pushButton_5 = new QPushButton(control);
    named(pushButton_5, "pushButton_5");
    controlRow->addWidget(pushButton_4);
    controlRow->addWidget(pushButton_5);
    side->addWidget(control);
    side->addStretch(1);

    connect(GroupCBX, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &RoiSeting::on_GroupCBX_currentIndexChanged);
    connect(RoiCBX, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &RoiSeting::on_RoiCBX_currentIndexChanged);
    connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &RoiSeting::on_comboBox_currentIndexChanged);
    connect(spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &RoiSeting::on_spinBox_valueChanged);
    // Only the release of a drag sends a reference, so a drag sends once; moves by keyboard or
    // wheel send nothing.
    connect(hSlider_ReferenceRange, &QSlider::sliderReleased, this, &RoiSeting::on_hSlider_ReferenceRange_sliderReleased);
    connect(pushButton_2, &QPushButton::clicked, this, &RoiSeting::on_pushButton_2_clicked);
    connect(pushButton_3, &QPushButton::clicked, this, &RoiSeting::on_pushButton_3_clicked);
    connect(pushButton_4, &QPushButton::clicked, this, &RoiSeting::on_pushButton_4_clicked);
    connect(pushButton_5, &QPushButton::clicked, this, &RoiSeting::on_pushButton_5_clicked);
    connect(BtnT, &QPushButton::clicked, this, &RoiSeting::on_BtnT_clicked);
    connect(BtnB, &QPushButton::clicked, this, &RoiSeting::on_BtnB_clicked);
    connect(BtnL, &QPushButton::clicked, this, &RoiSeting::on_BtnL_clicked);
    connect(BtnR, &QPushButton::clicked, this, &RoiSeting::on_BtnR_clicked);
}

void RoiSeting::buildMenus() {
    // Titles and texts stay empty until retranslate sets them.
    helpMenu_ = menuBar_->addMenu(QString());
    helpAction_ = helpMenu_->addAction(QIcon(QStringLiteral(":/image/resources/关于.png")), QString());
    roiMenu_ = menuBar_->addMenu(QString());
    configAction_ = roiMenu_->addAction(QString());
    connect(helpAction_, &QAction::triggered, this, &RoiSeting::action_triggered);
    connect(configAction_, &QAction::triggered, this, &RoiSeting::action_roi_triggered);
}

void RoiSeting::retranslate() {
    // English uses fixed strings; every other language goes through tr.
    const bool en = params_->language() == QLatin1String("EN");
    frame_->setTitle(en ? QStringLiteral("Sensitive Area Drawing") : tr("敏感区域绘制"));
    helpMenu_->setTitle(en ? QStringLiteral("Help") : tr("帮助"));
    helpAction_->setText(en ? QStringLiteral("Using Instructions") : tr("使用说明"));
    roiMenu_->setTitle(tr("敏感区域设置"));
    configAction_->setText(tr("配置表"));
    for (const auto& c : captions_) c.first->setText(tr(c.second));
    for (const auto& b : boxes_) b.first->setTitle(tr(b.second));
    for (QLabel* d : {LabelMaxDistance, LabelMinDistance, LabelAver}) d->setToolTip(tr("单位，毫米"));
    pushButton_3->setText(tr("绘制ROI"));
    pushButton_2->setText(tr("清除ROI"));
    pushButton_4->setText(tr("刷新图像"));
    pushButton_5->setText(tr("清除所有敏感区域"));
    spinBox->setToolTip(tr("范围：1~10"));
    RBtnMove->setText(tr("平移"));
    RBtnAmplify->setText(tr("放大"));
    RBtnLessen->setText(tr("缩小"));
    checkBoxAllSet->setText(tr("整体调整"));
    comboBox->setItemText(0, tr("关闭"));
    comboBox->setItemText(1, tr("开启"));
}

void RoiSeting::ChangeLanguge(const QString& code) {
    retranslate();
    // The table and the help belong to this window and follow it.
    if (roiConfig_ != nullptr) roiConfig_->ChangeLanguge(code);
    if (about_ != nullptr) about_->ChangeLanguge(code);
}

void RoiSeting::paintEvent(QPaintEvent*) { FramelessWindow::paintBackground(this); }

void RoiSeting::closeEvent(QCloseEvent* event) {
    // The timer is stopped so that a pending timeout cannot touch the click counter after the
    // window closes.
    redrawTimer_.stop();
    params_->setRoiWindowOpen(false);
    emit closeRoiSetting();
    QDialog::closeEvent(event);
}

void RoiSeting::onButtonMinClicked() { showMinimized(); }
void RoiSeting::onButtonRestoreClicked() { showNormal(); }
void RoiSeting::onButtonMaxClicked() { showMaximized(); }
void RoiSeting::onButtonCloseClicked() { close(); }

// Blocking signals keeps the index change from starting another group job or value update.
void RoiSeting::selectQuietly(QComboBox* combo, int index) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
}

bool RoiSeting::requireIdle() {
    // Any code other than kIdle is shown to the user, and the caller's action is dropped.
    const uint8_t code = params_->busyState(guard::SwitchAllowed);
    if (code == busy::kIdle) return true;
    params_->showBusy(code);
    return false;
}

// ---- Frames --------------------------------------------------------------------------------------

void RoiSeting::onLiveFrame(const FramePtr& frame) {
    {
        // The lock is shared with the worker-side hooks of DoubleClickRoi, which read the averages
        // and the frame count from the command thread.
        std::lock_guard<std::mutex> lock(averages_->mutex);
        for (int k = 0; k < kRoiCount; ++k) averages_->average[size_t(k)] = solidResultFrom(frame->solidRoi[size_t(k)]).averageDistance;
        ++averages_->frames;
    }
    // Notified after the lock is released; this wakes the worker's waitForFrameAfter, whose
    // predicate compares the frame count with its starting value.
    averages_->arrived.notify_all();
    // Kept for UpDataRoiMessage and RoiPixel, which read full-depth distances from it.
    frameShown_ = frame;
    if (live_ == nullptr) showFrame(kindOf(frame->type));
}

void RoiSeting::showFrame(FrameKind kind) {
    frameKind_ = kind;
    // Only ROI and full-depth frames replace the label's image, but every frame goes to
    // refreshFrames_.
    if ((kind == FrameKind::Roi || kind == FrameKind::FullDepth) && live_ != nullptr) imgView->setImage(live_->image());
    refreshFrames_.onFrame(params_->roiTables(), params_->continuousRunning());
    imgView->update();
}

void RoiSeting::readOnOpen() {
    if (!params_->hasDevice()) {
        params_->showWarning(MessageId::DeviceNotConnected);
        // Opened before the connection (the command line): the reads follow the device's start.
        QObject* main = parent();
        // The signal is looked up by name on an untyped parent. waitingForDevice_ keeps a repeated
        // readOnOpen from connecting twice.
        if (main != nullptr && main->metaObject()->indexOfSignal("deviceStarted(int)") >= 0 && !waitingForDevice_) {
            waitingForDevice_ = true;
            connect(main, SIGNAL(deviceStarted(int)), this, SLOT(onDeviceStarted()));
        }
        return;
    }
    const bool running = params_->continuousRunning();
    submitRoiJob<SendRoiResult>(
        params_, QStringLiteral("ROI window: group"), this,
        [running](uint8_t handle, RoiTables& t) { return readGroupOnOpen(handle, t, running); },
        [this](const SendRoiResult& r) {
            if (!r.ok()) {
                params_->showWarning(MessageId::ReadFailed);
            } else {
                // The done callback runs after takeRoiTables, so the group is set on the tables
                // that came back from the worker.
                params_->roiTables().currentGroup = uint8_t(r.group);
                selectQuietly(GroupCBX, r.group);
                showSelectedValues(RoiCBX->currentIndex());
            }
            imgView->update();
            emit jobDone();
        });
}

void RoiSeting::onDeviceStarted() {
    if (!waitingForDevice_) return;
    waitingForDevice_ = false;
    // Disconnected before the read, so a later device start does not read again.
    disconnect(parent(), SIGNAL(deviceStarted(int)), this, SLOT(onDeviceStarted()));
    readOnOpen();
}

void RoiSeting::reloadFromDevice() {
    // Blocked, so restoring the combo does not send a group change back to the camera.
    selectQuietly(GroupCBX, params_->roiTables().currentGroup);
    showSelectedValues(RoiCBX->currentIndex());
    imgView->clearPressPoint();
}

// ---- Drawing -------------------------------------------------------------------------------------

void RoiSeting::on_pushButton_3_clicked() {
    RoiTables& t = params_->roiTables();
    // startDrawing decides the outcome from the tables, the click counter and the range values;
    // this slot only shows its text and drives the timer.
    const StartDrawingResult r = startDrawing(t, redrawClicks_, GroupCBX->currentIndex(), RoiCBX->currentIndex(),
                                              dsp_max_dist->value(), dsp_min_dist->value());
    const QString text = startDrawingText(r, params_->language());
    switch (r.outcome) {
    case StartDrawing::RefusedPixelSelection:
    case StartDrawing::RefusedParameters: params_->showWarning(text); return;
    case StartDrawing::ClickAgain:
        // The timer is started only when startDrawing asks for it; its timeout resets the click
        // counter.
        if (r.startRedrawTimer) redrawTimer_.start();
        params_->showMessage(params_->promptTitle(), text, kQuestionIcon);
        return;
    case StartDrawing::Redraw:
        redrawTimer_.stop();
        imgView->clearPressPoint();
        params_->showPrompt(text);
        return;
    case StartDrawing::Start: params_->showPrompt(text); return;
    }
}

void RoiSeting::RedrawTimerOut() {
    redrawClicks_.timeout();
    redrawTimer_.stop();
}

void RoiSeting::DoubleClickRoi(int roi_id) {
    // A busy device drops the double-click before anything is sent.
    if (roi_id < 0 || roi_id >= kRoisPerGroup || !requireIdle()) return;
    const bool running = params_->continuousRunning();
    const double maxM = dsp_max_dist->value(), minM = dsp_min_dist->value();
    // The worker lambdas capture this copy of averages_, not the window.
    const auto averages = averages_;
    submitRoiJob<SendRoiResult>(
        params_, QStringLiteral("ROI send"), this,
        [roi_id, running, maxM, minM, averages](uint8_t handle, RoiTables& t) {
            SendHooks hooks;
            // The worker waits; the GUI thread meanwhile takes the frame the measurement brings.
            hooks.averageDistance = [averages](int k) {
                std::lock_guard<std::mutex> lock(averages->mutex);
                return averages->average[size_t(k)];
            };
            hooks.framesSeen = [averages] {
                std::lock_guard<std::mutex> lock(averages->mutex);
                return averages->frames;
            };
            hooks.waitForFrameAfter = [averages](uint64_t seen, int timeoutMs) {
                std::unique_lock<std::mutex> lock(averages->mutex);
                // Returns when a frame newer than seen has been counted or the timeout has passed;
                // the send goes on either way and reads the latest average.
                averages->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                           [&] { return averages->frames > seen; });
            };
            return sendDrawnRoi(handle, t, roi_id, maxM, minM, running, hooks);
        },
        [this, roi_id, running](const SendRoiResult& r) {
            // The camera's group is adopted even when a later step failed, as long as step 2 read
            // it.
            if (r.group >= 0) {
                params_->roiTables().currentGroup = uint8_t(r.group);
                selectQuietly(GroupCBX, r.group);
            }
            if (!r.ok()) {
                params_->showWarning(r.failure == Failure::ReadFailed ? MessageId::ReadFailed : MessageId::WriteFailed);
                emit jobDone();
                return;
            }
            if (running) refreshFrames_.reset();
            params_->setRoiState(true);
            // The reference comes back in millimetres: 1234 shows as 1.234 m, and the slider takes
            // 1234.
            dsp_referenceDistance->setValue(r.reference / 1000.0);
            hSlider_ReferenceRange->setValue(r.reference);
            selectQuietly(RoiCBX, roi_id);
            imgView->update();
            emit jobDone();
        });
}

void RoiSeting::UpDataRoiMessage(int roi_id) {
    const uint16_t* full = nullptr;
    // The full-depth array is passed only for a shown full-depth frame with a complete image;
    // otherwise roiInformation gets null.
    if (frameKind_ == FrameKind::FullDepth && frameShown_ && frameShown_->distance.size() == size_t(kImagePixels))
        full = frameShown_->distance.data();
    const auto info = roiInformation(params_->roiTables(), roi_id, frameKind_, full, params_->language());
    // No information leaves the labels showing their previous values.
    if (!info) return;
    LabelID->setText(info->id);
    LabelLT->setText(info->topLeft);
    LabelRB->setText(info->bottomRight);
    LabelPixelCount->setText(info->pixelCount);
    LabelDisenbelCount->setText(info->invalidCount);
    LabelAver->setText(info->average);
    LabelMaxDistance->setText(info->maximum);
    LabelMinDistance->setText(info->minimum);
}

void RoiSeting::RoiPixel(int x, int y) {
    std::optional<uint16_t> value;
    // ROI frames read from the LiveView's composite and full-depth frames from the kept frame; any
    // other kind, or an incomplete image, counts as no data.
    if (frameKind_ == FrameKind::Roi && live_ != nullptr && live_->roiComposite().size() == size_t(kImagePixels)) {
        value = pixelValueAt(live_->roiComposite().data(), x, y);
    } else if (frameKind_ == FrameKind::FullDepth && frameShown_ && frameShown_->distance.size() == size_t(kImagePixels)) {
        value = pixelValueAt(frameShown_->distance.data(), x, y);
    }
    if (!value) {
        params_->showWarning(params_->language() == QLatin1String("EN") ? QStringLiteral("The current position has no data!")
                                                                       : tr("当前位置无数据!"));
        return;
    }
    LabelValue->setText(pixelText(x, y, *value));
}

void RoiSeting::on_comboBox_currentIndexChanged(int index) {
    if (!setPixelSelection(params_->roiTables(), index == 1)) {
        // When selection is refused, the combo returns to off without emitting the change again.
        selectQuietly(comboBox, 0);
        params_->showWarning(finishDrawingFirstText(params_->language()));
    }
}

// ---- Values of the selected ROI and group ---------------------------------------------------------

void RoiSeting::showSelectedValues(int roi) {
    const SelectedRoiValues v = selectedRoiValues(params_->roiTables(), roi);
    hSlider_ReferenceRange->setValue(v.sliderMm);
    dsp_referenceDistance->setValue(v.referenceM);
    dsp_max_dist->setValue(v.rangeMaxM);
    dsp_min_dist->setValue(v.rangeMinM);
}

void RoiSeting::on_RoiCBX_currentIndexChanged(int index) { showSelectedValues(index); }

void RoiSeting::on_GroupCBX_currentIndexChanged(int index) {
    if (!requireIdle()) {
        // While busy, the combo is put back on group 0 without a job; the tables are untouched.
        selectQuietly(GroupCBX, 0);
        return;
    }
    const bool running = params_->continuousRunning();
    submitRoiJob<SequenceResult>(
        params_, QStringLiteral("ROI window: group"), this,
        [index, running](uint8_t handle, RoiTables& t) { return selectDrawingGroup(handle, t, index, running); },
        [this](const SequenceResult& r) {
            if (!r.ok()) {
                params_->showWarning(MessageId::WriteFailed);
                // After a failed write the combo shows group 0, while the tables keep the group
                // they had.
                selectQuietly(GroupCBX, 0);
            } else {
                showSelectedValues(RoiCBX->currentIndex());
            }
            imgView->update();
            emit jobDone();
        });
}

void RoiSeting::on_hSlider_ReferenceRange_sliderReleased() {
    const int roi = RoiCBX->currentIndex();
    const auto value = uint16_t(hSlider_ReferenceRange->value());
    const bool running = params_->continuousRunning();
    const bool sent = submitRoiJob<bool>(
        params_, QStringLiteral("ROI reference"), this,
        [roi, value, running](uint8_t handle, RoiTables& t) {
            applyReferenceSlider(handle, t, roi, value, running);
            return true;
        },
        [this](const bool&) { emit jobDone(); });
    // sent only means the job was submitted. The display shows the slider value before the camera
    // has answered, and nothing changes when no device exists.
    if (sent) {
        dsp_referenceDistance->setValue(value / 1000.0);
        if (running) refreshFrames_.reset();
    }
}

// ---- Clearing and refreshing -----------------------------------------------------------------------

void RoiSeting::on_pushButton_2_clicked() {
    if (!requireIdle()) return;
    const int g = GroupCBX->currentIndex(), k = RoiCBX->currentIndex();
    // k is negative only when RoiCBX has no selection.
    if (g < 0 || g >= kGroups || k < 0) {
        params_->showWarning(MessageId::ParameterError);
        return;
    }
    const bool running = params_->continuousRunning();
    submitRoiJob<SequenceResult>(
        params_, QStringLiteral("ROI clear"), this,
        [g, k, running](uint8_t handle, RoiTables& t) { return clearRoi(handle, t, g, k, running); },
        [this](const SequenceResult& r) {
            if (!r.ok()) params_->showWarning(MessageId::WriteFailed);
            imgView->clearPressPoint();
            emit jobDone();
        });
}

void RoiSeting::on_pushButton_5_clicked() {
    if (!requireIdle()) return;
    const bool running = params_->continuousRunning();
    submitRoiJob<SequenceResult>(
        params_, QStringLiteral("ROI clear all"), this,
        [running](uint8_t handle, RoiTables& t) { return clearAllRois(handle, t, running); },
        [this, running](const SequenceResult& r) {
            if (!r.ok()) params_->showWarning(MessageId::WriteFailed);
            if (running) refreshFrames_.reset();
            imgView->clearPressPoint();
            emit jobDone();
        });
}

void RoiSeting::on_pushButton_4_clicked() {
    if (!params_->hasDevice()) {
        params_->showWarning(MessageId::DeviceNotConnected);
        return;
    }
    const bool running = params_->continuousRunning();
    // The refresh counter is reset before the job is submitted, so a frame that arrives during the
    // job is counted as the refresh.
    if (running) refreshFrames_.reset();
    submitRoiJob<bool>(
        params_, QStringLiteral("ROI refresh image"), this,
        [running](uint8_t handle, RoiTables& t) {
            refreshImage(handle, t, running);
            return true;
        },
        [this](const bool&) { emit jobDone(); });
}

// ---- Adjustment ------------------------------------------------------------------------------------

void RoiSeting::on_spinBox_valueChanged(int value) {
    const int step = clampStep(value);
    // setValue emits valueChanged again, now with the clamped value, which clampStep leaves as it
    // is, so the recursion ends.
    if (step != value) spinBox->setValue(step);
}

void RoiSeting::adjustRoi(AdjustMode mode, Direction dir, bool all) {
    RoiTables& t = params_->roiTables();
    // Only the drawing of the current group changes, and roiChanged is set only when adjust
    // reports a change.
    if (adjust(t.currentDrawGroup(), mode, dir, clampStep(spinBox->value()), all, RoiCBX->currentIndex()))
        t.roiChanged = true;
    imgView->clearPressPoint();
    UpDataRoiMessage(RoiCBX->currentIndex());
}

void RoiSeting::adjustByButton(Direction dir) {
    AdjustMode mode;
    if (RBtnMove->isChecked()) mode = AdjustMode::Move;
    else if (RBtnAmplify->isChecked()) mode = AdjustMode::Amplify;
    else if (RBtnLessen->isChecked()) mode = AdjustMode::Lessen;
    else return;
    adjustRoi(mode, dir, checkBoxAllSet->isChecked());
    // Focus goes back to the dialog, so arrow keys reach keyPressEvent instead of the clicked
    // button.
    setFocus();
}

void RoiSeting::on_BtnT_clicked() { adjustByButton(Direction::Up); }
void RoiSeting::on_BtnB_clicked() { adjustByButton(Direction::Down); }
void RoiSeting::on_BtnL_clicked() { adjustByButton(Direction::Left); }
void RoiSeting::on_BtnR_clicked() { adjustByButton(Direction::Right); }

void RoiSeting::keyPressEvent(QKeyEvent* event) {
    if (const auto a = keyAdjustment(event->key(), int(event->modifiers()))) adjustRoi(a->mode, a->dir, a->all);
    // The base handler still runs for every key, including keys that adjusted a ROI.
    QDialog::keyPressEvent(event);
}

// ---- Menus -----------------------------------------------------------------------------------------

void RoiSeting::action_triggered() {
    // The help window is created once and then reused until it closes.
    if (about_ == nullptr) {
        about_ = new About(params_->language(), this);
        connect(about_, &About::closeAbout, this, &RoiSeting::closeAbout);
    }
    about_->showNormal();
    about_->raise();
}

void RoiSeting::closeAbout() {
    // deleteLater rather than delete, since this slot runs from a signal of the About window
    // itself.
    if (about_ != nullptr) about_->deleteLater();
    about_ = nullptr;
}

void RoiSeting::action_roi_triggered() {
    // The table pauses continuous measurement itself while it reads the camera.
    if (roiConfig_ == nullptr) {
        // Created once and reused; closeRoiConfig releases it.
        roiConfig_ = new RoiConfig(params_, this);
        connect(roiConfig_, &RoiConfig::closeRoiConfig, this, &RoiSeting::closeRoiConfig);
    }
    roiConfig_->showNormal();
    roiConfig_->raise();
}

void RoiSeting::closeRoiConfig() {
    if (roiConfig_ != nullptr) roiConfig_->deleteLater();
    roiConfig_ = nullptr;
}

namespace {
// Registration runs during static initialization. The factory calls readOnOpen after construction,
// because the job's callbacks need the finished window.
[[maybe_unused]] const bool registered = ToolWindows::add(
    {QStringLiteral("roi"), QStringLiteral("ROI drawing"), [](const ToolWindowContext& c) {
         auto* window = new RoiSeting(c.params, c.parent);
         window->readOnOpen();
         return window;
     }});
}  // namespace
