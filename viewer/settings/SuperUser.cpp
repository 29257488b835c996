/*
 * Implements the administrator password dialog, a frameless window with only a close button. The
 * confirm button, or Return in the field, checks the busy state and then the password. On success
 * it emits accepted and closes. It also registers itself as the tool window named "debug".
 */
#include "settings/SuperUser.h"

#include "SettingsRules.h"
#include "chrome/FramelessWindow.h"
#include "chrome/ToolWindows.h"
#include "core/GlobalParams.h"
#include "ui_SuperUser.h"

#include <QCloseEvent>

using namespace kor910;

SuperUser::SuperUser(GlobalParams* params, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::SuperUser>()), params_(params) {
    ui_->setupUi(this);
    FramelessWindow::Style style;
    style.buttons = MyTitleBar::OnlyCloseButton;
    frame_ = new FramelessWindow(this, style);
    retranslate();
    // Return in the password field runs the same check as the button.
    connect(ui_->lineEdit, &QLineEdit::returnPressed, this, &SuperUser::on_pushButton_clicked);
}

SuperUser::~SuperUser() = default;

QString SuperUser::titleText() const {
    return frame_->titleBar()->titleContent();
}

void SuperUser::retranslate() {
    ui_->retranslateUi(this);
    frame_->setTitle(tr("管理员登录"));
}

void SuperUser::on_pushButton_clicked() {
    const uint8_t code = params_->busyState(settings::kBusyMask);
    // The same busy mask as the settings windows; a refusal leaves the dialog open.
    if (code != busy::kIdle) {
        params_->showBusy(code);
        return;
    }
    if (!settings::superUserAccepts(ui_->lineEdit->text())) {
        // A wrong password shows the ParameterError message as a warning and keeps the dialog for
        // another try.
        params_->showWarning(params_->message(static_cast<int>(settings::superUserNotice(ui_->lineEdit->text()))));
        return;
    }
    emit accepted();
    // accepted is emitted before close, so closeSuperUser from closeEvent always follows it.
    close();
}

void SuperUser::ChangeLanguge(const QString& language) {
    Q_UNUSED(language);
    retranslate();
}

void SuperUser::changeEvent(QEvent* event) {
    // frame_ is null until the constructor creates it, and retranslate sets the frame's title.
    if (event->type() == QEvent::LanguageChange && frame_ != nullptr) retranslate();
    QWidget::changeEvent(event);
}

void SuperUser::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    FramelessWindow::paintBackground(this);
}

void SuperUser::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closeSuperUser();
}

namespace {

// "debug" is the password dialog: the debug settings window opens only behind it.
[[maybe_unused]] const bool registered = kor910::ToolWindows::add(
    {QStringLiteral("debug"), QStringLiteral("debug settings, behind the administrator password"),
     [](const kor910::ToolWindowContext& context) { return new SuperUser(context.params, context.parent); }});

}  // namespace
