// The range slider above the colour bar: two triangular handles in percent of the width. Dragging
// reports ChangeLine continuously; releasing reports ChangeColorTabel so the colour table is
// rebuilt once per drag. The handles never come closer than 21/543 of the width, which keeps the
// palette range non-empty.
#pragma once

#include <QLabel>

#include <cstdint>

class MyColorSlide : public QLabel {
    Q_OBJECT

public:
    static constexpr uint8_t kNoHandle = 99;
    static constexpr uint8_t kLowerHandle = 0;
    static constexpr uint8_t kUpperHandle = 1;

    explicit MyColorSlide(QWidget* parent = nullptr);

    double lower() const { return lower_; }
    double upper() const { return upper_; }
    uint8_t dragged() const { return dragged_; }
    // Pixel x of a handle at position p (percent) for the current width.
    int handleX(double p) const;

signals:
    void ChangeLine(double value, bool isMin);
    void ChangeColorTabel(double value, bool isMin);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double lower_ = 0;
    double upper_ = 100;
    uint8_t dragged_ = kNoHandle;
    int lastX_ = 0;
    int pressedX_ = 0;
};
