/*
 * Builds a title bar for frameless windows: an icon, an expanding title and four 30-pixel buttons
 * in one row, with setButtonType deciding which buttons are visible. Button clicks are re-emitted
 * as signals for the owning window. The maximise and restore buttons also swap visibility, and a
 * hidden maximise button is how the mouse handlers tell that the window is maximised. Dragging the
 * bar moves the top-level window by the mouse delta. frameless::maximise stores the old geometry
 * in the bar, and frameless::restore only changes anything after that has happened.
 */
#include "chrome/MyTitleBar.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

namespace {

// The bar colour becomes the buttons' normal background so they blend into the bar; the hover and
// pressed colours are fixed. Example: QColor(70,70,70) gives background-color:rgb(70, 70, 70).
QString buttonStyle(const QColor& c) {
    return QStringLiteral(
               "QPushButton{border:none;border-radius:5px; background-color:rgb(%1, %2, %3);font-size:20px;"
               "color:black }QPushButton:hover{background-color:rgb(40,40,40); }QPushButton:pressed{"
               "background-color:rgb(247, 105, 0);  }QPushButton:QToolTip{background-color: rgb(255, 255, "
               "255); color:rgb(0, 0, 0);  }")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

}  // namespace

MyTitleBar::MyTitleBar(QWidget* parent) : QWidget(parent) {
    // kHeight matches the 30x30 buttons, so the row fills the bar exactly.
    setFixedHeight(kHeight);

    icon_ = new QLabel(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("TitleContent"));
    title_->setStyleSheet(QStringLiteral("color:white"));
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    buttonMin_ = makeButton("ButtonMin", QStringLiteral(":/image/resources/minus.png"), tr("最小化"));
    buttonRestore_ = makeButton("ButtonRestore", QStringLiteral(":/image/resources/default_size.png"), tr("还原"));
    buttonMax_ = makeButton("ButtonMax", QStringLiteral(":/image/resources/maximize.png"), tr("最大化"));
    buttonClose_ = makeButton("ButtonClose", QStringLiteral(":/image/resources/close.png"), tr("关闭"));

    auto* layout = new QHBoxLayout(this);
    // Only a 5 px left margin and no spacing, so the close button sits flush against the right
    // edge.
    layout->setContentsMargins(5, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(icon_);
    layout->addSpacing(2);
    layout->addWidget(title_);
    layout->addSpacing(10);
    layout->addWidget(buttonMin_);
    layout->addWidget(buttonRestore_);
    layout->addWidget(buttonMax_);
    layout->addWidget(buttonClose_);

    // Until setBackgroundColor runs, the buttons use 80,80,80 while the bar paints color_'s
    // 90,90,90.
    styleButtons(QColor(80, 80, 80));
    // A new bar shows minimise and close.
    setButtonType(MinButton);

    connect(buttonMin_, &QPushButton::clicked, this, &MyTitleBar::onButtonMinClicked);
    connect(buttonRestore_, &QPushButton::clicked, this, &MyTitleBar::onButtonRestoreClicked);
    connect(buttonMax_, &QPushButton::clicked, this, &MyTitleBar::onButtonMaxClicked);
    connect(buttonClose_, &QPushButton::clicked, this, &MyTitleBar::onButtonCloseClicked);

    // An optional style sheet of our own for the bar.
    QFile sheet(QStringLiteral(":/Resources/MyTitle.css"));
    // If the resource does not open, the bar keeps its current sheet; if it opens, the file's text
    // is appended to that sheet.
    if (sheet.open(QIODevice::ReadOnly)) {
        setStyleSheet(styleSheet() + QString::fromUtf8(sheet.readAll()));
    }
}

QPushButton* MyTitleBar::makeButton(const char* objectName, const QString& icon, const QString& toolTip) {
    auto* button = new QPushButton(this);
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(30, 30);
    // Clicking a title button does not take keyboard focus from the window's content.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(toolTip);
    return button;
}

void MyTitleBar::styleButtons(const QColor& color) {
    const QString style = buttonStyle(color);
    for (QPushButton* button : {buttonMin_, buttonRestore_, buttonMax_, buttonClose_}) {
        button->setStyleSheet(style);
    }
}

void MyTitleBar::setBackgroundColor(int r, int g, int b) {
    color_ = QColor(r, g, b);
    styleButtons(color_);
    update();
}

// Unknown values fall into the default branch and are stored as OnlyCloseButton, so
// setButtonType(7) makes buttonType() return 2. Every branch hides the restore button, so the bar
// starts again in its not-maximised look, and the close button stays visible in every case.
void MyTitleBar::setButtonType(int type) {
    buttonType_ = type;
    switch (type) {
    case MinButton:
        buttonMin_->setVisible(true);
        buttonRestore_->setVisible(false);
        buttonMax_->setVisible(false);
        break;
    case MinMaxButton:
        buttonMin_->setVisible(true);
        buttonRestore_->setVisible(false);
        buttonMax_->setVisible(true);
        break;
    default:
        buttonType_ = OnlyCloseButton;
        buttonMin_->setVisible(false);
        buttonRestore_->setVisible(false);
        buttonMax_->setVisible(false);
        break;
    }
    buttonClose_->setVisible(true);
}

void MyTitleBar::setTitleContent(const QString& title, int pointSize) {
    QFont font = title_->font();
    font.setPointSize(pointSize);
    title_->setFont(font);
    title_->setText(title);
}

QString MyTitleBar::titleContent() const {
    return title_->text();
}

void MyTitleBar::setTitleIcon(const QString& path, QSize size) {
    const QPixmap pixmap(path);
    icon_->setPixmap(pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Fixing the label to the requested size keeps the icon slot constant even when
    // KeepAspectRatio produces a smaller pixmap.
    icon_->setFixedSize(size);
}

void MyTitleBar::setTitleWidth(int width) {
    setFixedWidth(width);
}

void MyTitleBar::saveRestoreInfo(const QPoint& point, const QSize& size) {
    restorePos_ = point;
    restoreSize_ = size;
}

void MyTitleBar::getRestoreInfo(QPoint& point, QSize& size) const {
    point = restorePos_;
    size = restoreSize_;
}

void MyTitleBar::onButtonMinClicked() {
    emit signalButtonMinClicked();
}

void MyTitleBar::onButtonRestoreClicked() {
    // The swap happens before the signal, so receivers and later mouse events already see the
    // not-maximised state.
    buttonRestore_->setVisible(false);
    buttonMax_->setVisible(true);
    emit signalButtonRestoreClicked();
}

void MyTitleBar::onButtonMaxClicked() {
    // A hidden maximise button now marks the window as maximised for mousePressEvent and
    // mouseDoubleClickEvent.
    buttonMax_->setVisible(false);
    buttonRestore_->setVisible(true);
    emit signalButtonMaxClicked();
}

void MyTitleBar::onButtonCloseClicked() {
    emit signalButtonCloseClicked();
}

// Fills a rounded rectangle in color_, then matches the parent's width. Calling setFixedWidth here
// triggers another resize, and the loop stops once the widths agree. Example: a parent 800 px wide
// with rightMargin_ 10 gives a 790 px bar.
void MyTitleBar::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 3, 3);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(path, color_);
    // Follow the window's width when it changes (maximise, restore, resize).
    if (parentWidget() != nullptr && width() != parentWidget()->width() - rightMargin_) {
        setFixedWidth(parentWidget()->width() - rightMargin_);
    }
}

void MyTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Double-clicking toggles only for MinMaxButton bars. It goes through the same slots, so the
    // same signals are emitted.
    if (buttonType_ == MinMaxButton) {
        if (!buttonMax_->isHidden()) {
            onButtonMaxClicked();
        } else {
            onButtonRestoreClicked();
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}

void MyTitleBar::mousePressEvent(QMouseEvent* event) {
    // A maximised window stays where it is.
    if (buttonType_ == MinMaxButton && buttonMax_->isHidden()) {
        dragging_ = false;
    } else {
        // The press position is recorded so that the first move measures its delta from it.
        dragging_ = true;
        lastGlobalPos_ = event->globalPos();
    }
    QWidget::mousePressEvent(event);
}

// The stored position is updated on every move, so the steps add up. Example: a press at (100,100)
// followed by a move to (105,98) moves the window by (5,-2).
void MyTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && window() != nullptr) {
        const QPoint delta = event->globalPos() - lastGlobalPos_;
        lastGlobalPos_ = event->globalPos();
        window()->move(window()->pos() + delta);
    }
    QWidget::mouseMoveEvent(event);
}

void MyTitleBar::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

namespace frameless {

// The geometry is saved even when the screen is null and nothing else happens. Example: an
// available area of (0,0,1920,1040) gives a geometry of (-3,-3,1926,1046).
void maximise(QWidget* window, MyTitleBar* titleBar) {
    titleBar->saveRestoreInfo(window->pos(), window->size());
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    window->setGeometry(area.x() - 3, area.y() - 3, area.width() + 6, area.height() + 6);
}

void restore(QWidget* window, MyTitleBar* titleBar) {
    QPoint pos;
    QSize size;
    titleBar->getRestoreInfo(pos, size);
    // A default QSize is invalid, so restore does nothing until maximise has saved a geometry.
    if (size.isValid()) {
        window->setGeometry(QRect(pos, size));
    }
}

}  // namespace frameless
