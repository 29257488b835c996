// One toast notice: a small frameless window that fades in, stays for the display time and fades
// out by itself. A click opens its link (if any) and dismisses it; so does its close button.
#pragma once

#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTimer;

class Notify : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 60;
    static constexpr int kFadeMs = 200;

    Notify(int displayTime, const QString& icon, const QString& title, const QString& body,
           const QString& url, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString body() const { return body_; }
    QString url() const { return url_; }

    // Fades in, then starts the display timer.
    void showNotice();
    // Fades out from the current opacity, then hides, schedules its deletion and emits disappeared().
    void fadeOut();
    // Gone at once, without a fade (pushed out by a newer notice).
    void disappearNow();

signals:
    void disappeared();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void finish();

    int displayTime_;
    QString icon_;
    QString title_;
    QString body_;
    QString url_;
    bool finished_ = false;

    QLabel* background_ = nullptr;
    QLabel* iconLabel_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* bodyLabel_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
    QTimer* displayTimer_ = nullptr;
};
