/*
 * Runs the basic settings window. Each section pairs a read button with a write button. Every
 * device action goes through the inherited run<> with a label, a worker lambda that receives the
 * device handle and a Pause, and a callback that either fills the fields or calls notify. Writes
 * are checked on the GUI side first, using ready(), an empty-combo test, or planIntegrationWrite
 * and planOffsetWrite; a failed check reports ParameterError and sends nothing. reload() fills
 * every section from one combined read, and the window registers itself with ToolWindows when the
 * program loads.
 */
#include "settings/BasicSetting.h"

#include "chrome/ToolWindows.h"
#include "core/GlobalParams.h"
#include "ui_BasicSetting.h"

#include <QCloseEvent>
#include <QIntValidator>

using namespace kor910;
using namespace kor910::settings;

BasicSetting::BasicSetting(GlobalParams* params, QWidget* parent)
    : SettingsWindow(params, parent), ui_(std::make_unique<Ui::BasicSetting>()) {
    ui_->setupUi(this);
    setupFrame();
    // The validators only limit typing, to 0..10000 microseconds and -1000..1000 for the offset.
    // Both texts are checked again by the plan functions before anything is sent.
    ui_->LinIntegralTime->setValidator(new QIntValidator(0, 10000, this));
    ui_->LinOffset->setValidator(new QIntValidator(-1000, 1000, this));
    // This runs after setupUi so that the title and the integration tooltip follow the current
    // language.
    retranslate();
}

BasicSetting::~BasicSetting() = default;

void BasicSetting::retranslate() {
    ui_->retranslateUi(this);
    setTitle(settings::windowTitle(settings::SettingsWindow::Basic, english()));
    // The tooltip depends on the HDR box, so it is rebuilt from the box's current state on each
    // language change.
    ui_->LinIntegralTime->setToolTip(integrationToolTip(ui_->checkBox->isChecked(), english()));
}

void BasicSetting::showHdrState(bool hdr) {
    ui_->LinIntegralTime->setEnabled(integrationFieldEnabled(hdr));
    ui_->LinIntegralTime->setToolTip(integrationToolTip(hdr, english()));
}

void BasicSetting::showIntegration(const IntegrationValues& values) {
    ui_->LinIntegralTime->setText(QString::number(values.microseconds));
    ui_->checkBox->setChecked(values.hdr);
    // setChecked does not emit clicked, so the field's enabled state and tooltip would not follow
    // the read value without this call.
    showHdrState(values.hdr);
}

void BasicSetting::reload() {
    run<Read<BasicValues>>(
        QStringLiteral("basic settings: filling"),
        [](uint8_t handle, const Pause& pause) { return fillBasicSetting(handle, pause); },
        [this](const Read<BasicValues>& r) {
            // On failure every field keeps what it showed before.
            if (!r.ok()) {
                notify(r.notice);
                return;
            }
            ui_->comboBox->setCurrentIndex(r.value.measureModeIndex());
            ui_->comboBox_2->setCurrentIndex(r.value.flipMirrorIndex());
            ui_->LinOffset->setText(QString::number(r.value.offset));
            showIntegration(r.value.integration);
        },
        true);
}

// ---- Measure mode --------------------------------------------------------------------------------

void BasicSetting::on_pushButton_7_clicked() {
    if (!ready()) return;
    run<Read<uint8_t>>(
        QStringLiteral("measure mode: read"), [](uint8_t handle, const Pause&) { return readMeasureMode(handle); },
        [this](const Read<uint8_t>& r) {
            if (!r.ok()) return notify(r.notice);
            // The raw device byte is converted to a combo index by comboIndexFor against the item
            // table, rather than used directly.
            ui_->comboBox->setCurrentIndex(comboIndexFor(r.value, 1, kMeasureModeItems));
        });
}

void BasicSetting::on_pushButton_8_clicked() {
    if (!ready()) return;
    // A combo box that shows no text has nothing to send.
    const int index = ui_->comboBox->currentText().isEmpty() ? -1 : ui_->comboBox->currentIndex();
    if (index < 0) return notify(Notice::ParameterError);
    run<Notice>(
        QStringLiteral("measure mode: write"), [index](uint8_t handle, const Pause&) { return writeMeasureMode(handle, index); },
        [this](const Notice& n) { notify(n); });
}

// ---- Integration time and HDR ----------------------------------------------------------------------

void BasicSetting::on_pushButton_2_clicked() {
    if (!ready()) return;
    run<Read<IntegrationValues>>(
        QStringLiteral("integration: read"), [](uint8_t handle, const Pause& pause) { return readIntegration(handle, pause); },
        [this](const Read<IntegrationValues>& r) {
            if (!r.ok()) return notify(r.notice);
            showIntegration(r.value);
        });
}

void BasicSetting::on_pushButton_3_clicked() {
    if (!ready()) return;
    const bool hdr = ui_->checkBox->isChecked();
    const QString text = ui_->LinIntegralTime->text();
    // The plan is made from the field text before any device work.
    const IntegrationWrite plan = planIntegrationWrite(hdr, text);
    if (plan.refused) return notify(Notice::ParameterError);
    // The field shows what goes out ("50" for a lower value) at once.
    if (!hdr) ui_->LinIntegralTime->setText(plan.fieldText);
    // The worker receives the text as captured above, before the field was rewritten, and
    // writeIntegration parses it itself.
    run<IntegrationWritten>(
        QStringLiteral("integration: write"),
        [hdr, text](uint8_t handle, const Pause& pause) { return writeIntegration(handle, hdr, text, pause); },
        [this](const IntegrationWritten& w) { notify(w.notice); });
}

void BasicSetting::on_LinIntegralTime_textEdited(const QString& text) {
    // setText runs only when the ruled text differs, which avoids needless cursor jumps.
    // Programmatic setText does not emit textEdited, so this does not recurse.
    const QString ruled = integrationTimeEdited(text);
    if (ruled != text) ui_->LinIntegralTime->setText(ruled);
}

void BasicSetting::on_checkBox_clicked(bool checked) {
    // Only the field follows; nothing is sent until the write button.
    showHdrState(checked);
}

// ---- Offset ----------------------------------------------------------------------------------------

void BasicSetting::on_pushButton_5_clicked() {
    if (!ready()) return;
    run<Read<int16_t>>(
        QStringLiteral("offset: read"), [](uint8_t handle, const Pause&) { return readOffset(handle); },
        [this](const Read<int16_t>& r) {
            if (!r.ok()) return notify(r.notice);
            ui_->LinOffset->setText(QString::number(r.value));
        });
}

void BasicSetting::on_pushButton_4_clicked() {
    if (!ready()) return;
    const QString text = ui_->LinOffset->text();
    // The plan serves only as a check; the worker gets the raw text.
    if (planOffsetWrite(text).refused) return notify(Notice::ParameterError);
    run<Notice>(
        QStringLiteral("offset: write"), [text](uint8_t handle, const Pause&) { return writeOffset(handle, text); },
        [this](const Notice& n) { notify(n); });
}

// ---- Flip and mirror -------------------------------------------------------------------------------

void BasicSetting::on_pushButton_6_clicked() {
    if (!ready()) return;
    run<Read<uint8_t>>(
        QStringLiteral("flip and mirror: read"), [](uint8_t handle, const Pause&) { return readFlipMirror(handle); },
        [this](const Read<uint8_t>& r) {
            if (!r.ok()) return notify(r.notice);
            ui_->comboBox_2->setCurrentIndex(comboIndexFor(r.value, 1, kFlipMirrorItems));
        });
}

void BasicSetting::on_pushButton_9_clicked() {
    if (!ready()) return;
    // The same empty-text rule applies as for the measure mode.
    const int index = ui_->comboBox_2->currentText().isEmpty() ? -1 : ui_->comboBox_2->currentIndex();
    if (index < 0) return notify(Notice::ParameterError);
    run<Notice>(
        QStringLiteral("flip and mirror: write"),
        [index](uint8_t handle, const Pause&) { return writeFlipMirror(handle, index); },
        [this](const Notice& n) { notify(n); });
}

void BasicSetting::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The owner learns of the close only after the base handler has processed the event.
    emit closeBasicSetting();
}

namespace {

// Registration runs during static initialisation. The factory builds the window from the context's
// params and parent, and the bool exists only to force that call.
[[maybe_unused]] const bool registered = kor910::ToolWindows::add(
    {QStringLiteral("basic"), QStringLiteral("basic settings: measure mode, integration, offset, mirror"),
     [](const kor910::ToolWindowContext& context) { return new BasicSetting(context.params, context.parent); }});

}  // namespace
