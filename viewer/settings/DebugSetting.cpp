/*
 * Runs the debug settings window. The three enable check boxes send their new state as soon as it
 * changes. Read and write buttons cover the lens parameters, the temperature group, the
 * miscellaneous group and the start phase. Further actions export the nonlinear table to a file,
 * reset the device, and save the factory profile from a menu. All device work goes through run<>.
 * misc_ is shared by the temperature and miscellaneous groups: reads absorb the read-back into it,
 * and writes send a copy and adopt the record that comes back. The constructor fills the window
 * with reload().
 */
#include "settings/DebugSetting.h"

#include "chrome/MyMessageBox.h"
#include "chrome/MyTitleBar.h"
#include "core/GlobalParams.h"
#include "ui_DebugSetting.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

using namespace kor910;
using namespace kor910::settings;

namespace {

const char* const kMenuBarStyle =
    "QMenuBar{background-color:rgb(30,30,30); color:white; font-size:16px}QMenuBar::item:selected{"
    "background-color:rgb(82,82,85);color:white}QMenuBar::item:pressed{background-color:rgb(247,105,0)}";

// The library's diagnostic lines about the table read reach the viewer's log output.
void libraryDebugLine(const char* message, void*) {
    // Null messages are dropped; the others get the prefix so they stand out in the log.
    if (message != nullptr) qInfo("KOR3D_SDK: %s", message);
}

}  // namespace

DebugSetting::DebugSetting(GlobalParams* params, QWidget* parent)
    : SettingsWindow(params, parent), ui_(std::make_unique<Ui::DebugSetting>()) {
    ui_->setupUi(this);
    setupFrame();
    // The window has no main-window menu slot, so the bar is placed by hand just below the custom
    // title bar. setNativeMenuBar(false) keeps it inside the window.
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    menuBar_->setStyleSheet(QLatin1String(kMenuBarStyle));
    menuBar_->setGeometry(5, MyTitleBar::kHeight + 4, 200, 30);
    // The menu and action start without text; retranslate fills both.
    fileMenu_ = menuBar_->addMenu(QString());
    saveFactory_ = fileMenu_->addAction(QIcon(QStringLiteral(":/image/resources/保存.png")), QString());
    connect(saveFactory_, &QAction::triggered, this, &DebugSetting::actionSaveFactoryParam_triggered);
    // The export asks for its directory only through this function object. An empty function or a
    // cancelled dialog yields an empty path, and then no file is written.
    chooseDirectory_ = [this] { return QFileDialog::getExistingDirectory(this); };
    retranslate();
    // Unlike the basic window, this one reads the device as soon as it is built.
    reload();
}

DebugSetting::~DebugSetting() = default;

void DebugSetting::retranslate() {
    ui_->retranslateUi(this);
    setTitle(settings::windowTitle(settings::SettingsWindow::Debug, english()));
    if (fileMenu_ == nullptr) return;  // the menu comes after the frame
    fileMenu_->setTitle(tr("文件"));
    saveFactory_->setText(tr("保存出厂配置"));
}

void DebugSetting::showCameraParams(const CameraParamValues& values) {
    const CameraParamTexts texts = cameraParamTexts(values);
    QLineEdit* fields[] = {ui_->lensCx, ui_->lensCy, ui_->lensFx, ui_->lensFy,
                           ui_->lensK1, ui_->lensK2, ui_->lensP1, ui_->lensP2};
    // The fields are listed in the same order as the texts, cx, cy, fx, fy, k1, k2, p1, p2, as the
    // write path also builds them.
    for (size_t i = 0; i < texts.size(); ++i) fields[i]->setText(texts[i]);
}

void DebugSetting::showStartPhase(const StartPhase& phase) {
    ui_->phaseFisrt->setText(QString::number(phase.first));
    ui_->phaseEn->setChecked(phase.enable);
}

void DebugSetting::reload() {
    run<Read<DebugValues>>(
        QStringLiteral("debug settings: filling"), [](uint8_t handle, const Pause&) { return fillDebugSetting(handle); },
        [this](const Read<DebugValues>& r) {
            const DebugValues& v = r.value;
            // What was read before a failure is shown; the check boxes send nothing while filled.
            const QSignalBlocker lens(ui_->lensEn), temp(ui_->tempEn), nonlinear(ui_->nonlierEn);
            // Each part is shown only if its own read succeeded, so a read that fails part-way
            // leaves the later fields as they were.
            if (v.lensEnableRead) ui_->lensEn->setChecked(v.lensEnable);
            if (v.cameraParamsRead) showCameraParams(v.cameraParams);
            if (v.temperEnableRead) ui_->tempEn->setChecked(v.temperEnable);
            if (v.nonlinearEnableRead) ui_->nonlierEn->setChecked(v.nonlinearEnable);
            if (v.startPhaseRead) showStartPhase(v.startPhase);
            // notify runs whatever the outcome, including after a partial read.
            notify(r.notice);
        });
}

// ---- Check boxes ---------------------------------------------------------------------------------------

void DebugSetting::sendEnable(const QString& name, Notice (*set)(uint8_t, bool), bool checked) {
    // The setter and the state are captured by value because the worker runs after this call
    // returns.
    if (!ready()) return;
    run<Notice>(name, [set, checked](uint8_t handle, const Pause&) { return set(handle, checked); },
                [this](const Notice& n) { notify(n); });
}

void DebugSetting::on_lensEn_stateChanged(int arg1) {
    // Only Qt::Checked counts as on; a partially checked state sends false.
    sendEnable(QStringLiteral("lens correction enable"), &setLensEnable, arg1 == Qt::Checked);
}

void DebugSetting::on_tempEn_stateChanged(int arg1) {
    sendEnable(QStringLiteral("temperature compensation enable"), &setTemperatureEnable, arg1 == Qt::Checked);
}

void DebugSetting::on_nonlierEn_stateChanged(int arg1) {
    sendEnable(QStringLiteral("nonlinear compensation enable"), &setNonlinearEnable, arg1 == Qt::Checked);
}

// ---- Lens distortion -----------------------------------------------------------------------------------

void DebugSetting::on_readButton_clicked() {
    if (!ready()) return;
    run<Read<CameraParamValues>>(
        QStringLiteral("camera parameters: read"), [](uint8_t handle, const Pause&) { return readCameraParams(handle); },
        [this](const Read<CameraParamValues>& r) {
            if (!r.ok()) return notify(r.notice);
            showCameraParams(r.value);
        });
}

void DebugSetting::on_writeButton_2_clicked() {
    if (!ready()) return;
    const CameraParamTexts texts{ui_->lensCx->text(), ui_->lensCy->text(), ui_->lensFx->text(), ui_->lensFy->text(),
                                 ui_->lensK1->text(), ui_->lensK2->text(), ui_->lensP1->text(), ui_->lensP2->text()};
    CameraParamValues unused{};
    // The parsed values are thrown away, since this only validates; the worker receives the texts
    // and converts them itself.
    if (!cameraParamsFromTexts(texts, unused)) return notify(Notice::ParameterError);
    run<Notice>(
        QStringLiteral("camera parameters: write"),
        [texts](uint8_t handle, const Pause&) { return writeCameraParams(handle, texts); },
        [this](const Notice& n) { notify(n); });
}

// ---- Temperature compensation and miscellaneous parameters ----------------------------------------------

void DebugSetting::on_readButton_4_clicked() {
    if (!ready()) return;
    run<Read<MiscReadBack>>(
        QStringLiteral("temperature compensation: read"),
        [](uint8_t handle, const Pause&) { return readTemperatureGroup(handle); },
        [this](const Read<MiscReadBack>& r) {
            if (r.ok()) {
                // The read-back goes into misc_ first, so a later write of either group starts
                // from it.
                misc_.absorb(r.value);
                const TemperatureFields fields = TemperatureFields::fromReadBack(r.value);
                ui_->tempF1->setText(fields.f1);
                ui_->tempF2->setText(fields.f2);
                ui_->tempStd->setText(fields.referencePoint);
            }
            notify(r.notice);
        });
}

void DebugSetting::on_writeButton_3_clicked() {
    if (!ready()) return;
    const TemperatureFields fields{ui_->tempF1->text(), ui_->tempF2->text(), ui_->tempStd->text()};
    if (!fields.complete()) return notify(Notice::ParameterError);
    // A snapshot of misc_ goes to the worker, so the record it writes is the one seen when the
    // button was pressed.
    const MiscRecord record = misc_;
    run<MiscWritten>(
        QStringLiteral("temperature compensation: write"),
        [fields, record](uint8_t handle, const Pause&) { return writeTemperatureGroup(handle, fields, record); },
        [this](const MiscWritten& w) {
            // The returned record is adopted on every outcome except ParameterError and
            // DeviceNotConnected, including other failures.
            if (w.notice != Notice::ParameterError && w.notice != Notice::DeviceNotConnected) misc_ = w.record;
            notify(w.notice);
        });
}

void DebugSetting::on_readButton_10_clicked() {
    if (!ready()) return;
    run<Read<MiscReadout>>(
        QStringLiteral("miscellaneous parameters: read"), [](uint8_t handle, const Pause&) { return readMiscGroup(handle); },
        [this](const Read<MiscReadout>& r) {
            if (r.ok()) {
                misc_.absorb(r.value.readBack);
                // The fields start from the current texts, so any field showReadBack leaves alone
                // keeps its typed value.
                MiscFields fields{ui_->externalTemp->text(), ui_->fred->text(), ui_->minAmp->text(), ui_->maxAmp->text()};
                fields.showReadBack(r.value.readBack, r.value.externalCelsius);
                ui_->externalTemp->setText(fields.externalTemperature);
                ui_->fred->setText(fields.modulationFrequency);
                ui_->minAmp->setText(fields.minAmplitude);
            }
            notify(r.notice);
        });
}

void DebugSetting::on_writeButton_9_clicked() {
    if (!ready()) return;
    const MiscFields fields{ui_->externalTemp->text(), ui_->fred->text(), ui_->minAmp->text(), ui_->maxAmp->text()};
    if (!fields.complete()) return notify(Notice::ParameterError);
    // As with the temperature group, the worker writes from a snapshot of the shared record.
    const MiscRecord record = misc_;
    run<MiscWritten>(
        QStringLiteral("miscellaneous parameters: write"),
        [fields, record](uint8_t handle, const Pause&) { return writeMiscGroup(handle, fields, record); },
        [this](const MiscWritten& w) {
            if (w.notice != Notice::ParameterError && w.notice != Notice::DeviceNotConnected) misc_ = w.record;
            notify(w.notice);
        });
}

// ---- Start phase ---------------------------------------------------------------------------------------

void DebugSetting::on_readButton_5_clicked() {
    if (!ready()) return;
    run<Read<StartPhase>>(
        QStringLiteral("start phase: read"), [](uint8_t handle, const Pause&) { return readStartPhase(handle); },
        [this](const Read<StartPhase>& r) {
            if (!r.ok()) return notify(r.notice);
            showStartPhase(r.value);
        });
}

void DebugSetting::on_writeButton_6_clicked() {
    if (!ready()) return;
    const QString first = ui_->phaseFisrt->text();
    const bool enable = ui_->phaseEn->isChecked();
    // Only an empty start phase is refused here; parsing the number is left to writeStartPhase.
    if (first.isEmpty()) return notify(Notice::ParameterError);
    run<Notice>(
        QStringLiteral("start phase: write"),
        [first, enable](uint8_t handle, const Pause&) { return writeStartPhase(handle, first, enable); },
        [this](const Notice& n) { notify(n); });
}

void DebugSetting::on_getAllPhaseData_clicked() {
    // The camera offers no phase table to fetch: nothing to do.
}

// ---- Nonlinear table, reset, factory profile --------------------------------------------------------------

void DebugSetting::on_getAllNonlierDate_clicked() {
    if (!ready()) return;
    // The callback is installed before the read, so the library's lines about it reach the log. No
    // user data is passed.
    KOR3D_SetDebugCallBack(&libraryDebugLine, nullptr);
    run<Read<NonlinearTable>>(
        QStringLiteral("nonlinear table: read"), [](uint8_t handle, const Pause&) { return readNonlinearTable(handle); },
        [this](const Read<NonlinearTable>& r) {
            if (!r.ok()) return notify(r.notice);
            // The directory is asked for only after a successful read, so a failed read never
            // opens the dialog.
            const QString directory = chooseDirectory_ ? chooseDirectory_() : QString();
            if (directory.isEmpty()) return;
            // The file name is built from the chosen directory and the current time, so repeated
            // exports do not reuse one name.
            const QString path = nonlinearExportPath(directory, QDateTime::currentDateTime());
            if (!writeNonlinearTable(path, r.value)) notify(Notice::WriteFailed);
        });
}

void DebugSetting::on_resert_clicked() {
    if (!ready()) return;
    // The reset needs no input and reports only its notice.
    run<Notice>(
        QStringLiteral("software reset"), [](uint8_t handle, const Pause&) { return softwareReset(handle); },
        [this](const Notice& n) { notify(n); });
}

void DebugSetting::actionSaveFactoryParam_triggered() {
    if (!ready()) return;
    // Any result other than 0 returns without sending anything to the device.
    if (MyMessageBox::ask(this, params_->promptTitle(), tr("确定将当前配置保存为出厂配置吗?"), MyMessageBox::Question,
                          MyMessageBox::OkCancel) != 0)
        return;
    run<Notice>(
        QStringLiteral("profile: save to factory"),
        [](uint8_t handle, const Pause&) { return runProfileAction(handle, ProfileAction::SaveFactory); },
        [this](const Notice& n) { notify(n); });
}

void DebugSetting::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The owner is told after the base close handling has run.
    emit closeDebugSetting();
}
