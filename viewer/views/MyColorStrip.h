// The colour bar: the base palette stretched over the widget, with two white markers at the
// range slider's handles (percent of the width).
#pragma once

#include <QImage>
#include <QLabel>

class MyColorStrip : public QLabel {
    Q_OBJECT

public:
    explicit MyColorStrip(QWidget* parent = nullptr);

    double lowerMarker() const { return lower_; }
    double upperMarker() const { return upper_; }

public slots:
    // Moves the lower marker, or the upper one capped at 99.9 so it stays visible.
    void ChangeLine(double value, bool isMin);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage palette_;
    double lower_ = 0;
    double upper_ = 100;
};
