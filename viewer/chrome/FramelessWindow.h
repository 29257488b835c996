// The frame of every frameless window of the viewer, written once: the title bar at the top left
// with icon, title and buttons wired to the window (minimise, maximise, restore, close), the
// border strips, and the dark background with its one-pixel outline. A window creates one in its
// constructor and calls paintBackground() from its paintEvent:
//
//     frame_ = new FramelessWindow(this, {tr("通信设置")});
//     void MyWindow::paintEvent(QPaintEvent*) { FramelessWindow::paintBackground(this); }
#pragma once

#include "chrome/MyTitleBar.h"

#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

class MyBorderContainer;

class FramelessWindow : public QObject {
    Q_OBJECT

public:
    struct Style {
        QString title;
        int titlePointSize = 9;
        QColor barColor{80, 80, 80};
        int buttons = MyTitleBar::MinMaxButton;
        bool resizable = false;
        int borderWidth = 5;
        QString icon = QStringLiteral(":/image/resources/corvane_icon.ico");
        QSize iconSize{20, 20};
        // Minimum size for the border's resizing; empty: the window's size now.
        QSize minimum;
    };

    // Makes window frameless and puts the title bar and border on it (children of window).
    FramelessWindow(QWidget* window, const Style& style);

    MyTitleBar* titleBar() const { return titleBar_; }
    MyBorderContainer* border() const { return border_; }
    void setTitle(const QString& title);
    // What the close button does; by default the window closes.
    void setCloseAction(std::function<void()> action) { closeAction_ = std::move(action); }

    // The window's background: rgb(45,45,45) with an rgb(80,80,80) outline.
    static void paintBackground(QWidget* window);

private:
    QWidget* window_;
    int titlePointSize_;
    MyTitleBar* titleBar_;
    MyBorderContainer* border_;
    std::function<void()> closeAction_;
};
