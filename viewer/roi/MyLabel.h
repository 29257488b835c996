// The image of the ROI drawing window: shows the live image scaled to the label, draws the ROIs
// of the current group over it, and turns mouse input into drawing (press, drag with a rubber
// band that stops at the other ROIs, release), double-clicks on a drawn ROI, the ROI under the
// cursor and pixel read-outs. The decisions are the plain functions of RoiGeometry and
// RoiWindowLogic; this class only feeds them widget positions and paints.
#pragma once

#include "RoiGeometry.h"
#include "RoiWindowLogic.h"

#include <QImage>
#include <QLabel>

class GlobalParams;

class MyLabel : public QLabel {
    Q_OBJECT

public:
    explicit MyLabel(GlobalParams* params, QWidget* parent = nullptr);

    void setImage(const QImage& image);
    // Forgets the press point (after a clear, a redraw or an adjustment).
    void clearPressPoint();
    kor910::roi::Size labelSize() const;
    bool hasImage() const { return !image_.isNull(); }

signals:
    void DoubleClickRoi(int roi_id);
    void UpDataRoiMessage(int roi_id);
    void RoiPixel(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    GlobalParams* params_;
    QImage image_;
    bool rubberBand_ = false;     // a press started a drag of the ROI being drawn
    kor910::roi::Point press_;    // (x1, y1), widget pixels
    kor910::roi::Point corner_;   // (x2, y2)
    kor910::roi::Point previous_; // (x3, y3)
};
