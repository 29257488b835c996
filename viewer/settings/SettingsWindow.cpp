/*
 * Implements the shared base of the settings windows. It provides a frameless frame attached after
 * the form, a busy gate and notices through GlobalParams, and submit. Submit wraps a window's body
 * in a command-worker job that may pause continuous measurement, and delivers the completion only
 * while the window still exists. titleText and setTitle dereference frame_, so setupFrame must
 * come first.
 */
#include "settings/SettingsWindow.h"

#include "chrome/FramelessWindow.h"
#include "core/CommandWorker.h"
#include "core/GlobalParams.h"
#include "core/KOR910Device.h"

#include <QEvent>

using namespace kor910;

SettingsWindow::SettingsWindow(GlobalParams* params, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), params_(params) {}

void SettingsWindow::setupFrame() {
    FramelessWindow::Style style;
    style.buttons = MyTitleBar::MinButton;
    frame_ = new FramelessWindow(this, style);
}

QString SettingsWindow::titleText() const {
    return frame_->titleBar()->titleContent();
}

void SettingsWindow::setTitle(const QString& title) {
    frame_->setTitle(title);
}

bool SettingsWindow::english() const {
    return !params_->isChinese();
}

bool SettingsWindow::ready() {
    const uint8_t code = params_->busyState(settings::kBusyMask);
    // Only busy::kIdle lets the action go on; any other code is shown to the user and the caller
    // gets false.
    if (code == busy::kIdle) return true;
    params_->showBusy(code);
    return false;
}

void SettingsWindow::notify(Notice notice) {
    if (notice == Notice::None) return;
    const QString text = params_->message(static_cast<int>(notice));
    if (notice == Notice::Success) params_->showPrompt(text);
    else params_->showWarning(text);
}

void SettingsWindow::submit(const QString& name, std::function<void(uint8_t, const Pause&)> body,
                            std::function<void()> done, bool pauseMeasurement) {
    KOR910Device* device = params_->currentDevice();
    // Without a device or its worker no job is created, and done is never called.
    if (device == nullptr || device->commands() == nullptr) {
        notify(Notice::DeviceNotConnected);
        return;
    }
    // Whether measurement runs is sampled on the GUI thread when the job is queued, not when the
    // worker runs it.
    const bool measuring = pauseMeasurement && params_->continuousRunning();
    // Held on the heap so that the worker lambda, which writes it, and the completion, which reads
    // it, share one value after submit returns.
    auto resumed = std::make_shared<bool>(true);
    QPointer<SettingsWindow> self(this);
    device->commands()->submit(
        name,
        [body, measuring, resumed](const CommandContext& c) {
            const Pause pause = [&c](int ms) { c.pause(ms); };
            *resumed = settings::reloadPausingMeasurement(c.handle(), measuring, pause,
                                                          [&] { body(c.handle(), pause); });
            // The job always reports success; the body's own result travels through the state that
            // run() captured, not through CommandResult.
            return CommandResult{true, KOR3D_OK, {}};
        },
        this, [self, done, resumed](const CommandResult&) {
            // The QPointer becomes null once the window is destroyed, so a late completion touches
            // nothing.
            if (self == nullptr) return;
            done();
            if (!*resumed) emit self->StopRun();
        });
}

void SettingsWindow::ChangeLanguge(const QString& language) {
    Q_UNUSED(language);
    retranslate();
}

void SettingsWindow::changeEvent(QEvent* event) {
    // Installing or removing the translator reaches every window; texts that follow the language
    // code are set again by ChangeLanguge once the code has changed.
    if (event->type() == QEvent::LanguageChange && frame_ != nullptr) retranslate();
    QWidget::changeEvent(event);
}

void SettingsWindow::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    FramelessWindow::paintBackground(this);
}
