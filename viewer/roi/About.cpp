/*
 * Builds the ROI window's help dialog as a frameless window. Its title and plain text both come
 * from helpTitle and helpText for a language code. ChangeLanguge refreshes both for a new code.
 * Closing emits closeAbout before the dialog's own close handling runs.
 */
#include "About.h"

#include "RoiWindowLogic.h"

#include "chrome/FramelessWindow.h"
#include "chrome/MyTitleBar.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QTextBrowser>

About::About(const QString& language, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("About"));
    resize(720, 560);
    FramelessWindow::Style style;
    style.title = kor910::roi::helpTitle(language);
    style.buttons = MyTitleBar::OnlyCloseButton;
    frame_ = new FramelessWindow(this, style);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 40, 10, 10);
    view_ = new QTextBrowser(this);
    view_->setStyleSheet(QStringLiteral("QTextBrowser{background-color:rgb(45,45,45);color:rgb(220,220,220);border:none;}"));
    root->addWidget(view_);
    // Called last, once frame_ and view_ both exist, because it writes into both of them.
    ChangeLanguge(language);
}

QString About::text() const { return view_->toPlainText(); }

void About::ChangeLanguge(const QString& code) {
    frame_->setTitle(kor910::roi::helpTitle(code));
    view_->setPlainText(kor910::roi::helpText(code));
}

void About::paintEvent(QPaintEvent*) { FramelessWindow::paintBackground(this); }

void About::closeEvent(QCloseEvent* event) {
    emit closeAbout();
    QDialog::closeEvent(event);
}
