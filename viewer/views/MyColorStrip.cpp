/*
 * Paints the base palette, one image pixel per entry, stretched over the label. Two 10-pixel white
 * markers are drawn at the lower and upper percentages that the range slider reports through
 * ChangeLine.
 */
#include "views/MyColorStrip.h"

#include "views/ColorMap.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

MyColorStrip::MyColorStrip(QWidget* parent)
    : QLabel(parent), palette_(kor910::color::kPaletteSize, 1, QImage::Format_RGB32) {
    setMinimumSize(533, 10);
    setMaximumHeight(10);
    const auto& palette = kor910::color::basePalette();
    for (uint32_t i = 0; i < kor910::color::kPaletteSize; ++i)
        palette_.setPixel(static_cast<int>(i), 0, kor910::color::pack(palette[i].r, palette[i].g, palette[i].b));
}

void MyColorStrip::ChangeLine(double value, bool isMin) {
    if (isMin) {
        lower_ = value;
    } else {
        upper_ = std::min(value, 99.9);
    }
    update();
}

void MyColorStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), palette_);
    painter.setPen(QPen(Qt::white, 10));
    const int w = width();
    for (double p : {lower_, upper_}) {
        int x = static_cast<int>(std::floor(w * p / 100.0));
        // A marker at 100 percent would land at x == width, one past the last pixel, so it is
        // pulled back by one.
        if (x == w) --x;
        painter.drawLine(x, 0, x, height());
    }
}
