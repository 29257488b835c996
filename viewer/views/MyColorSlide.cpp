/*
 * Draws two triangular handles over a fixed-height label and turns mouse drags on them into
 * percentages of the usable width. A press picks the handle within 10 pixels, each move clamps it
 * and keeps it a width-scaled gap from the other handle while reporting ChangeLine, and release
 * reports the final value once through ChangeColorTabel.
 */
#include "views/MyColorSlide.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>

MyColorSlide::MyColorSlide(QWidget* parent) : QLabel(parent) {
    setMinimumSize(543, 12);
    setMaximumHeight(12);
    setMouseTracking(true);
}

int MyColorSlide::handleX(double p) const {
    // The usable span is the width minus 11, with a 5-pixel left margin; at width 543, p = 50
    // gives floor(532 * 0.5 + 5) = 271.
    return static_cast<int>(std::floor((width() - 11) * p / 100.0 + 5));
}

void MyColorSlide::mousePressEvent(QMouseEvent* event) {
    const int x = event->pos().x();
    const double span = width() - 11;
    pressedX_ = lastX_ = x;
    // This hit test measures against span * p / 100 without the 5-pixel offset. When both handles
    // are within 10 pixels, the lower one wins.
    if (std::abs(x - span * lower_ / 100.0) < 10) {
        dragged_ = kLowerHandle;
    } else if (std::abs(x - span * upper_ / 100.0) < 10) {
        dragged_ = kUpperHandle;
    } else {
        dragged_ = kNoHandle;
    }
}

void MyColorSlide::mouseMoveEvent(QMouseEvent* event) {
    if (dragged_ == kNoHandle) return;
    const int w = width();
    const double span = std::max(1, w - 11);
    // Integer division: the gap is 21 pixels at width 543 and 42 at width 1086.
    const int gap = 21 * w / 543;
    int x = std::clamp(event->pos().x(), 5, std::max(5, w - 5));
    lastX_ = x;
    if (dragged_ == kLowerHandle) {
        x = std::min(x, handleX(upper_) - gap);
        lower_ = std::clamp((x - 5) * 100.0 / span, 0.0, 100.0);
        emit ChangeLine(lower_, true);
    } else {
        x = std::max(x, handleX(lower_) + gap);
        upper_ = std::clamp((x - 6) * 100.0 / span, 0.0, 100.0);
        emit ChangeLine(upper_, false);
    }
    update();
}

void MyColorSlide::mouseReleaseEvent(QMouseEvent*) {
    if (dragged_ != kNoHandle) {
        const bool isMin = dragged_ == kLowerHandle;
        emit ChangeColorTabel(isMin ? lower_ : upper_, isMin);
    }
    dragged_ = kNoHandle;
    update();
}

void MyColorSlide::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    for (double p : {lower_, upper_}) {
        const int x = handleX(p);
        painter.drawPolygon(QPolygon({QPoint(x - 5, 0), QPoint(x, 10), QPoint(x + 5, 0)}));
    }
}
