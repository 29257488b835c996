/*
 * Resizes a frameless window by dragging eight child strips on its edges and corners. Each
 * MyBorder tracks a left-button drag and moves only its own edges of the window's geometry,
 * clamped so the window keeps at least its minimum size. MyBorderContainer creates the eight
 * strips and watches the window's resize and show events through an event filter. Each time one
 * arrives it lays the strips out again, or collapses them all to zero size when resizing is off.
 */
#include "chrome/MyBorderContainer.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>

MyBorder::MyBorder(QWidget* window, Position position, int minWidth, int minHeight)
    : QLabel(window), position_(position), minWidth_(minWidth), minHeight_(minHeight) {
    // The cursor shows the direction each strip drags in; corners on the same diagonal share a
    // cursor.
    switch (position) {
    case Left:
    case Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case Top:
    case Bottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case TopLeft:
    case BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case TopRight:
    case BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    }
}

void MyBorder::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        // Global positions are used because the strip moves on screen together with the edge
        // during the drag.
        lastGlobalPos_ = event->globalPos();
    }
    QLabel::mousePressEvent(event);
}

void MyBorder::mouseMoveEvent(QMouseEvent* event) {
    QWidget* target = window();
    if (!pressed_ || target == nullptr) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = event->globalPos() - lastGlobalPos_;
    const QRect g = target->geometry();
    const bool left = position_ == Left || position_ == TopLeft || position_ == BottomLeft;
    const bool right = position_ == Right || position_ == TopRight || position_ == BottomRight;
    const bool top = position_ == Top || position_ == TopLeft || position_ == TopRight;
    const bool bottom = position_ == Bottom || position_ == BottomLeft || position_ == BottomRight;
    // How far the window may still shrink: a drag stops where the minimum size is reached.
    const int spareWidth = std::max(0, g.width() - minWidth_);
    const int spareHeight = std::max(0, g.height() - minHeight_);
    int dx = 0;
    int dy = 0;
    // Example: with width 500 and minimum 400, a left strip dragged 150 to the right gives dx =
    // min(150, 100) = 100, which leaves width 400. A drag to the left keeps dx negative, and the
    // window grows without a limit.
    if (left) {
        dx = std::min(delta.x(), spareWidth);
    } else if (right) {
        dx = std::max(delta.x(), -spareWidth);
    }
    if (top) {
        dy = std::min(delta.y(), spareHeight);
    } else if (bottom) {
        dy = std::max(delta.y(), -spareHeight);
    }
    QRect next = g;
    if (left) {
        next.setLeft(g.left() + dx);
    } else if (right) {
        next.setRight(g.right() + dx);
    }
    if (top) {
        next.setTop(g.top() + dy);
    } else if (bottom) {
        next.setBottom(g.bottom() + dy);
    }
    if (next != g) {
        target->setGeometry(next);
    }
    // Only the part of the move that was applied is consumed, so the edge stays under the cursor.
    lastGlobalPos_ += QPoint(dx, dy);
    QLabel::mouseMoveEvent(event);
}

void MyBorder::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
}

MyBorderContainer::MyBorderContainer(QWidget* window, int minHeight, int minWidth, int borderWidth)
    : QObject(window), window_(window), minHeight_(minHeight), minWidth_(minWidth), borderWidth_(borderWidth) {
    // The order matches the enum, so strip i gets Position(i).
    const MyBorder::Position positions[] = {MyBorder::Left,    MyBorder::Right,    MyBorder::Bottom,
                                            MyBorder::Top,     MyBorder::TopLeft,  MyBorder::TopRight,
                                            MyBorder::BottomLeft, MyBorder::BottomRight};
    for (size_t i = 0; i < borders_.size(); ++i) {
        borders_[i] = new MyBorder(window, positions[i], minWidth, minHeight);
    }
    // Through the filter, every later resize or show lays the strips out again; the call below
    // covers the size the window has now.
    window->installEventFilter(this);
    layoutBorders();
}

void MyBorderContainer::setResizable(bool enabled) {
    resizable_ = enabled;
    layoutBorders();
}

bool MyBorderContainer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        layoutBorders();
    }
    return QObject::eventFilter(watched, event);
}

void MyBorderContainer::layoutBorders() {
    const int w = window_->width();
    const int h = window_->height();
    // Example: a 420 by 380 window with 5-pixel borders gets a left strip at (0,5) sized 5 by 370
    // and a top-left corner at (0,0) sized 5 by 5. The edge strips leave the corners to the corner
    // strips.
    const int b = resizable_ ? borderWidth_ : 0;
    for (MyBorder* border : borders_) {
        // With resizing off every strip is zero-sized, so none of them can be pressed.
        if (!resizable_) {
            border->setGeometry(0, 0, 0, 0);
            continue;
        }
        switch (border->position()) {
        case MyBorder::Left:
            border->setGeometry(0, b, b, h - 2 * b);
            break;
        case MyBorder::Right:
            border->setGeometry(w - b, b, b, h - 2 * b);
            break;
        case MyBorder::Bottom:
            border->setGeometry(b, h - b, w - 2 * b, b);
            break;
        case MyBorder::Top:
            border->setGeometry(b, 0, w - 2 * b, b);
            break;
        case MyBorder::TopLeft:
            border->setGeometry(0, 0, b, b);
            break;
        case MyBorder::TopRight:
            border->setGeometry(w - b, 0, b, b);
            break;
        case MyBorder::BottomLeft:
            border->setGeometry(0, h - b, b, b);
            break;
        case MyBorder::BottomRight:
            border->setGeometry(w - b, h - b, b, b);
            break;
        }
        // Raised so the strip stays above the window's other children and gets the mouse first.
        border->raise();
    }
}
