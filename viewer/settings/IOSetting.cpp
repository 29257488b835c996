/*
 * Edits the function and polarity of three inputs and three outputs. rows maps a side to its three
 * pairs of combo boxes, and that one mapping is used both to show device values and to collect
 * values to send. Reads and writes handle one side at a time as jobs through run<>. reload reads
 * both sides in one job and reports each side separately.
 */
#include "settings/IOSetting.h"

#include "chrome/ToolWindows.h"
#include "core/GlobalParams.h"
#include "ui_IOSetting.h"

#include <QCloseEvent>

using namespace kor910;
using namespace kor910::settings;

IOSetting::IOSetting(GlobalParams* params, QWidget* parent)
    : SettingsWindow(params, parent), ui_(std::make_unique<Ui::IOSetting>()) {
    ui_->setupUi(this);
    setupFrame();
    retranslate();
}

IOSetting::~IOSetting() = default;

void IOSetting::retranslate() {
    ui_->retranslateUi(this);
    setTitle(settings::windowTitle(settings::SettingsWindow::IO, english()));
}

// Entry i of PortRows always belongs to port i+1 of the given side, for both showing and
// collecting.
std::array<IOSetting::RowBoxes, 3> IOSetting::rows(PortSide side) const {
    if (side == PortSide::Inputs)
        return {{{ui_->in1FuncComBox, ui_->in1PolarityComBox},
                 {ui_->in2FuncComBox, ui_->in2PolarityComBox},
                 {ui_->in3FuncComBox, ui_->in3PolarityComBox}}};
    return {{{ui_->out1FuncComBox, ui_->out1PolarityComBox},
             {ui_->out2FuncComBox, ui_->out2PolarityComBox},
             {ui_->out3FuncComBox, ui_->out3PolarityComBox}}};
}

void IOSetting::showRows(PortSide side, const PortRows& values) {
    const auto boxes = rows(side);
    for (size_t i = 0; i < boxes.size(); ++i) {
        // The indices from the device are applied to the combo boxes as they are, with no check
        // here.
        boxes[i].function->setCurrentIndex(values[i].function);
        boxes[i].polarity->setCurrentIndex(values[i].polarity);
    }
}

void IOSetting::reload() {
    run<IOFill>(
        QStringLiteral("I/O settings: filling"),
        [](uint8_t handle, const Pause& pause) { return fillIOSetting(handle, pause); },
        [this](const IOFill& fill) {
            // Each side reports on its own, as its read button would.
            for (const auto& [side, r] : {std::pair{PortSide::Inputs, fill.inputs}, std::pair{PortSide::Outputs, fill.outputs}}) {
                // A failed inputs read does not stop the outputs from being shown. Each failure
                // shows its own notice.
                if (r.ok()) showRows(side, r.value);
                else notify(r.notice);
            }
        },
        true);
}

void IOSetting::read(PortSide side) {
    if (!ready()) return;
    run<Read<PortRows>>(
        side == PortSide::Inputs ? QStringLiteral("inputs: read") : QStringLiteral("outputs: read"),
        [side](uint8_t handle, const Pause& pause) { return readPorts(handle, side, pause); },
        [this, side](const Read<PortRows>& r) {
            if (!r.ok()) return notify(r.notice);
            showRows(side, r.value);
        });
}

void IOSetting::write(PortSide side) {
    if (!ready()) return;
    // All three rows are collected before anything is sent, and the side is written as a whole.
    PortRows values;
    const auto boxes = rows(side);
    for (size_t i = 0; i < boxes.size(); ++i) {
        values[i] = PortRow{boxes[i].function->currentIndex(), boxes[i].polarity->currentIndex()};
        // A row without a selection: nothing is sent.
        if (!values[i].complete()) return notify(Notice::ParameterError);
    }
    // The job receives a copy of the collected rows, not the combo boxes.
    run<Notice>(
        side == PortSide::Inputs ? QStringLiteral("inputs: write") : QStringLiteral("outputs: write"),
        [side, values](uint8_t handle, const Pause& pause) { return writePorts(handle, side, values, pause); },
        [this](const Notice& n) { notify(n); });
}

// Each button calls the shared read or write with its side. The outputs write button's name
// carries a suffix from the form.
void IOSetting::on_readINTypeBtn_clicked() { read(PortSide::Inputs); }
void IOSetting::on_writeINTypeBtn_clicked() { write(PortSide::Inputs); }
void IOSetting::on_readOutTypeBtn_clicked() { read(PortSide::Outputs); }
void IOSetting::on_writeOutTypeBtn_3_clicked() { write(PortSide::Outputs); }

void IOSetting::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The closing signal is emitted after the base class has processed the close event.
    emit closeIOSetting();
}

namespace {

// Registers this window at static initialisation under the key "io".
[[maybe_unused]] const bool registered = kor910::ToolWindows::add(
    {QStringLiteral("io"), QStringLiteral("I/O settings: digital inputs and outputs"),
     [](const kor910::ToolWindowContext& context) { return new IOSetting(context.params, context.parent); }});

}  // namespace
