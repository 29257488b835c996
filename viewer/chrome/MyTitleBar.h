// The title bar every frameless window of the viewer draws itself: icon, title and up to four
// buttons (minimise, restore, maximise, close). The window connects the four signals to its own
// slots; dragging the bar moves the window.
#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QWidget>

class QLabel;
class QPushButton;

class MyTitleBar : public QWidget {
    Q_OBJECT

public:
    enum ButtonType {
        MinButton = 0,        // minimise and close
        MinMaxButton = 1,     // minimise, maximise (restore while maximised) and close
        OnlyCloseButton = 2,  // close only
    };
    static constexpr int kHeight = 30;

    explicit MyTitleBar(QWidget* parent);

    void setBackgroundColor(int r, int g, int b);
    QColor backgroundColor() const { return color_; }
    void setButtonType(int type);
    int buttonType() const { return buttonType_; }
    void setTitleContent(const QString& title, int pointSize = 9);
    QString titleContent() const;
    void setTitleIcon(const QString& path, QSize size = QSize(20, 20));
    void setTitleWidth(int width);
    void setRightMargin(int margin) { rightMargin_ = margin; }
    // The geometry a maximised window returns to.
    void saveRestoreInfo(const QPoint& point, const QSize& size);
    void getRestoreInfo(QPoint& point, QSize& size) const;

signals:
    void signalButtonMinClicked();
    void signalButtonRestoreClicked();
    void signalButtonMaxClicked();
    void signalButtonCloseClicked();

public slots:
    void onButtonMinClicked();
    void onButtonRestoreClicked();
    void onButtonMaxClicked();
    void onButtonCloseClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void styleButtons(const QColor& color);
    QPushButton* makeButton(const char* objectName, const QString& icon, const QString& toolTip);

    QColor color_{90, 90, 90};
    int buttonType_ = MinButton;
    int rightMargin_ = 0;
    bool dragging_ = false;
    QPoint lastGlobalPos_;
    QPoint restorePos_;
    QSize restoreSize_;

    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* buttonMin_ = nullptr;
    QPushButton* buttonRestore_ = nullptr;
    QPushButton* buttonMax_ = nullptr;
    QPushButton* buttonClose_ = nullptr;
};

// The window side of the title-bar buttons, the same in every framed window.
namespace frameless {
// Remembers the geometry in the bar, then covers the available desktop area grown by 3 pixels on
// every side so the window's own border lies off screen.
void maximise(QWidget* window, MyTitleBar* titleBar);
void restore(QWidget* window, MyTitleBar* titleBar);
}  // namespace frameless
