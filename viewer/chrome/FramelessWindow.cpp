/*
 * Puts a title bar and resize border on a frameless window and wires the bar's buttons to it. The
 * object is a child of the window, so Qt deletes it with the window. A window builds it in its
 * constructor after sizing itself, because the title width and the default minimum size are read
 * from the window's size at that moment.
 */
#include "chrome/FramelessWindow.h"

#include "chrome/MyBorderContainer.h"

#include <QPainter>

FramelessWindow::FramelessWindow(QWidget* window, const Style& style)
    : QObject(window), window_(window), titlePointSize_(style.titlePointSize) {
    // Setting window flags on a shown widget hides it, so the flag is added only when it is
    // missing.
    if (!window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    }
    titleBar_ = new MyTitleBar(window);
    titleBar_->move(0, 0);
    titleBar_->setTitleWidth(window->width());
    titleBar_->setBackgroundColor(style.barColor.red(), style.barColor.green(), style.barColor.blue());
    titleBar_->setButtonType(style.buttons);
    if (!style.title.isEmpty()) titleBar_->setTitleContent(style.title, style.titlePointSize);
    titleBar_->setTitleIcon(style.icon, style.iconSize);
    titleBar_->raise();
    connect(titleBar_, &MyTitleBar::signalButtonMinClicked, window, &QWidget::showMinimized);
    connect(titleBar_, &MyTitleBar::signalButtonRestoreClicked, this, [this] { frameless::restore(window_, titleBar_); });
    connect(titleBar_, &MyTitleBar::signalButtonMaxClicked, this, [this] { frameless::maximise(window_, titleBar_); });
    connect(titleBar_, &MyTitleBar::signalButtonCloseClicked, this, [this] {
        if (closeAction_) closeAction_();
        else window_->close();
    });
    // An empty style minimum, the default, takes the window's current size, so dragging cannot
    // make the window smaller than it started.
    const QSize minimum = style.minimum.isEmpty() ? window->size() : style.minimum;
    border_ = new MyBorderContainer(window, minimum.height(), minimum.width(), style.borderWidth);
    border_->setResizable(style.resizable);
}

void FramelessWindow::setTitle(const QString& title) {
    titleBar_->setTitleContent(title, titlePointSize_);
}

void FramelessWindow::paintBackground(QWidget* window) {
    QPainter painter(window);
    painter.fillRect(window->rect(), QColor(45, 45, 45));
    painter.setPen(QColor(80, 80, 80));
    painter.drawRect(window->rect().adjusted(0, 0, -1, -1));
}
