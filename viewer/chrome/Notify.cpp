/*
 * Shows one toast window. The constructor builds fixed-size children and the style sheet, and
 * showNotice fills them and fades opacity from 0 to 1. When that fade finishes, the single-shot
 * display timer starts. The timer, the close button and a left click all call fadeOut, which fades
 * to 0 and then calls finish. finish hides the notice, schedules its deletion and emits
 * disappeared, at most once thanks to finished_. One animation object serves both fades, and its
 * previous connections to this notice are dropped before each reuse, so only the current fade's
 * follow-up runs.
 */
#include "chrome/Notify.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

Notify::Notify(int displayTime, const QString& icon, const QString& title, const QString& body,
               const QString& url, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint),
      displayTime_(displayTime),
      icon_(icon),
      title_(title),
      body_(body),
      url_(url) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The toast appears without taking focus from the active window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);

    background_ = new QLabel(this);
    background_->setObjectName(QStringLiteral("notify-background"));

    iconLabel_ = new QLabel(this);
    iconLabel_->setAlignment(Qt::AlignCenter);
    iconLabel_->setGeometry(4, 0, 40, kHeight);

    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("notify-title"));
    // 320 - 48 - 32 leaves a 240 px title, so it stays clear of the close button.
    titleLabel_->setGeometry(48, 8, kWidth - 48 - 32, 20);

    bodyLabel_ = new QLabel(this);
    bodyLabel_->setObjectName(QStringLiteral("notify-body"));
    QFont bodyFont = bodyLabel_->font();
    bodyFont.setPixelSize(12);
    bodyLabel_->setFont(bodyFont);
    bodyLabel_->setGeometry(48, 32, kWidth - 48 - 10, 20);

    closeButton_ = new QPushButton(QStringLiteral("×"), this);
    closeButton_->setObjectName(QStringLiteral("notify-close-btn"));
    closeButton_->setFixedSize(25, 24);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setCursor(Qt::PointingHandCursor);

    setStyleSheet(QStringLiteral(
        "#notify-background {border: 1px solid #ccc;background:white;border-radius: 4px;} "
        "#notify-title{font-weight: bold;color: #333;font-size: 14px;}#notify-body{color: #444;}"
        "#notify-close-btn{ border: none;color: #999;background-color:rgb(255,255,255);}"
        "#notify-close-btn:hover{ background: #ccc;}"));

    // Parented to the notice, so it is deleted along with it.
    fade_ = new QPropertyAnimation(this, "windowOpacity", this);
    displayTimer_ = new QTimer(this);
    displayTimer_->setSingleShot(true);
    connect(displayTimer_, &QTimer::timeout, this, &Notify::fadeOut);
    connect(closeButton_, &QPushButton::clicked, this, &Notify::fadeOut);
}

void Notify::showNotice() {
    titleLabel_->setText(title_);
    const QPixmap pixmap(icon_);
    // If the icon path does not load, the icon label stays empty.
    if (!pixmap.isNull()) {
        iconLabel_->setPixmap(pixmap.scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    background_->setGeometry(0, 0, width(), height());
    closeButton_->move(width() - closeButton_->width() - 1, 2);
    const QFontMetrics metrics(bodyLabel_->font());
    // The body is elided to 262 - 5 = 257 px, and the full text is kept in the tooltip.
    bodyLabel_->setText(metrics.elidedText(body_, Qt::ElideRight, bodyLabel_->width() - 5));
    bodyLabel_->setToolTip(body_);

    setWindowOpacity(0.0);
    show();
    fade_->stop();
    // Drops every connection from the animation to this notice, including an earlier lambda or
    // finish connection.
    fade_->disconnect(this);
    fade_->setDuration(kFadeMs);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    // The display timer starts only after the fade-in ends. fadeOut stops the fade, so a dismissal
    // during fade-in never starts the timer.
    connect(fade_, &QPropertyAnimation::finished, this, [this] { displayTimer_->start(displayTime_); });
    fade_->start();
}

void Notify::fadeOut() {
    // Before finish runs, a second call restarts the fade from the current opacity.
    if (finished_) {
        return;
    }
    displayTimer_->stop();
    fade_->stop();
    fade_->disconnect(this);
    fade_->setDuration(kFadeMs);
    fade_->setStartValue(windowOpacity());
    fade_->setEndValue(0.0);
    connect(fade_, &QPropertyAnimation::finished, this, &Notify::finish);
    fade_->start();
}

void Notify::disappearNow() {
    finish();
}

// The guard makes disappeared fire once even if disappearNow and the end of a fade both arrive.
// Emitting after deleteLater still works because the deletion is deferred.
void Notify::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    displayTimer_->stop();
    fade_->stop();
    hide();
    deleteLater();
    emit disappeared();
}

void Notify::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (!url_.isEmpty()) {
            // The link opens before the notice starts fading.
            QDesktopServices::openUrl(QUrl(url_));
        }
        fadeOut();
    }
    QWidget::mousePressEvent(event);
}
