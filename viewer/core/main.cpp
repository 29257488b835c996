// KOR910: the desktop viewer of the 3D910 camera.
//
//   KOR910 [--connect HOST:PORT [--measure full|amplitude]] [--open NAME]
//          [--screenshot FILE [--screenshot-delay MS] [--quit-after-shot]] [--language ZH|EN]
//          [--firmware-package FILE]
//          [--set NAME=VALUE ...]
//
// --measure starts continuous measurement in that imaging mode once connected.
// --connect goes through the connection settings window exactly as a user would; a failed
// connection is also reported on stderr, and with --quit-after-shot the program then exits with
// code 3 (after the picture, when one is asked for).
// --open opens a registered tool window by name (an unknown name lists the known ones, exit 2);
// --set then sets its controls by object name (for pictures of a window in a given state).
// --firmware-package FILE (with --open firmware) chooses FILE and starts the upgrade once connected.
// --language EN starts in English, as the language menu would.
// --screenshot grabs the main window (or the window opened with --open) once the start (and the
// connection) is done and the delay has passed.

#include "core/AppStyle.h"
#include "settings/CommunicationSettings.h"
#include "core/GlobalParams.h"
#include "core/MainWindow.h"
#include "chrome/NotifyManager.h"
#include "core/Platform.h"
#include "core/Resources.h"
#include "chrome/ToolWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QSurfaceFormat>
#include <QVTKOpenGLNativeWidget.h>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTextCodec>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

struct Options {
    QString connectHost;
    QString connectPort;
    QString screenshot;
    int screenshotDelayMs = 1500;
    bool quitAfterShot = false;
    int measureType = -1;  // output data type to measure in at start; -1 none
    QString openWindow;    // a registered tool window to open at start
    bool english = false;  // --language EN: as the menu's "英文"
    QString firmwarePackage;  // with --open firmware: chosen and sent once connected
    QStringList settings;  // --set NAME=VALUE: a control of the opened window, as a user sets it
};

// Sets a control of the opened window by its object name: a combo box's item index, a check
// box's state (0/1), a spin box's value, a line edit's text, or a button clicked ("click"). False when there is no such control.
bool setControl(QWidget* window, const QString& assignment) {
    const int eq = assignment.indexOf(QLatin1Char('='));
    if (window == nullptr || eq <= 0) return false;
    const QString name = assignment.left(eq);
    const QString value = assignment.mid(eq + 1);
    QWidget* control = window->findChild<QWidget*>(name);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setCurrentIndex(value.toInt());
    } else if (auto* button = qobject_cast<QAbstractButton*>(control); button != nullptr && button->isCheckable()) {
        button->setChecked(value.toInt() != 0);
    } else if (button != nullptr && value == QLatin1String("click")) {
        button->click();
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(value.toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value);
    } else {
        return false;
    }
    return true;
}

// Returns false (with a message on stderr) when the command line is not understood.
bool parseOptions(const QApplication& app, Options& options) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Viewer of the 3D910 time-of-flight camera"));
    parser.addHelpOption();
    const QCommandLineOption connect(QStringLiteral("connect"),
                                     QStringLiteral("Connect to the camera at HOST:PORT at start."),
                                     QStringLiteral("HOST:PORT"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write a picture of the main window to FILE."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption delay(QStringLiteral("screenshot-delay"),
                                   QStringLiteral("Milliseconds after start before the picture (1500)."),
                                   QStringLiteral("MS"), QStringLiteral("1500"));
    const QCommandLineOption quit(QStringLiteral("quit-after-shot"), QStringLiteral("Exit once the picture is written."));
    const QCommandLineOption measure(QStringLiteral("measure"),
                                     QStringLiteral("Once connected, measure continuously in MODE (full or amplitude)."),
                                     QStringLiteral("MODE"));
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Open the tool window NAME at start (one of: %1).")
                                      .arg(kor910::ToolWindows::names().join(QStringLiteral(", "))),
                                  QStringLiteral("NAME"));
    const QCommandLineOption language(QStringLiteral("language"),
                                      QStringLiteral("Start in LANG (ZH or EN), as the language menu would."),
                                      QStringLiteral("LANG"), QStringLiteral("ZH"));
    const QCommandLineOption package(QStringLiteral("firmware-package"),
                                     QStringLiteral("With --open firmware and --connect: choose FILE and start the upgrade "
                                                    "once connected."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption set(QStringLiteral("set"),
                                 QStringLiteral("Set a control of the window opened with --open (repeatable)."),
                                 QStringLiteral("NAME=VALUE"));
    parser.addOptions({connect, screenshot, delay, quit, measure, open, language, package, set});
    parser.process(app);

    if (parser.isSet(open)) {
        options.openWindow = parser.value(open);
        if (kor910::ToolWindows::find(options.openWindow) == nullptr) {
            std::fprintf(stderr, "KOR910: --open knows no window \"%s\"; known windows: %s\n",
                         qPrintable(options.openWindow),
                         qPrintable(kor910::ToolWindows::names().join(QStringLiteral(", "))));
            return false;
        }
    }

    options.settings = parser.values(set);

    if (parser.isSet(connect)) {
        const QString value = parser.value(connect);
        const int colon = value.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0 || colon == value.size() - 1) {
            std::fprintf(stderr, "KOR910: --connect wants HOST:PORT, got \"%s\"\n", qPrintable(value));
            return false;
        }
        options.connectHost = value.left(colon);
        options.connectPort = value.mid(colon + 1);
    }
    options.screenshot = parser.value(screenshot);
    bool ok = false;
    options.screenshotDelayMs = parser.value(delay).toInt(&ok);
    if (!ok || options.screenshotDelayMs < 0) {
        std::fprintf(stderr, "KOR910: --screenshot-delay wants milliseconds, got \"%s\"\n",
                     qPrintable(parser.value(delay)));
        return false;
    }
    options.quitAfterShot = parser.isSet(quit);
    options.firmwarePackage = parser.value(package);
    if (!options.firmwarePackage.isEmpty() && options.openWindow != QLatin1String("firmware")) {
        std::fprintf(stderr, "KOR910: --firmware-package needs --open firmware\n");
        return false;
    }
    const QString lang = parser.value(language).toUpper();
    if (lang != QLatin1String("ZH") && lang != QLatin1String("EN")) {
        std::fprintf(stderr, "KOR910: --language wants ZH or EN, got \"%s\"\n", qPrintable(parser.value(language)));
        return false;
    }
    options.english = lang == QLatin1String("EN");
    if (parser.isSet(measure)) {
        const QString mode = parser.value(measure);
        if (mode == QLatin1String("full")) {
            options.measureType = KOR3D_OUTPUT_FULL_DEPTH;
        } else if (mode == QLatin1String("amplitude")) {
            options.measureType = KOR3D_OUTPUT_AMPLITUDE;
        } else {
            std::fprintf(stderr, "KOR910: --measure wants full or amplitude, got \"%s\"\n", qPrintable(mode));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The point-cloud view draws with VTK's OpenGL 3.2 pipeline: every GL context of the program
    // gets that format (it must be set before the application object exists).
    // No multisampling: points need none, and with software OpenGL it costs most of a frame.
    QSurfaceFormat format = QVTKOpenGLNativeWidget::defaultFormat();
    format.setSamples(0);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOR910"));
    QApplication::setApplicationVersion(QStringLiteral(KOR910_VERSION_TEXT));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    initKor910Resources();

    Options options;
    if (!parseOptions(app, options)) {
        return 2;
    }

    applyKor910Style(app);

    GlobalParams params;
    params.setNotifier(std::make_unique<NotifyManager>());
    const kor910::LinuxPlatform platform;

    int result = 0;
    {
        MainWindow window(&params, &platform);
        if (const QScreen* screen = window.screen()) {
            const QRect area = screen->availableGeometry();
            window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
        }
        window.show();
        if (options.english) window.onTranslationEnglish();
        if (window.communicationSettings() != nullptr) {
            window.communicationSettings()->raise();
        }

        QPointer<QWidget> shotTarget = &window;
        // The window opens as from its tree entry; with --connect once the connect has ended, so
        // that it reads the new device as it would when the user opens it.
        const auto applySettings = [&options](QWidget* opened) {
            for (const QString& assignment : options.settings) {
                if (!setControl(opened, assignment)) {
                    std::fprintf(stderr, "KOR910: --set: no control for \"%s\"\n", qPrintable(assignment));
                }
            }
        };
        const auto openWindow = [&window, &options, &shotTarget, applySettings] {
            if (options.openWindow.isEmpty()) return;
            QWidget* opened = window.openNamedWindow(options.openWindow);
            if (opened != nullptr) {
                shotTarget = opened;
                applySettings(opened);
                return;
            }
            // A window that opens once the camera is ready for it is pictured and set then.
            QObject::connect(&window, &MainWindow::toolWindowOpened, &window,
                             [&window, &options, &shotTarget, applySettings](const QString& name, QWidget* later) {
                                 if (name != options.openWindow || shotTarget != &window) return;
                                 shotTarget = later;
                                 applySettings(later);
                             });
        };
        if (options.connectHost.isEmpty()) openWindow();
        // The picture is taken the delay after the start, or after the connect when there is one.
        bool connectFailed = false;
        const auto takeShotLater = [&window, &options, &shotTarget, &connectFailed] {
            if (options.screenshot.isEmpty()) {
                if (connectFailed && options.quitAfterShot) QApplication::exit(3);
                return;
            }
            QTimer::singleShot(options.screenshotDelayMs, &window, [&window, &options, &shotTarget, &connectFailed] {
                QWidget* target = shotTarget != nullptr ? shotTarget.data() : static_cast<QWidget*>(&window);
                const bool saved = target->grab().save(options.screenshot);
                std::fprintf(saved ? stdout : stderr, "KOR910: %s %s\n",
                             saved ? "screenshot written to" : "could not write the screenshot to",
                             qPrintable(QFileInfo(options.screenshot).absoluteFilePath()));
                std::fflush(stdout);
                if (options.quitAfterShot) {
                    QApplication::exit(!saved ? 1 : connectFailed ? 3 : 0);
                }
            });
        };
        if (!options.connectHost.isEmpty()) {
            if (!options.firmwarePackage.isEmpty()) {
                // The firmware window's own file choice and upgrade button, as the user would.
                QObject::connect(&window, &MainWindow::connectionFinished, &window, [&options, &shotTarget](bool ok) {
                    if (!ok || shotTarget == nullptr) return;
                    QMetaObject::invokeMethod(shotTarget, "choosePackage", Q_ARG(QString, options.firmwarePackage));
                    QMetaObject::invokeMethod(shotTarget, "on_upDataBtn_clicked");
                });
            }
            QObject::connect(&window, &MainWindow::connectionFinished, &window,
                             [&options, &connectFailed, takeShotLater, openWindow](bool ok) {
                                 openWindow();
                                 if (!ok) {
                                     // Besides the window's notice: scripts read stderr and the exit code.
                                     connectFailed = true;
                                     std::fprintf(stderr, "KOR910: could not connect to %s:%s\n",
                                                  qPrintable(options.connectHost), qPrintable(options.connectPort));
                                 }
                                 takeShotLater();
                             });
            if (options.measureType >= 0) {
                QObject::connect(&window, &MainWindow::deviceStarted, &window, [&window, &options] {
                    if (!window.startMeasure(static_cast<uint32_t>(options.measureType))) {
                        std::fprintf(stderr, "KOR910: could not start measuring\n");
                    }
                });
            }
            window.connectTo(options.connectHost, options.connectPort);
        } else {
            takeShotLater();
        }
        result = QApplication::exec();
    }
    return result;
}
