#include "AboutDialog.h"

#include "MyBorderContainer.h"
#include "MyTitleBar.h"
#include "ui_AboutDialog.h"

#include <QPainter>

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::AboutDialog>()) {
    ui_->setupUi(this);
    resize(420, 380);

    titleBar_ = new MyTitleBar(this);
    titleBar_->move(0, 0);
    titleBar_->setTitleWidth(width());
    titleBar_->setBackgroundColor(80, 80, 80);
    titleBar_->setButtonType(MyTitleBar::MinMaxButton);
    titleBar_->setTitleContent(tr("关于"), 9);
    titleBar_->setTitleIcon(QStringLiteral(":/image/resources/corvane_icon.ico"), QSize(20, 20));
    connect(titleBar_, &MyTitleBar::signalButtonMinClicked, this, &AboutDialog::onButtonMinClicked);
    connect(titleBar_, &MyTitleBar::signalButtonRestoreClicked, this, &AboutDialog::onButtonRestoreClicked);
    connect(titleBar_, &MyTitleBar::signalButtonMaxClicked, this, &AboutDialog::onButtonMaxClicked);
    connect(titleBar_, &MyTitleBar::signalButtonCloseClicked, this, &AboutDialog::onButtonCloseClicked);
    border_ = new MyBorderContainer(this, height(), width(), 5);
    border_->setResizable(false);

    ui_->labelLogo->setPixmap(QPixmap(QStringLiteral(":/image/resources/logo.png"))
                                  .scaled(240, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    for (QLabel* line : {ui_->labelName, ui_->labelVersion, ui_->labelRights, ui_->labelCompany, ui_->labelWeb}) {
        line->setStyleSheet(QStringLiteral("color:white;font-size:15px"));
    }
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::onButtonMinClicked() {
    showMinimized();
}

void AboutDialog::onButtonRestoreClicked() {
    frameless::restore(this, titleBar_);
}

void AboutDialog::onButtonMaxClicked() {
    frameless::maximise(this, titleBar_);
}

void AboutDialog::onButtonCloseClicked() {
    close();
}

void AboutDialog::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(45, 45, 45));
    painter.setPen(QColor(80, 80, 80));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
