// Window chrome and notices: title bar, border strips, toasts, the question box, the about dialog.

#include "chrome/AboutDialog.h"
#include "chrome/FramelessWindow.h"
#include "chrome/MyBorderContainer.h"
#include "chrome/MyMessageBox.h"
#include "chrome/MyTitleBar.h"
#include "chrome/Notify.h"
#include "chrome/NotifyManager.h"
#include "core/Resources.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Goes through the four button object names in a fixed order and keeps those that exist and are
// not explicitly hidden. The QCOMPARE calls against string lists therefore depend on this order.
// isHidden is used instead of isVisible because most bars here are never shown, and isVisible
// would be false for every button.
QStringList shownButtons(const MyTitleBar& bar) {
    QStringList names;
    for (const char* name : {"ButtonMin", "ButtonRestore", "ButtonMax", "ButtonClose"}) {
        const auto* button = bar.findChild<QPushButton*>(QLatin1String(name));
        if (button != nullptr && !button->isHidden()) {
            names << QLatin1String(name);
        }
    }
    return names;
}

// Builds a mouse event that carries both the local and the global point, so handlers that track
// screen movement see the given global position. A release carries no held buttons, and a move
// reports NoButton as its own button but keeps the held button in the state. sendEvent delivers it
// synchronously, so window geometry can be checked on the next line.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint local = target->mapFromGlobal(global);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Runs `answer` on the question box once it is on screen (from inside its nested event loop).
void whenBoxShows(const std::function<void(MyMessageBox*)>& answer) {
    // Polls every 10 ms from a heap timer. Because the static ask call blocks in a nested event
    // loop, the timer fires inside that loop. The timer is stopped and scheduled for deletion
    // before answer runs, so answer runs once even if it spins the loop itself.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<MyMessageBox*>(widget); box != nullptr && box->isVisible()) {
                timer->stop();
                timer->deleteLater();
                answer(box);
                return;
            }
        }
    });
    timer->start();
}

// The offscreen platform has no window opacity or stacking; its complaints about the fades are noise.
QtMessageHandler defaultHandler = nullptr;
// Drops only messages that begin with the given prefix and passes everything else to the handler
// saved in initTestCase. defaultHandler must already be set when any message arrives.
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    defaultHandler(type, context, message);
}

}  // namespace

class ChromeTest : public QObject {
    Q_OBJECT

private slots:
    // Registers the resources before any test, so icon and logo paths resolve.
    // qInstallMessageHandler returns the previous handler, which quietOffscreen forwards to.
    void initTestCase() {
        initKor910Resources();
        defaultHandler = qInstallMessageHandler(quietOffscreen);
    }

    void titleBarButtonSets_data();
    void titleBarButtonSets();
    void maximiseAndRestoreSwapButtons();
    void doubleClickTogglesOnlyWithButtonSet1();
    void maximisedWindowIsNotDragged();
    void titleBarLooks();

    void borderStopsAtMinimumWidth();
    void borderDisabledHasNoStrips();

    void fiveToastsStack();
    void toastWithoutLinkFadesOnClick();
    void toastGoesByItself();

    void questionBox_data();
    void questionBox();
    void questionBoxInput();
    void questionBoxNotModal();

    void aboutDialog();
    void framelessWindowWiresItsButtons();
};

// ---- Title bar ----------------------------------------------------------------------------------

void ChromeTest::titleBarButtonSets_data() {
    // Each row maps a button-set number to the buttons expected on screen, listed in shownButtons
    // order.
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("0: minimise, close") << 0 << QStringList{"ButtonMin", "ButtonClose"};
    QTest::newRow("1: minimise, maximise, close") << 1 << QStringList{"ButtonMin", "ButtonMax", "ButtonClose"};
    QTest::newRow("2: close only") << 2 << QStringList{"ButtonClose"};
}

void ChromeTest::titleBarButtonSets() {
    QFETCH(int, type);
    QFETCH(QStringList, buttons);
    QWidget window;
    MyTitleBar bar(&window);
    // Set 1 is applied first, so row 0 checks that its maximise button is hidden again by the
    // later set.
    bar.setButtonType(1);  // a set replaces the one before
    bar.setButtonType(type);
    QCOMPARE(shownButtons(bar), buttons);
    // The bar is 30 high, and every shown button is a 30 by 30 square that takes no keyboard
    // focus.
    QCOMPARE(bar.height(), 30);
    for (const QString& name : buttons) {
        const auto* button = bar.findChild<QPushButton*>(name);
        QCOMPARE(button->size(), QSize(30, 30));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
}

// Clicking maximise hides it and shows restore in the same place; restore swaps them back. Each
// button emits only its own signal, once per click.
void ChromeTest::maximiseAndRestoreSwapButtons() {
    QWidget window;
    MyTitleBar bar(&window);
    bar.setButtonType(MyTitleBar::MinMaxButton);
    QSignalSpy max(&bar, &MyTitleBar::signalButtonMaxClicked);
    QSignalSpy restore(&bar, &MyTitleBar::signalButtonRestoreClicked);
    QSignalSpy min(&bar, &MyTitleBar::signalButtonMinClicked);
    QSignalSpy close(&bar, &MyTitleBar::signalButtonCloseClicked);

    bar.findChild<QPushButton*>("ButtonMax")->click();
    QCOMPARE(shownButtons(bar), (QStringList{"ButtonMin", "ButtonRestore", "ButtonClose"}));
    bar.findChild<QPushButton*>("ButtonRestore")->click();
    QCOMPARE(shownButtons(bar), (QStringList{"ButtonMin", "ButtonMax", "ButtonClose"}));
    bar.findChild<QPushButton*>("ButtonMin")->click();
    bar.findChild<QPushButton*>("ButtonClose")->click();
    QCOMPARE(max.count(), 1);
    QCOMPARE(restore.count(), 1);
    QCOMPARE(min.count(), 1);
    QCOMPARE(close.count(), 1);
}

// A double-click on empty bar space at (50, 10) toggles only under MinMaxButton. The first toggle
// acts as maximise (it emits the max signal and hides the button) and the second acts as restore.
// The two other sets emit neither signal.
void ChromeTest::doubleClickTogglesOnlyWithButtonSet1() {
    QWidget window;
    MyTitleBar bar(&window);
    QSignalSpy max(&bar, &MyTitleBar::signalButtonMaxClicked);
    QSignalSpy restore(&bar, &MyTitleBar::signalButtonRestoreClicked);

    bar.setButtonType(MyTitleBar::MinButton);
    QTest::mouseDClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    bar.setButtonType(MyTitleBar::OnlyCloseButton);
    QTest::mouseDClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    QCOMPARE(max.count() + restore.count(), 0);

    bar.setButtonType(MyTitleBar::MinMaxButton);
    QTest::mouseDClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    QCOMPARE(max.count(), 1);
    QVERIFY(bar.findChild<QPushButton*>("ButtonMax")->isHidden());
    QTest::mouseDClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    QCOMPARE(restore.count(), 1);
    QVERIFY(!bar.findChild<QPushButton*>("ButtonMax")->isHidden());
}

// The window is shown and waited for, so mapToGlobal and pos reflect real screen geometry. A
// press, move and release moves the window by exactly the mouse delta of (25, 15). After
// maximising, the same kind of drag leaves it in place.
void ChromeTest::maximisedWindowIsNotDragged() {
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 400, 300);
    MyTitleBar bar(&window);
    bar.setButtonType(MyTitleBar::MinMaxButton);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Normal: the window follows the mouse.
    const QPoint start = bar.mapToGlobal(QPoint(60, 10));
    const QPoint before = window.pos();
    sendMouse(&bar, QEvent::MouseButtonPress, start);
    sendMouse(&bar, QEvent::MouseMove, start + QPoint(25, 15));
    sendMouse(&bar, QEvent::MouseButtonRelease, start + QPoint(25, 15));
    QCOMPARE(window.pos(), before + QPoint(25, 15));

    // Maximised (maximise hidden): it stays.
    bar.findChild<QPushButton*>("ButtonMax")->click();
    // Read after the maximise click, so the check covers only the drag and not anything the click
    // did to the position.
    const QPoint pinned = window.pos();
    const QPoint again = bar.mapToGlobal(QPoint(60, 10));
    sendMouse(&bar, QEvent::MouseButtonPress, again);
    sendMouse(&bar, QEvent::MouseMove, again + QPoint(40, 40));
    sendMouse(&bar, QEvent::MouseButtonRelease, again + QPoint(40, 40));
    QCOMPARE(window.pos(), pinned);
}

// The title text, its point size and the background colour are set through the bar's own setters.
// The colour must also reach the close button's style sheet in rgb(70, 70, 70) form.
void ChromeTest::titleBarLooks() {
    QWidget window;
    window.resize(500, 200);
    MyTitleBar bar(&window);
    bar.setTitleContent(QStringLiteral("通信设置"), 9);
    bar.setTitleIcon(QStringLiteral(":/image/resources/corvane_icon.ico"), QSize(20, 20));
    bar.setBackgroundColor(70, 70, 70);
    const auto* title = bar.findChild<QLabel*>("TitleContent");
    QVERIFY(title != nullptr);
    QCOMPARE(title->text(), QString("通信设置"));
    QCOMPARE(title->font().pointSize(), 9);
    QCOMPARE(bar.backgroundColor(), QColor(70, 70, 70));
    QVERIFY(bar.findChild<QPushButton*>("ButtonClose")->styleSheet().contains("rgb(70, 70, 70)"));
    // The icon is drawn from our resources (SVG under the .ico name).
    bool iconShown = false;
    // The title label holds text and so has a null pixmap. Any label with a pixmap must be the
    // icon, at the requested 20 by 20.
    for (const QLabel* label : bar.findChildren<QLabel*>()) {
        const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
        if (!pixmap.isNull()) {
            QCOMPARE(pixmap.size(), QSize(20, 20));
            iconShown = true;
        }
    }
    QVERIFY(iconShown);
    // The bar takes the window's width when painted.
    bar.grab();
    QCOMPARE(bar.width(), 500);
}

// ---- Border strips ------------------------------------------------------------------------------

void ChromeTest::borderStopsAtMinimumWidth() {
    // With a strip thickness of 5 on a 1300 by 900 window, the left strip starts 5 below the top
    // and is 900 − 2 × 5 = 890 high, leaving the corners out.
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(50, 50, 1300, 900);
    MyBorderContainer container(&window, 800, 1200, 5);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    MyBorder* left = nullptr;
    for (MyBorder* border : container.borders()) {
        if (border->position() == MyBorder::Left) {
            left = border;
        }
    }
    QVERIFY(left != nullptr);
    QCOMPARE(left->geometry(), QRect(0, 5, 5, 890));
    QCOMPARE(left->cursor().shape(), Qt::SizeHorCursor);

    // Dragging the left strip moves the left edge while the right edge stays fixed.
    const int rightEdge = window.geometry().right();
    QPoint mouse = left->mapToGlobal(QPoint(2, 100));
    sendMouse(left, QEvent::MouseButtonPress, mouse);
    // Moving 60 to the right shrinks the width from 1300 to 1240.
    mouse += QPoint(60, 0);
    sendMouse(left, QEvent::MouseMove, mouse);
    QCOMPARE(window.width(), 1240);
    // A further 500 would give 740, but the width stops at 1200, with the right edge still in
    // place.
    mouse += QPoint(500, 0);  // far past the minimum in one step
    sendMouse(left, QEvent::MouseMove, mouse);
    QCOMPARE(window.width(), 1200);
    QCOMPARE(window.geometry().right(), rightEdge);
    // Moving on past the stop leaves the width at 1200.
    mouse += QPoint(30, 0);
    sendMouse(left, QEvent::MouseMove, mouse);
    QCOMPARE(window.width(), 1200);
    sendMouse(left, QEvent::MouseButtonRelease, mouse);
}

// While not resizable, every strip stays at 0 by 0, even after the window is resized. Turning
// resizing back on gives each strip a thickness of 5 in one dimension.
void ChromeTest::borderDisabledHasNoStrips() {
    QWidget window;
    window.resize(600, 400);
    MyBorderContainer container(&window, 300, 300, 5);
    container.setResizable(false);
    window.resize(640, 420);
    for (MyBorder* border : container.borders()) {
        QCOMPARE(border->size(), QSize(0, 0));
    }
    container.setResizable(true);
    for (MyBorder* border : container.borders()) {
        QVERIFY(border->width() == 5 || border->height() == 5);
    }
}

// ---- Toasts -------------------------------------------------------------------------------------

void ChromeTest::fiveToastsStack() {
    // Five notices are posted without a link. Only four are visible afterwards and nothing is
    // queued, so the oldest one was dropped to make room for the fifth.
    NotifyManager manager;
    for (int i = 0; i < 5; ++i) {
        manager.notify(QStringLiteral("提示"), QStringLiteral("notice %1").arg(i),
                       QStringLiteral(":/image/resources/information.png"), QString());
    }
    // The first went at once to make room; the other four stack upwards from the bottom.
    const QList<Notify*> shown = manager.visibleNotices();
    QCOMPARE(shown.size(), 4);
    QCOMPARE(manager.queuedCount(), 0);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Bodies run from notice 1 to notice 4, oldest first. Each notice is 320 by 60. The bottom
    // slot sits 70 above the bottom of the available area, and each slot is 80 higher; for
    // example, on a 1080 high area shown[2] settles at 1080 − 70 − 160 = 850. QTRY waits for the
    // slide animation to finish.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(shown[i]->body(), QStringLiteral("notice %1").arg(i + 1));
        QCOMPARE(shown[i]->size(), QSize(320, 60));
        QTRY_COMPARE_WITH_TIMEOUT(shown[i]->y(), area.height() - 70 - i * 80, 2000);
    }
    // Slid into place after the first left; the newest arrived in its own place.
    QCOMPARE(shown[0]->x(), area.width() / 2 - 165);
    QCOMPARE(shown[3]->x(), area.width() / 2 - 160);
}

// A click inside a notice with no link fades it and then deletes it, which the QPointer observes.
// The remaining notice then slides down into the bottom slot.
void ChromeTest::toastWithoutLinkFadesOnClick() {
    NotifyManager manager;
    manager.notify(QStringLiteral("警告"), QStringLiteral("first"), QString(), QString());
    manager.notify(QStringLiteral("警告"), QStringLiteral("second"), QString(), QString());
    QPointer<Notify> first = manager.visibleNotices().first();
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 2000);
    QCOMPARE(manager.visibleNotices().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(manager.visibleNotices().first()->y(),
                              QGuiApplication::primaryScreen()->availableGeometry().height() - 70, 2000);
}

// A body wider than the notice is cut with a trailing ellipsis character, and the notice has a
// close button. With no click, it deletes itself within the 6000 ms allowance, which covers the
// 3400 ms cycle.
void ChromeTest::toastGoesByItself() {
    NotifyManager manager;
    manager.notify(QStringLiteral("提示"), QStringLiteral("a very long body text that cannot fit into the "
                                                          "notice and is therefore elided on the right side"),
                   QStringLiteral(":/image/resources/warning.png"), QString());
    QPointer<Notify> notice = manager.visibleNotices().first();
    const auto* body = notice->findChild<QLabel*>("notify-body");
    QVERIFY(body->text().endsWith(QChar(0x2026)));  // elided
    QVERIFY(notice->findChild<QPushButton*>("notify-close-btn") != nullptr);
    // Fade in (200 ms), display (3000 ms), fade out (200 ms).
    QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 6000);
    QVERIFY(manager.visibleNotices().isEmpty());
}

// ---- Question box -------------------------------------------------------------------------------

void ChromeTest::questionBox_data() {
    // answer is the object name of the button to click. A buttonKind of 1 shows cancel and 0 hides
    // it. The expected result is 0 for OK and 1 for cancel or for closing through the title bar,
    // even when no cancel button is shown.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("buttonKind");
    QTest::addColumn<int>("expected");
    QTest::newRow("确定") << "pButtonOk" << 1 << 0;
    QTest::newRow("取消") << "pButtonCancel" << 1 << 1;
    QTest::newRow("closed by its title bar") << "ButtonClose" << 1 << 1;
    QTest::newRow("closed, 确定 only") << "ButtonClose" << 0 << 1;
    QTest::newRow("确定 only") << "pButtonOk" << 0 << 0;
}

// The polling timer must be armed before ask, because ask does not return until the box is
// answered. The lambda captures locals by reference, which is sound because ask returns before
// they go out of scope. Every box is 388 by 158 and hides its input field for the Question kind.
void ChromeTest::questionBox() {
    QFETCH(QString, answer);
    QFETCH(int, buttonKind);
    QFETCH(int, expected);
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    bool cancelShown = true;
    QString title;
    whenBoxShows([&](MyMessageBox* box) {
        cancelShown = !box->findChild<QPushButton*>("pButtonCancel")->isHidden();
        title = box->titleBar()->titleContent();
        QCOMPARE(box->size(), QSize(388, 158));
        QVERIFY(box->findChild<QLineEdit*>("inputContent")->isHidden());
        box->findChild<QPushButton*>(answer)->click();
    });
    const int result = MyMessageBox::ask(&parent, QStringLiteral("提示"), QStringLiteral("继续吗?"),
                                         MyMessageBox::Question, buttonKind);
    QCOMPARE(result, expected);
    QCOMPARE(cancelShown, buttonKind == 1);
    QCOMPARE(title, QString("提示"));
    // The box is gone after its one question.
    QTRY_VERIFY_WITH_TIMEOUT(parent.findChildren<MyMessageBox*>().isEmpty(), 2000);
}

// The Input kind shows the line edit. With modal set to true and a string pointer passed, OK
// returns 0 and the typed text is written to typed.
void ChromeTest::questionBoxInput() {
    QString typed;
    whenBoxShows([](MyMessageBox* box) {
        auto* input = box->findChild<QLineEdit*>("inputContent");
        QVERIFY(!input->isHidden());
        QTest::keyClicks(input, "secret");
        box->findChild<QPushButton*>("pButtonOk")->click();
    });
    const int result = MyMessageBox::ask(nullptr, QStringLiteral("密码"), QStringLiteral("请输入密码"),
                                         MyMessageBox::Input, MyMessageBox::OkCancel, true, &typed);
    QCOMPARE(result, 0);
    QCOMPARE(typed, QString("secret"));
}

// With modal set to false, ask returns −1 at once and leaves the box visible as a child of the
// parent. Clicking OK later deletes it, which the guard detects.
void ChromeTest::questionBoxNotModal() {
    QWidget parent;
    QCOMPARE(MyMessageBox::ask(&parent, QStringLiteral("提示"), QStringLiteral("完成"), MyMessageBox::Information,
                               MyMessageBox::OkOnly, false),
             -1);
    auto* box = parent.findChild<MyMessageBox*>();
    QVERIFY(box != nullptr && box->isVisible());
    QPointer<MyMessageBox> guard(box);
    box->findChild<QPushButton*>("pButtonOk")->click();
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 2000);
}

// ---- About dialog -------------------------------------------------------------------------------

void ChromeTest::aboutDialog() {
    // The dialog is a fixed 420 by 380 and frameless. Its title bar uses the MinMaxButton set on a
    // grey of 80. Label texts are collected so that the name and version lines can be matched
    // exactly, and the logo label must hold a pixmap from the resources.
    AboutDialog about;
    QCOMPARE(about.size(), QSize(420, 380));
    QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(about.titleBar()->titleContent(), QString("关于"));
    QCOMPARE(about.titleBar()->buttonType(), int(MyTitleBar::MinMaxButton));
    QCOMPARE(about.titleBar()->backgroundColor(), QColor(80, 80, 80));
    QStringList lines;
    for (const QLabel* label : about.findChildren<QLabel*>()) {
        lines << label->text();
    }
    QVERIFY(lines.contains("名称：3D910 客户端"));
    QVERIFY(lines.contains("版本：2021-06-09 V1.0.5"));
    QVERIFY(!about.findChild<QLabel*>("labelLogo")->pixmap(Qt::ReturnByValue).isNull());
}

// FramelessWindow fits an existing window: it makes it frameless, titles the bar from the list,
// uses the MinMaxButton set on a grey of 80, and starts with resizing off. setTitle replaces the
// title later.
void ChromeTest::framelessWindowWiresItsButtons() {
    QWidget window(nullptr, Qt::Window);
    window.resize(400, 300);
    auto* frame = new FramelessWindow(&window, {QStringLiteral("标题")});
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(frame->titleBar()->titleContent(), QString("标题"));
    QCOMPARE(frame->titleBar()->buttonType(), int(MyTitleBar::MinMaxButton));
    QCOMPARE(frame->titleBar()->backgroundColor(), QColor(80, 80, 80));
    QVERIFY(!frame->border()->resizable());
    frame->setTitle(QStringLiteral("Title"));
    QCOMPARE(frame->titleBar()->titleContent(), QString("Title"));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // By default the close button closes the window; a close action replaces that.
    int asked = 0;
    frame->setCloseAction([&asked] { ++asked; });
    frame->titleBar()->findChild<QPushButton*>("ButtonClose")->click();
    QCOMPARE(asked, 1);
    QVERIFY(window.isVisible());
    frame->setCloseAction({});
    frame->titleBar()->findChild<QPushButton*>("ButtonClose")->click();
    QVERIFY(!window.isVisible());
}

// Provides main and creates the QApplication that every widget here requires.
QTEST_MAIN(ChromeTest)
#include "tst_chrome.moc"
