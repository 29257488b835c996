/*
 * Passes widget-pixel mouse positions and the label's size to the ROI functions, and keeps only
 * the rubber band's three points between events; the ROI tables live in GlobalParams. A press may
 * start a band, be refused with a warning, or report a pixel. A move drags the band or reports the
 * enabled ROI under the cursor. Release commits the ROI and ends drawing mode. Painting draws the
 * image stretched to the label, then the band, then each drawn ROI of the current draw group.
 */
#include "MyLabel.h"

#include "core/GlobalParams.h"
#include "views/MyView.h"

#include <QMouseEvent>
#include <QPainter>

using namespace kor910::roi;

namespace {
Point pointOf(const QMouseEvent* e) { return Point{e->pos().x(), e->pos().y()}; }
}  // namespace

MyLabel::MyLabel(GlobalParams* params, QWidget* parent) : QLabel(parent), params_(params) {
    setObjectName(QStringLiteral("imgView"));
    setStyleSheet(QStringLiteral("background-color: rgb(16, 16, 16);"));
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(320, 240);
}

void MyLabel::setImage(const QImage& image) {
    image_ = image;
    update();
}

void MyLabel::clearPressPoint() {
    rubberBand_ = false;
    press_ = corner_ = previous_ = Point{};
    update();
}

// Clamped to at least 1 by 1, so a collapsed or not yet laid-out label never reports a zero size.
Size MyLabel::labelSize() const { return Size{std::max(1, width()), std::max(1, height())}; }

void MyLabel::mousePressEvent(QMouseEvent* event) {
    setFocus();
    RoiTables& tables = params_->roiTables();
    const Point p = pointOf(event);
    const PressOutcome out = pressOnImage(tables, p, labelSize());
    if (out.rubberBand) {
        rubberBand_ = true;
        press_ = corner_ = previous_ = p;
    }
    // Checked after the rubber-band step, so a refusal cancels a band that the same press has just
    // set.
    if (out.refused) {
        rubberBand_ = false;
        params_->showWarning(areaDrawnText(params_->language()));
    }
    if (out.pixel) emit RoiPixel(out.pixel->x, out.pixel->y);
    QLabel::mousePressEvent(event);
}

void MyLabel::mouseMoveEvent(QMouseEvent* event) {
    RoiTables& tables = params_->roiTables();
    const Point p = pointOf(event);
    // Dragging needs the left button held; a move while drawing without it does nothing.
    if (tables.drawingInProgress() && rubberBand_ && (event->buttons() & Qt::LeftButton)) {
        // rubberBandCorner also gets the last accepted corner, and its result becomes the next
        // previous_.
        corner_ = rubberBandCorner(tables.currentDrawGroup(), tables.drawMark, press_, p, previous_, labelSize());
        previous_ = corner_;
        update();
    } else if (!tables.drawingInProgress()) {
        // An out-of-range currentGroup falls back to group 0 instead of indexing past solidConf.
        const int k = enabledRoiAtWidget(tables.solidConf[tables.currentGroup < kGroups ? tables.currentGroup : 0], p,
                                         labelSize());
        if (k >= 0) emit UpDataRoiMessage(k);
    }
    QLabel::mouseMoveEvent(event);
}

void MyLabel::mouseReleaseEvent(QMouseEvent* event) {
    RoiTables& tables = params_->roiTables();
    if (tables.drawingInProgress() && rubberBand_) {
        finishDrawing(tables.currentDrawGroup(), tables.drawMark, press_, corner_, labelSize());
        // Clearing drawMark ends drawing mode, and roiChanged records that the tables now hold a
        // new ROI.
        tables.drawMark = kNoDrawing;
        tables.roiChanged = true;
        rubberBand_ = false;
        update();
    }
    QLabel::mouseReleaseEvent(event);
}

void MyLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    const RoiTables& tables = params_->roiTables();
    const int k = drawnRoiAtWidget(tables.currentDrawGroup(), pointOf(event), labelSize());
    if (k >= 0) emit DoubleClickRoi(k);
    QLabel::mouseDoubleClickEvent(event);
}

void MyLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    QPainter painter(this);
    if (!image_.isNull()) painter.drawImage(rect(), image_);
    const RoiTables& tables = params_->roiTables();
    const Size s = labelSize();
    if (tables.drawingInProgress() && rubberBand_) {
        painter.setPen(QPen(MyView::roiColor(tables.drawMark), 3));
        // normalized() lets a drag up or to the left still draw a positive rectangle.
        painter.drawRect(QRect(QPoint(press_.x, press_.y), QPoint(corner_.x, corner_.y)).normalized());
    }
    const DrawGroup& group = tables.currentDrawGroup();
    for (int k = 0; k < kRoisPerGroup; ++k) {
        if (!group[size_t(k)].drawn) continue;
        const kor910::roi::Box b = outlineBox(group[size_t(k)].rect, s);
        painter.setPen(QPen(MyView::roiColor(k), 3));
        painter.drawRect(QRect(b.x, b.y, b.width, b.height));
    }
}
