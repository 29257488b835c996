/*
 * Shows and edits the three filter groups, sending each read or write through run<> as a job on
 * the device. The job gets the handle and the entered values, and the answer comes back in a
 * second lambda that updates the fields or shows a notice. reload fills every group in one job.
 * The edge group takes its values and file status from the EdgeFilterFile copy handed to the job.
 * The combo boxes switch their argument fields on or off, and edited text is passed through rule
 * functions before it stays in the field.
 */
#include "settings/FilterSetting.h"

#include "chrome/ToolWindows.h"
#include "core/GlobalParams.h"
#include "ui_FilterSetting.h"

#include <QCloseEvent>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QSignalBlocker>

using namespace kor910;
using namespace kor910::settings;

FilterSetting::FilterSetting(GlobalParams* params, QWidget* parent, EdgeFilterFile edgeFile)
    : SettingsWindow(params, parent), ui_(std::make_unique<Ui::FilterSetting>()), edgeFile_(std::move(edgeFile)) {
    ui_->setupUi(this);
    setupFrame();
    // The validators limit typing only. For example, the edge threshold accepts 0..65535 and K
    // accepts -100..100 with at most two decimals in plain notation.
    ui_->LinEdgeArgs->setValidator(new QIntValidator(0, 65535, this));
    ui_->LinSmoothFilterSize->setValidator(new QIntValidator(0, 100, this));
    ui_->LinThreshold->setValidator(new QIntValidator(-10000, 10000, this));
    auto* k = new QDoubleValidator(-100, 100, 2, this);
    k->setNotation(QDoubleValidator::StandardNotation);
    ui_->LinK->setValidator(k);
    ui_->LinNumber->setValidator(new QIntValidator(-10000, 10000, this));
    // Applies the enable rule to the initial combo indices before any device value has been shown.
    on_comboBox_currentIndexChanged(ui_->comboBox->currentIndex());
    on_comboBox_2_currentIndexChanged(ui_->comboBox_2->currentIndex());
    retranslate();
}

FilterSetting::~FilterSetting() = default;

void FilterSetting::retranslate() {
    ui_->retranslateUi(this);
    setTitle(settings::windowTitle(settings::SettingsWindow::Filter, english()));
}

void FilterSetting::showSmooth(const SmoothValues& values) {
    ui_->comboBox->setCurrentIndex(comboIndexFor(values.type, 0, kSmoothFilterItems));
    ui_->LinSmoothFilterSize->setText(QString::number(values.argument));
    // Called directly because currentIndexChanged is only emitted when the index actually changes.
    // Without this call the field state would not be refreshed when the read returns the index
    // already shown.
    on_comboBox_currentIndexChanged(ui_->comboBox->currentIndex());
}

void FilterSetting::showKalman(const KalmanValues& values) {
    ui_->comboBox_2->setCurrentIndex(values.switchIndex());
    ui_->LinK->setText(sixDigits(values.k));
    ui_->LinNumber->setText(QString::number(values.frames));
    ui_->LinThreshold->setText(QString::number(values.noiseThreshold));
    // The same reason as in showSmooth: the three Kalman fields must follow the switch index even
    // when it is unchanged.
    on_comboBox_2_currentIndexChanged(ui_->comboBox_2->currentIndex());
}

void FilterSetting::showEdge(const EdgeFilterSetting& values) {
    ui_->checkBox->setChecked(values.enable);
    ui_->LinEdgeArgs->setText(QString::number(values.threshold));
}

void FilterSetting::showFileStatus(EdgeFileStatus status) {
    // Only DirectoryBlocked produces a message here. Ok and WriteFailed show nothing at this
    // point.
    if (status == EdgeFileStatus::DirectoryBlocked) params_->showWarning(EdgeFilterFile::directoryBlockedText(english()));
}

void FilterSetting::reload() {
    // The job captures its own copy of the file object instead of reading the window's member
    // through this.
    const EdgeFilterFile file = edgeFile_;
    run<FilterFill>(
        QStringLiteral("filter settings: filling"),
        [file](uint8_t handle, const Pause& pause) { return fillFilterSetting(handle, pause, file); },
        [this](const FilterFill& fill) {
            // A failed fill shows only its notice. Every field keeps its old value and no file
            // warning is shown.
            if (!fill.read.ok()) return notify(fill.read.notice);
            showFileStatus(fill.fileStatus);
            showSmooth(fill.read.value.smooth);
            showKalman(fill.read.value.kalman);
            showEdge(fill.read.value.edge);
        },
        true);
}

// ---- Editing rules -----------------------------------------------------------------------------------

void FilterSetting::on_comboBox_currentIndexChanged(int index) {
    ui_->LinSmoothFilterSize->setEnabled(fieldsEnabledForIndex(index));
}

void FilterSetting::on_comboBox_2_currentIndexChanged(int index) {
    const bool enabled = fieldsEnabledForIndex(index);
    for (QLineEdit* field : {ui_->LinThreshold, ui_->LinK, ui_->LinNumber}) field->setEnabled(enabled);
}

void FilterSetting::on_LinSmoothFilterSize_textEdited(const QString& arg1) {
    const QString ruled = smoothFilterSizeEdited(arg1);
    // textEdited is not emitted for setText, so replacing the text cannot loop back into this
    // slot. The text is replaced only when the rule changed it.
    if (ruled != arg1) ui_->LinSmoothFilterSize->setText(ruled);
}

void FilterSetting::on_LinK_textEdited(const QString& arg1) {
    const QString ruled = kalmanKEdited(arg1);
    if (ruled != arg1) ui_->LinK->setText(ruled);
}

// ---- Edge filter ---------------------------------------------------------------------------------------

void FilterSetting::on_BtnReadEdge_clicked() {
    if (!ready()) return;
    run<Read<EdgeFilterSetting>>(
        QStringLiteral("edge filter: read"), [](uint8_t handle, const Pause&) { return readEdgeFilter(handle); },
        [this](const Read<EdgeFilterSetting>& r) {
            if (!r.ok()) return notify(r.notice);
            showEdge(r.value);
        });
}

void FilterSetting::on_BtnWriteEdge_clicked() {
    if (!ready()) return;
    const bool enable = ui_->checkBox->isChecked();
    const QString threshold = ui_->LinEdgeArgs->text();
    // An empty threshold is rejected before any job runs, so neither the device nor the file is
    // touched.
    if (threshold.isEmpty()) return notify(Notice::ParameterError);
    const EdgeFilterFile file = edgeFile_;
    run<EdgeWritten>(
        QStringLiteral("edge filter: write"),
        [enable, threshold, file](uint8_t handle, const Pause&) { return writeEdgeFilter(handle, enable, threshold, file); },
        [this](const EdgeWritten& w) {
            // The file's status is reported only after the write succeeded. A blocked directory
            // then shows its warning before the success notice.
            if (w.notice == Notice::Success) showFileStatus(w.fileStatus);
            notify(w.notice);
        });
}

// ---- Smoothing filter ----------------------------------------------------------------------------------

void FilterSetting::on_pushButton_clicked() {
    if (!ready()) return;
    run<Read<SmoothValues>>(
        QStringLiteral("smoothing filter: read"), [](uint8_t handle, const Pause&) { return readSmoothFilter(handle); },
        [this](const Read<SmoothValues>& r) {
            if (!r.ok()) return notify(r.notice);
            showSmooth(r.value);
        });
}

void FilterSetting::on_pushButton_2_clicked() {
    if (!ready()) return;
    // The smoothing type is sent as the combo's index.
    const int type = ui_->comboBox->currentIndex();
    const QString argument = ui_->LinSmoothFilterSize->text();
    if (argument.isEmpty()) return notify(Notice::ParameterError);
    run<Notice>(
        QStringLiteral("smoothing filter: write"),
        [type, argument](uint8_t handle, const Pause&) { return writeSmoothFilter(handle, type, argument); },
        [this](const Notice& n) { notify(n); });
}

// ---- Kalman filter -------------------------------------------------------------------------------------

void FilterSetting::on_pushButton_3_clicked() {
    if (!ready()) return;
    run<Read<KalmanValues>>(
        QStringLiteral("Kalman filter: read"), [](uint8_t handle, const Pause&) { return readKalmanFilter(handle); },
        [this](const Read<KalmanValues>& r) {
            if (!r.ok()) return notify(r.notice);
            showKalman(r.value);
        });
}

void FilterSetting::on_pushButton_4_clicked() {
    if (!ready()) return;
    const int index = ui_->comboBox_2->currentIndex();
    const QString k = ui_->LinK->text();
    const QString frames = ui_->LinNumber->text();
    const QString threshold = ui_->LinThreshold->text();
    // All three texts are required, even when the switch combo has disabled their fields.
    if (k.isEmpty() || frames.isEmpty() || threshold.isEmpty()) return notify(Notice::ParameterError);
    run<Notice>(
        QStringLiteral("Kalman filter: write"),
        [index, k, frames, threshold](uint8_t handle, const Pause&) {
            return writeKalmanFilter(handle, index, k, frames, threshold);
        },
        [this](const Notice& n) { notify(n); });
}

void FilterSetting::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The closing signal is emitted only after the base class has handled the close event.
    emit closeFilterSetting();
}

namespace {

// Registers at static initialisation under "filter". The factory uses the default EdgeFilterFile,
// so the file goes below the working directory.
[[maybe_unused]] const bool registered = kor910::ToolWindows::add(
    {QStringLiteral("filter"), QStringLiteral("filter settings: edge, smoothing and Kalman filters"),
     [](const kor910::ToolWindowContext& context) { return new FilterSetting(context.params, context.parent); }});

}  // namespace
