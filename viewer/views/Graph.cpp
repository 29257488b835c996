/*
 * Builds the curve dialog, a frameless window with source, sample-count and reset controls above a
 * Qwt plot, and drives it from a 50 ms timer. Each tick copies the current device's curve samples
 * into the CurveModel under the device's data mutex, then shows the deviation and replots outside
 * the lock. Changing the source or count and pressing reset restart the device's samples under
 * that mutex. Closing stops recording and emits closeGraph once.
 */
#include "Graph.h"

#include "chrome/FramelessWindow.h"
#include "chrome/ToolWindows.h"
#include "core/GlobalParams.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>

using namespace kor910;

namespace {

// Registered during static initialisation under the key "curve"; the factory builds the dialog
// from the context's params and parent.
[[maybe_unused]] const bool registered = ToolWindows::add(
    {QStringLiteral("curve"), QStringLiteral("curve graph (1D)"),
     [](const ToolWindowContext& c) { return new Graph(c.params, c.parent); }});

}  // namespace

Graph::Graph(GlobalParams* params, QWidget* parent) : QDialog(parent), params_(params) {
    setObjectName(QStringLiteral("Graph"));
    resize(800, 600);
    setMinimumSize(600, 400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 40, 10, 10);
    auto* controls = new QHBoxLayout;
    typeCaption_ = new QLabel(this);
    comboBox = new QComboBox(this);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    // Three placeholder items whose indexes match Source 0 to 2; retranslate fills in their texts.
    for (int i = 0; i < 3; ++i) comboBox->addItem(QString());
    countCaption_ = new QLabel(this);
    spinBox = new QSpinBox(this);
    spinBox->setObjectName(QStringLiteral("spinBox"));
    spinBox->setRange(int(curve::kMinSamples), int(curve::kMaxSamples));
    spinBox->setSingleStep(10);
    // Range, step and value are set before connectSlotsByName, so setting them does not reset the
    // history.
    spinBox->setValue(int(curve::kDefaultSamples));
    spinBox->setStyleSheet(QStringLiteral("background-color: rgb(63, 64, 65);\ncolor: rgb(255, 255, 255);"));
    deviationCaption_ = new QLabel(this);
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setReadOnly(true);
    lineEdit->setStyleSheet(QStringLiteral("background-color: rgb(50, 50, 50);"));
    BtnClear = new QPushButton(this);
    BtnClear->setObjectName(QStringLiteral("BtnClear"));
    controls->addWidget(typeCaption_);
    controls->addWidget(comboBox);
    controls->addSpacing(10);
    controls->addWidget(countCaption_);
    controls->addWidget(spinBox);
    controls->addSpacing(10);
    controls->addWidget(deviationCaption_);
    controls->addWidget(lineEdit, 1);
    controls->addWidget(BtnClear);
    layout->addLayout(controls);

    qwtTitle = new QLabel(this);
    qwtTitle->setObjectName(QStringLiteral("qwtTitle"));
    qwtTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(qwtTitle);
    qwtPlot = new QwtPlot(this);
    qwtPlot->setObjectName(QStringLiteral("qwtPlot"));
    qwtPlot->setStyleSheet(QStringLiteral("color:rgb(190,190,190);"));
    auto* canvas = new QwtPlotCanvas(qwtPlot);
    canvas->setBorderRadius(10);
    qwtPlot->setCanvas(canvas);
    qwtPlot->setAxisScale(QwtPlot::xBottom, 0, 100);
    layout->addWidget(qwtPlot, 1);

    // Once attached, the curve and grid belong to the plot, which deletes them.
    curve_ = new QwtPlotCurve();
    curve_->setPen(QPen(Qt::yellow));
    curve_->attach(qwtPlot);
    grid_ = new QwtPlotGrid();
    grid_->enableX(true);
    grid_->enableY(true);
    grid_->setMajorPen(QPen(Qt::black, 0, Qt::DotLine));
    grid_->attach(qwtPlot);

    FramelessWindow::Style style;
    style.title = QStringLiteral("一维曲线图");
    style.buttons = MyTitleBar::MinButton;
    style.minimum = QSize(600, 400);
    frame_ = new FramelessWindow(this, style);
    // Closing from the frame goes through close(), so closeEvent does the cleanup.
    frame_->setCloseAction([this] { onButtonCloseClicked(); });

    if (KOR910Device* device = params_->currentDevice()) {
        deviceHandle_ = device->handle();
        // Source 0 matches the combo box's first item and the model's initial source.
        device->setCurveSource(0);
        // Samples are taken while the curve window plots (the main window's button sets it too).
        device->setCurveRecording(true);
    }
    // Connects the on_<objectName>_<signal> slots, which is why the widgets were given object
    // names first.
    QMetaObject::connectSlotsByName(this);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &Graph::qwtTimerOut);
    timer_->start(curve::kUpdateMs);
    language_ = params_->language();
    retranslate();
}

Graph::~Graph() = default;

void Graph::retranslate() {
    // Any code other than "EN" shows Chinese.
    const bool en = language_ == QLatin1String("EN");
    auto t = [en](const char* zh, const char* english) { return en ? QString::fromUtf8(english) : QString::fromUtf8(zh); };
    frame_->setTitle(t("一维曲线图", "One-Dimensional Graph"));
    typeCaption_->setText(t("数据类型：", "Data Type :"));
    const QStringList items = en ? QStringList{"Average Value", "Min Value", "A Pixel Value"}
                                 : QStringList{"平均值", "最小值", "指定像素值"};
    for (int i = 0; i < 3; ++i) comboBox->setItemText(i, items[i]);
    countCaption_->setText(t("采样数量：", "Sample Numbers:"));
    deviationCaption_->setText(t("标准差：", "Variance:"));
    BtnClear->setText(t("复位折线图", "Reset"));
    qwtTitle->setText(t("距离数据（单位M）", "Distance Data(Unit M)"));
}

void Graph::ChangeLanguge(QString code) {
    language_ = code;
    retranslate();
}

QString Graph::deviationText() const { return lineEdit->text(); }

void Graph::resetHistory() {
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr) return;
    // Locked because the stream thread appends samples under the same mutex.
    QMutexLocker lock(&device->dataMutex());
    device->restartCurve();
}

void Graph::qwtTimerOut() {
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr) return;
    // A device that became current while the window is open (or was connected after it opened)
    // takes samples of the chosen source from now on.
    if (device->handle() != deviceHandle_) {
        deviceHandle_ = device->handle();
        device->setCurveSource(model_.source());
        device->setCurveRecording(true);
    }
    {
        QMutexLocker lock(&device->dataMutex());
        // The lock covers only the copy; with no new sample, the plot and the text stay as they
        // are.
        if (!model_.update(device->curveSamples(), device->newSampleCount())) return;
    }
    lineEdit->setText(QString::fromStdString(curve::deviationText(model_.statistics().deviation)));
    // setSamples copies the arrays, so the plot keeps its data while the model changes on later
    // ticks.
    curve_->setSamples(model_.x().data(), model_.y().data(), int(model_.sampleCount()));
    qwtPlot->replot();
}

void Graph::on_comboBox_currentIndexChanged(int index) {
    const bool haveDevice = params_->currentDevice() != nullptr;
    const uint32_t shown = model_.chooseSource(index, haveDevice);
    // Without a device the model keeps its source, and the combo box is set back to it with
    // signals blocked so this slot does not run again.
    if (!haveDevice) {
        const QSignalBlocker block(comboBox);
        comboBox->setCurrentIndex(int(shown));
        return;
    }
    // The old source's samples are reset before the device switches.
    resetHistory();
    params_->currentDevice()->setCurveSource(shown);
}

void Graph::on_spinBox_valueChanged(int arg1) {
    // The spin box range already holds the value to 10…5000, so the clamp in setSampleCount leaves
    // it unchanged.
    resetHistory();
    model_.setSampleCount(arg1);
}

void Graph::on_BtnClear_clicked() {
    const double zero = 0.0;
    // A single point at the origin blanks the curve until a tick with new samples redraws it.
    curve_->setSamples(&zero, &zero, 1);
    lineEdit->clear();
    qwtPlot->replot();
    resetHistory();
}

void Graph::onButtonMinClicked() { showMinimized(); }

void Graph::onButtonCloseClicked() { close(); }

void Graph::closeEvent(QCloseEvent* event) {
    event->accept();
    // Later close events do nothing more, so recording is stopped and closeGraph is emitted only
    // once.
    if (closing_) return;
    closing_ = true;
    resetHistory();
    if (KOR910Device* device = params_->currentDevice()) device->setCurveRecording(false);
    emit closeGraph();
}

void Graph::paintEvent(QPaintEvent*) { FramelessWindow::paintBackground(this); }
