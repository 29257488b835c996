// Thin invisible strips along the edges and corners of a frameless window that resize it by
// dragging. With resizing disabled the strips shrink to nothing.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPoint>

#include <array>

class MyBorder : public QLabel {
    Q_OBJECT

public:
    enum Position { Left, Right, Bottom, Top, TopLeft, TopRight, BottomLeft, BottomRight };

    MyBorder(QWidget* window, Position position, int minWidth, int minHeight);
    Position position() const { return position_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Position position_;
    int minWidth_;
    int minHeight_;
    bool pressed_ = false;
    QPoint lastGlobalPos_;
};

class MyBorderContainer : public QObject {
    Q_OBJECT

public:
    MyBorderContainer(QWidget* window, int minHeight, int minWidth, int borderWidth = 5);

    void setResizable(bool enabled);
    bool resizable() const { return resizable_; }
    const std::array<MyBorder*, 8>& borders() const { return borders_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutBorders();

    QWidget* window_;
    int minHeight_;
    int minWidth_;
    int borderWidth_;
    bool resizable_ = true;
    std::array<MyBorder*, 8> borders_{};
};
