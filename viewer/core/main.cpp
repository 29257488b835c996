// KOR910: the desktop viewer of the 3D910 camera.
//
//   KOR910 [--connect HOST:PORT [--measure full|amplitude]]
//          [--screenshot FILE [--screenshot-delay MS] [--quit-after-shot]]
//
// --measure starts continuous measurement in that imaging mode once connected.
// --connect goes through the connection settings window exactly as a user would; --screenshot
// grabs the main window once the start (and the connection) is done and the delay has passed.

#include "AppStyle.h"
#include "CommunicationSettings.h"
#include "GlobalParams.h"
#include "MainWindow.h"
#include "NotifyManager.h"
#include "Platform.h"
#include "Resources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QPixmap>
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
};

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
    parser.addOptions({connect, screenshot, delay, quit, measure});
    parser.process(app);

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOR910"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.2"));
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
        if (window.communicationSettings() != nullptr) {
            window.communicationSettings()->raise();
        }

        if (!options.connectHost.isEmpty()) {
            window.connectTo(options.connectHost, options.connectPort);
            if (options.measureType >= 0 && !window.startMeasure(static_cast<uint32_t>(options.measureType))) {
                std::fprintf(stderr, "KOR910: could not start measuring\n");
            }
        }
        if (!options.screenshot.isEmpty()) {
            QTimer::singleShot(options.screenshotDelayMs, &window, [&window, &options] {
                const bool saved = window.grab().save(options.screenshot);
                std::fprintf(saved ? stdout : stderr, "KOR910: %s %s\n",
                             saved ? "screenshot written to" : "could not write the screenshot to",
                             qPrintable(QFileInfo(options.screenshot).absoluteFilePath()));
                std::fflush(stdout);
                if (options.quitAfterShot) {
                    QApplication::exit(saved ? 0 : 1);
                }
            });
        }
        result = QApplication::exec();
    }
    return result;
}
