/*
 * Builds a small frameless dark dialog from a Designer form plus a MyTitleBar, and ask() either
 * shows it and returns at once or runs it inside a nested event loop. The setters place the icon
 * or the input line and lay out the buttons, and ask() calls them before centring and showing the
 * box. In the modal path ask() points the box at its own locals (answer, typed text, loop);
 * closeEvent writes through those pointers and quits the loop before the self-deleting box goes
 * away. The OK and Cancel slots set result_ before closing, while a title-bar close leaves result_
 * at its starting 1.
 */
#include "chrome/MyMessageBox.h"

#include "chrome/MyTitleBar.h"
#include "ui_MyMessageBox.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace {

const char* const kButtonStyle =
    "QPushButton{border:none; background-color:rgb(107,109,114); font-size:18px;color:white}"
    "QPushButton:hover{background-color:rgb(153,153,153);color:white}"
    "QPushButton:pressed{background-color:rgb(247,105,0);}";

}  // namespace

MyMessageBox::MyMessageBox(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::MyMessageBox>()) {
    ui_->setupUi(this);
    // Pixels outside the rounded rectangle filled in paintEvent stay transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    // The hard-coded geometry in setIconKind, setButtonKind and paintEvent assumes this 388x158
    // size.
    setFixedSize(388, 158);

    titleBar_ = new MyTitleBar(this);
    titleBar_->move(0, 0);
    titleBar_->setTitleWidth(width());
    titleBar_->setBackgroundColor(70, 70, 70);
    // With only the close button, its click reaches onButtonCloseClicked, which closes without
    // changing result_.
    titleBar_->setButtonType(MyTitleBar::OnlyCloseButton);
    titleBar_->setTitleIcon(QStringLiteral(":/image/resources/corvane_icon.ico"), QSize(20, 20));
    connect(titleBar_, &MyTitleBar::signalButtonCloseClicked, this, &MyMessageBox::onButtonCloseClicked);

    for (QWidget* child : {static_cast<QWidget*>(ui_->MessageIcon), static_cast<QWidget*>(ui_->MessageContent)}) {
        child->setStyleSheet(QStringLiteral("background:rgb(50,50,50)"));
    }
    // Replaces the background-only sheet the loop just set, adding the text colour and size.
    ui_->MessageContent->setStyleSheet(QStringLiteral("background:rgb(50,50,50);color:white;font-size:14px"));
    ui_->inputContent->setStyleSheet(
        QStringLiteral("background:rgb(40,40,40);color:white;border:1px solid rgb(90,90,90)"));
    // Stays hidden until setIconKind receives a kind that has no icon.
    ui_->inputContent->hide();
    ui_->pButtonOk->setStyleSheet(QLatin1String(kButtonStyle));
    ui_->pButtonCancel->setStyleSheet(QLatin1String(kButtonStyle));

    connect(ui_->pButtonOk, &QPushButton::clicked, this, &MyMessageBox::onOkClicked);
    connect(ui_->pButtonCancel, &QPushButton::clicked, this, &MyMessageBox::onCancelClicked);
}

MyMessageBox::~MyMessageBox() = default;

void MyMessageBox::setWindowTitleText(const QString& title) {
    titleBar_->setTitleContent(title, 10);
    setWindowTitle(title);
}

void MyMessageBox::setContent(const QString& text) {
    ui_->MessageContent->setText(text);
}

// Icon kinds 0 to 2 load a pixmap scaled to the label's current size. Any other value, such as
// Input or an out-of-range number, clears the icon, moves the text up and shows the focused input
// line. No branch hides the input line again.
void MyMessageBox::setIconKind(int kind) {
    const QSize size = ui_->MessageIcon->size();
    QString path;
    switch (kind) {
    case Information:
        path = QStringLiteral(":/image/resources/information.png");
        break;
    case Warning:
        path = QStringLiteral(":/image/resources/warning.png");
        break;
    case Question:
        path = QStringLiteral(":/image/resources/question.png");
        break;
    default:
        // No icon: the input line takes its place below the text.
        ui_->MessageIcon->clear();
        ui_->MessageContent->setGeometry(24, 38, 340, 36);
        ui_->inputContent->setGeometry(24, 80, 340, 25);
        ui_->inputContent->show();
        ui_->inputContent->setFocus();
        return;
    }
    // Only the Information icon is stretched with the label and scaled smoothly. The other icons
    // keep their scaled size and use fast scaling.
    ui_->MessageIcon->setScaledContents(kind == Information);
    ui_->MessageIcon->setPixmap(QPixmap(path).scaled(size, Qt::KeepAspectRatio,
                                                     kind == Information ? Qt::SmoothTransformation
                                                                        : Qt::FastTransformation));
}

// For OkOnly the Cancel button is hidden; any other value shows both buttons. Cancel is placed
// first from the right, so OK ends up to its left. Example: right = 388 - 24 = 364; a 30 px label
// gives w = max(60, 46) = 60, so Cancel spans 304–364, right becomes 286, and OK spans 226–286.
void MyMessageBox::setButtonKind(int kind) {
    ui_->pButtonCancel->setVisible(kind != OkOnly);
    // Right-aligned in the bottom band; a button grows when its text (English) needs more than 60 px.
    int right = width() - 24;
    for (QPushButton* button : {ui_->pButtonCancel, ui_->pButtonOk}) {
        // isHidden reads the explicit hide flag, so this test works before the box is shown, when
        // isVisible would be false for every child.
        if (button->isHidden()) {
            continue;
        }
        button->ensurePolished();  // the style sheet's font decides the text width
        const int w = std::max(60, button->fontMetrics().horizontalAdvance(button->text()) + 16);
        button->setGeometry(right - w, 124, w, 30);
        right -= w + 18;
    }
}

QString MyMessageBox::inputText() const {
    return ui_->inputContent->text();
}

int MyMessageBox::ask(QWidget* parent, const QString& title, const QString& text, int iconKind, int buttonKind,
                      bool modal, QString* input) {
    // The QPointer turns null when the box is destroyed, either by closing or along with its
    // parent, which keeps the later check valid.
    QPointer<MyMessageBox> box = new MyMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitleText(title);
    box->setContent(text);
    box->setIconKind(iconKind);
    box->setButtonKind(buttonKind);
    // Centres the box on the parent's top-level window; with no parent it keeps the default
    // position.
    if (parent != nullptr) {
        const QRect frame = parent->window()->geometry();
        box->move(frame.center() - QPoint(box->width() / 2, box->height() / 2));
    }
    // No result pointers are set on this path, so the answer exists only in result_ while the box
    // lives.
    if (!modal) {
        box->show();
        return -1;
    }
    // The box deletes itself once closed, so it hands its answer over as it closes.
    int result = 1;
    QString typed;
    // These pointers aim at ask()'s locals and are valid only while ask() is still running.
    box->resultSink_ = &result;
    box->inputSink_ = &typed;
    QEventLoop loop;
    box->loop_ = &loop;
    // Also ends when the box goes away with its parent, without a close.
    connect(box.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    // Blocks input only to the parent's window chain, not to the whole application.
    box->setWindowModality(Qt::WindowModal);
    box->show();
    // Returns when closeEvent calls quit() or when the destroyed signal fires.
    loop.exec(QEventLoop::DialogExec);
    // If the box survived the loop, its pointers are cleared so that a later close cannot write
    // into ask()'s finished locals.
    if (box) {
        box->loop_ = nullptr;
        box->resultSink_ = nullptr;
        box->inputSink_ = nullptr;
    }
    // If the box was destroyed without a close, typed stays empty and result stays 1.
    if (input != nullptr) {
        *input = typed;
    }
    return result;
}

void MyMessageBox::onOkClicked() {
    // Set before close() so that closeEvent forwards 0.
    result_ = 0;
    close();
}

void MyMessageBox::onCancelClicked() {
    result_ = 1;
    close();
}

void MyMessageBox::onButtonCloseClicked() {
    close();
}

// Writes result_ and the input text through the pointers ask() set, then quits its loop. On the
// non-modal path all three pointers are null, so only the base close runs.
void MyMessageBox::closeEvent(QCloseEvent* event) {
    if (resultSink_ != nullptr) {
        *resultSink_ = result_;
    }
    if (inputSink_ != nullptr) {
        *inputSink_ = inputText();
    }
    if (loop_ != nullptr) {
        loop_->quit();
    }
    QWidget::closeEvent(event);
}

// Both fills use the same grey. The band runs from y 116 down to 164, which passes the 158-pixel
// height, so its lower rounded corners fall outside the widget.
void MyMessageBox::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()), 3, 3);
    painter.fillPath(body, QColor(50, 50, 50));
    QPainterPath band;
    band.addRoundedRect(QRectF(0, 116, width(), 48), 3, 3);
    painter.fillPath(band, QColor(50, 50, 50));
}
