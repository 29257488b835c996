/*
 * Shows the frame scaled to the label's size and maps mouse presses from widget to image
 * coordinates. It paints up to eight ROI rectangles over the image, each in its own colour.
 * setRoiOutline and clearRoiOutlines only change the stored outlines and schedule a repaint.
 */
#include "views/MyView.h"

#include "core/Frame.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

QColor MyView::roiColor(int id) {
    static const QColor colors[kRoiCount] = {{0, 200, 0},   {0, 0, 200},     {200, 0, 200},   {200, 200, 0},
                                             {200, 0, 0},   {0, 200, 200},   {200, 200, 200}, {120, 0, 200}};
    // Ids outside 0 to 7 get white.
    return (id >= 0 && id < kRoiCount) ? colors[id] : QColor(Qt::white);
}

QRect MyView::outlineRect(const RoiOutline& roi, int w, int h) {
    // Integer scaling from image pixels to widget pixels: in a widget twice the image width, left
    // 10 and right 20 become 20 and 40. The extra 1 on width and height counts the inclusive right
    // and bottom edges.
    const int l = w * roi.left / kor910::kImageWidth, r = w * roi.right / kor910::kImageWidth;
    const int t = h * roi.top / kor910::kImageHeight, b = h * roi.bottom / kor910::kImageHeight;
    return QRect(l + 1, t + 1, r - l + 1, b - t + 1);
}

MyView::MyView(QWidget* parent) : QLabel(parent) {
    setMinimumSize(kor910::kImageWidth, kor910::kImageHeight);
    setStyleSheet(QStringLiteral("background-color: rgb(16, 16, 16);"));
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setScaledContents(true);
}

void MyView::setRoiOutline(int id, const RoiOutline& outline) {
    if (id < 0 || id >= kRoiCount) return;
    rois_[static_cast<size_t>(id)] = outline;
    update();
}

void MyView::clearRoiOutlines() {
    rois_.fill(RoiOutline{});
    update();
}

void MyView::mousePressEvent(QMouseEvent* event) {
    // Both sizes are floored at 1, so a zero-sized widget cannot cause a division by zero.
    const int w = std::max(1, width()), h = std::max(1, height());
    // A press on the last row or column of the frame border still names an image pixel.
    const int x = std::clamp(event->pos().x() * kor910::kImageWidth / w, 0, kor910::kImageWidth - 1);
    const int y = std::clamp(event->pos().y() * kor910::kImageHeight / h, 0, kor910::kImageHeight - 1);
    emit clickView(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    // The base handler still runs after the signal is sent.
    QLabel::mousePressEvent(event);
}

void MyView::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    QPainter painter(this);
    for (int id = 0; id < kRoiCount; ++id) {
        const RoiOutline& roi = rois_[static_cast<size_t>(id)];
        // Outlines never set, or cleared, are skipped; the rest get a 3-pixel pen in their ROI's
        // colour.
        if (!roi.drawn) continue;
        painter.setPen(QPen(roiColor(id), 3));
        painter.drawRect(outlineRect(roi, width(), height()));
    }
}
