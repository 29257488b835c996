/*
 * Builds and drives the help dialog. The constructor puts a text browser under a frameless title
 * bar, and setLanguage refills both the title and the text from helpText. Closing from the title
 * bar goes through close(), so closeEvent accepts the close and emits closePointCouldHelp.
 */
#include "PointCouldHelp.h"

#include "PointCloudTexts.h"
#include "chrome/FramelessWindow.h"

#include <QCloseEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

PointCouldHelp::PointCouldHelp(QWidget* parent) : QDialog(parent) {
    resize(720, 620);
    setMinimumSize(480, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 40, 10, 10);
    text_ = new QTextBrowser(this);
    text_->setObjectName(QStringLiteral("textBrowser"));
    layout->addWidget(text_);
    FramelessWindow::Style style;
    style.title = QStringLiteral("操作说明");
    style.buttons = MyTitleBar::MinButton;
    frame_ = new FramelessWindow(this, style);
    // Calls QDialog::close() rather than hiding the dialog, so that closeEvent runs and the signal
    // reaches the opener.
    frame_->setCloseAction([this] { close(); });
    // The dialog starts in Chinese, so text() is already filled right after construction.
    setLanguage(QStringLiteral("ZH"));
}

void PointCouldHelp::setLanguage(const QString& code) {
    // Only the exact code "EN" switches the title to English, which is the same rule helpText uses
    // for the body.
    frame_->setTitle(code == QLatin1String("EN") ? QStringLiteral(" Operating Instructions") : QStringLiteral("操作说明"));
    text_->setPlainText(QString::fromStdString(kor910::pointcloud::helpText(code.toStdString())));
}

QString PointCouldHelp::text() const { return text_->toPlainText(); }

void PointCouldHelp::paintEvent(QPaintEvent*) { FramelessWindow::paintBackground(this); }

void PointCouldHelp::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closePointCouldHelp();
}
