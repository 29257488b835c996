// The image view: shows the colour-mapped frame scaled to the widget, reports pressed pixels in
// image coordinates and outlines the drawn ROIs of the current group.
#pragma once

#include <QColor>
#include <QLabel>
#include <QRect>

#include <array>
#include <cstdint>

class MyView : public QLabel {
    Q_OBJECT

public:
    struct RoiOutline {
        bool drawn = false;
        uint16_t left = 0, top = 0, right = 0, bottom = 0;  // image pixels, inclusive
    };
    static constexpr int kRoiCount = 8;
    // Outline colour of each ROI id.
    static QColor roiColor(int id);
    // The widget rectangle of an ROI outline for a widget of size w x h.
    static QRect outlineRect(const RoiOutline& roi, int w, int h);

    explicit MyView(QWidget* parent = nullptr);

    void setRoiOutline(int id, const RoiOutline& outline);
    void clearRoiOutlines();
    const std::array<RoiOutline, kRoiCount>& roiOutlines() const { return rois_; }

signals:
    void clickView(uint16_t x, uint16_t y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<RoiOutline, kRoiCount> rois_{};
};
