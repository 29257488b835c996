/*
 * Frameless about dialog: the generated form is built first, then a FramelessWindow frame adds its
 * title bar and border strips over it, and painting goes to the frame's shared background.
 */
#include "chrome/AboutDialog.h"

#include "chrome/FramelessWindow.h"
#include "ui_AboutDialog.h"

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::AboutDialog>()) {
    ui_->setupUi(this);
    resize(420, 380);

    // Made after resize(), so the title bar spans 420 pixels and the border's minimum size is 420
    // by 380.
    frame_ = new FramelessWindow(this, {tr("关于")});

    ui_->labelLogo->setPixmap(QPixmap(QStringLiteral(":/image/resources/logo.png"))
                                  .scaled(240, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    for (QLabel* line : {ui_->labelName, ui_->labelVersion, ui_->labelRights, ui_->labelCompany, ui_->labelWeb}) {
        line->setStyleSheet(QStringLiteral("color:white;font-size:15px"));
    }
}

AboutDialog::~AboutDialog() = default;

MyTitleBar* AboutDialog::titleBar() const {
    return frame_->titleBar();
}

void AboutDialog::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    FramelessWindow::paintBackground(this);
}
