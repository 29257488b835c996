// The automatic adapter search end to end with real ip and ping, inside two network namespaces
// that the test creates and removes: "pc" with an adapter without address, "camera" answering
// on the other end of a veth pair. Every command runs inside a namespace of the test, never in
// the machine's own. Skipped, with the reason, where namespaces cannot be created.
#include "CommandRunner.h"
#include "LocalNetwork.h"
#include "myThread.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace kor910::netcfg;

namespace {

// Runs every command inside one namespace.
struct NamespaceRunner : CommandRunner {
    explicit NamespaceRunner(QString ns) : ns_(std::move(ns)) {}
    CommandResult run(const QString& program, const QStringList& args, int timeoutMs) override {
        lines << commandLine(program, args);
        return real_.run("ip", QStringList{"netns", "exec", ns_, program} + args, timeoutMs);
    }
    QStringList lines;

private:
    QString ns_;
    ProcessRunner real_;
};

CommandResult sh(const QStringList& args) { return ProcessRunner().run("ip", args, 10000); }

}  // namespace

class LocalIpNetnsTest : public QObject {
    Q_OBJECT

    QString pc_, camera_;
    bool ready_ = false;

private slots:
    void initTestCase() {
        const QString id = QString::number(QCoreApplication::applicationPid());
        pc_ = "kor910-" + id + "-pc";
        camera_ = "kor910-" + id + "-cam";
        const CommandResult add = sh({"netns", "add", pc_});
        if (!add.ok()) {
            const QString reason = "cannot create a network namespace: " +
                                   (add.started ? add.output.trimmed() : QStringLiteral("ip not found"));
            qInfo("%s", qPrintable(reason));
            QSKIP(qPrintable(reason));
        }
        QVERIFY(sh({"netns", "add", camera_}).ok());
        ready_ = true;
        // The pair is made inside "pc" and its far end moved into "camera".
        const QList<QStringList> setup{
            {"netns", "exec", pc_, "ip", "link", "add", "pc0", "type", "veth", "peer", "name", "cam0", "netns", camera_},
            {"netns", "exec", pc_, "ip", "link", "set", "pc0", "up"},
            {"netns", "exec", camera_, "ip", "addr", "add", "10.213.7.9/24", "dev", "cam0"},
            {"netns", "exec", camera_, "ip", "link", "set", "cam0", "up"},
        };
        for (const QStringList& step : setup) {
            const CommandResult r = sh(step);
            QVERIFY2(r.ok(), qPrintable(step.join(' ') + ": " + r.output));
        }
    }

    void cleanupTestCase() {
        if (!ready_) return;
        sh({"netns", "del", pc_});
        sh({"netns", "del", camera_});
    }

    // The camera answers once the adapter has an address in its subnet: the adapter keeps it.
    void findsTheCameraAndKeepsTheAddress() {
        auto runner = std::make_shared<NamespaceRunner>(pc_);
        myThread worker(runner);
        AdapterInfo pc0;
        pc0.name = pc0.device = "pc0";
        pc0.running = true;
        worker.setAdapterSource([pc0] { return QList<AdapterInfo>{pc0}; });
        worker.setRandomSource([] { return 98u; });  // host number 100
        worker.setSettleMs(300);
        QSignalSpy success(&worker, &myThread::Sucess);
        QSignalSpy notices(&worker, &myThread::commandFailed);
        worker.getIP("10.213.7.9");
        QCOMPARE(success.count(), 1);
        QCOMPARE(notices.count(), 0);
        const CommandResult show = sh({"netns", "exec", pc_, "ip", "-o", "-4", "addr", "show", "dev", "pc0"});
        QVERIFY2(show.output.contains("10.213.7.100/24"), qPrintable(show.output));
    }

    // A camera that never answers: the address added for the try is taken away again.
    void silentCameraLeavesTheAdapterAsItWas() {
        sh({"netns", "exec", pc_, "ip", "addr", "flush", "dev", "pc0"});
        auto runner = std::make_shared<NamespaceRunner>(pc_);
        myThread worker(runner);
        AdapterInfo pc0;
        pc0.name = pc0.device = "pc0";
        pc0.running = true;
        worker.setAdapterSource([pc0] { return QList<AdapterInfo>{pc0}; });
        worker.setSettleMs(300);
        QSignalSpy failed(&worker, &myThread::Failed);
        worker.getIP("10.213.8.9");
        QCOMPARE(failed.count(), 1);
        const CommandResult show = sh({"netns", "exec", pc_, "ip", "-o", "-4", "addr", "show", "dev", "pc0"});
        QVERIFY2(!show.output.contains("inet "), qPrintable(show.output));
        QVERIFY(runner->lines.join('\n').contains("ip -4 addr del 10.213.8."));
    }
};

QTEST_GUILESS_MAIN(LocalIpNetnsTest)
#include "tst_localip_netns.moc"
