// Local adapter configuration: the address helpers, and the command lines of the static way and
// of the automatic worker (DHCP and static adapters, restore, missing nmcli, failing ip), all
// against a scripted runner. Nothing here changes this machine's network.
#include "CommandRunner.h"
#include "LocalNetwork.h"
#include "myThread.h"

#include <QSignalSpy>
#include <QtTest>

#include <deque>
#include <functional>
#include <set>

using namespace kor910::netcfg;

namespace {

// Records every command line; answers from a script of (prefix, result) rules, first match
// wins; unmatched commands succeed with no output.
struct FakeRunner : CommandRunner {
    struct Rule {
        QString prefix;
        CommandResult result;
        int times = -1;  // -1: always
    };
    QStringList lines;
    QList<int> limits;
    std::deque<Rule> rules;
    bool nmcliMissing = false;

    void on(const QString& prefix, CommandResult r, int times = -1) { rules.push_back({prefix, std::move(r), times}); }

    CommandResult run(const QString& program, const QStringList& args, int timeoutMs) override {
        const QString line = commandLine(program, args);
        lines << line;
        limits << timeoutMs;
        if (nmcliMissing && program == "nmcli") return CommandResult{};  // not started
        for (Rule& r : rules) {
            if (!line.startsWith(r.prefix) || r.times == 0) continue;
            if (r.times > 0) --r.times;
            return r.result;
        }
        return ok();
    }
    static CommandResult ok(const QString& output = {}) { return CommandResult{true, false, 0, output}; }
    static CommandResult fail(int code, const QString& output = {}) { return CommandResult{true, false, code, output}; }
};

AdapterInfo adapter(const QString& name, const QString& device, const QString& address, bool running = true) {
    AdapterInfo a;
    a.name = name;
    a.device = device;
    a.running = running;
    a.address = address;
    a.mask = "255.255.255.0";
    QStringList p = address.split('.');
    if (p.size() == 4) {
        p[3] = "255";
        a.broadcast = p.join('.');
    }
    return a;
}

// A worker run on this thread, with the adapters and random numbers given.
struct Run {
    QStringList lines;
    bool success = false;
    bool failed = false;
    QStringList notices;
};

Run runWorker(FakeRunner* runner, const QList<AdapterInfo>& adapters, std::vector<unsigned> randoms,
              const QString& camera = "192.168.30.202") {
    auto shared = std::shared_ptr<CommandRunner>(runner, [](CommandRunner*) {});
    myThread worker(shared);
    worker.setAdapterSource([adapters] { return adapters; });
    auto queue = std::make_shared<std::deque<unsigned>>(randoms.begin(), randoms.end());
    worker.setRandomSource([queue] {
        const unsigned v = queue->empty() ? 7 : queue->front();
        if (!queue->empty()) queue->pop_front();
        return v;
    });
    worker.setSettleMs(0);
    Run run;
    QObject::connect(&worker, &myThread::Sucess, [&] { run.success = true; });
    QObject::connect(&worker, &myThread::Failed, [&] { run.failed = true; });
    QObject::connect(&worker, &myThread::commandFailed, [&](const QString& m) { run.notices << m; });
    QSignalSpy finished(&worker, &myThread::workFinished);
    worker.getIP(camera);
    if (finished.count() != 1) qWarning("workFinished emitted %d times", finished.count());
    run.lines = runner->lines;
    return run;
}

const QString kPingCamera = "ping -n -c 1 -W 2 192.168.30.202";

}  // namespace

class LocalIpTest : public QObject {
    Q_OBJECT

private slots:
    void helpers() {
        QCOMPARE(gatewayOf("192.168.30.202"), QString("192.168.30.1"));
        QCOMPARE(gatewayOf("10.0.7.9"), QString("10.0.7.1"));
        QCOMPARE(gatewayOf("192.168.1"), QString());
        QCOMPARE(gatewayOf("192.168.1."), QString());
        QCOMPARE(suggestedAddress("192.168.30.202"), QString("192.168.30.100"));
        QCOMPARE(suggestedAddress("10.1.2.100"), QString("10.1.2.99"));
        QCOMPARE(suggestedAddress(""), QString("192.168.30.100"));
        QCOMPARE(prefixLength("255.255.255.0"), 24);
        QCOMPARE(prefixLength("255.255.0.0"), 16);
        QCOMPARE(prefixLength("255.0.255.0"), -1);

        const QList<AdapterInfo> adapters{adapter("eth0", "eth0", "10.0.0.5"), adapter("VMware Network Adapter", "vm1", ""),
                                          adapter("Loopback Pseudo-Interface", "lp", ""), adapter("wlan0", "wlan0", "")};
        AdapterInfo lo = adapter("lo", "lo", "127.0.0.1");
        lo.loopback = true;
        QCOMPARE(adapterNames(adapters + QList<AdapterInfo>{lo}), (QStringList{"eth0", "wlan0"}));
    }

    // The host number is drawn again while it is taken; the camera's own number comes first.
    void hostNumberIsNeverTheCameras() {
        std::vector<int> used{202};
        std::deque<unsigned> draws{200, 200 + 252, 5};  // 202, 202, then 7
        auto random = [&] {
            const unsigned v = draws.front();
            draws.pop_front();
            return v;
        };
        QCOMPARE(drawHostNumber(used, random), 7);
        QCOMPARE(used, (std::vector<int>{202, 7}));
        // Over many draws: always 2..253 and never a number in use.
        std::vector<int> taken{202};
        unsigned seed = 1;
        for (int i = 0; i < 100; ++i) {
            const int h = drawHostNumber(taken, [&] { return seed = seed * 1103515245u + 12345u; });
            QVERIFY(h >= 2 && h <= 253 && h != 202);
        }
        QCOMPARE(std::set<int>(taken.begin(), taken.end()).size(), taken.size());
    }

    void staticButtonCommandLines() {
        {   // NetworkManager manages the adapter.
            FakeRunner r;
            r.on("nmcli -t -g GENERAL.CONNECTION device show eth0", FakeRunner::ok("Wired connection 1\n"));
            r.on("nmcli -t -g ipv4.method", FakeRunner::ok("auto\n"));
            QVERIFY(applyStaticAddress(r, adapter("eth0", "eth0", "10.0.0.5"), "192.168.30.100").isEmpty());
            QCOMPARE(r.lines.last(), QString("nmcli device modify eth0 ipv4.method manual ipv4.addresses "
                                             "192.168.30.100/24 ipv4.gateway 192.168.30.1"));
            QCOMPARE(r.limits.last(), 3000);
        }
        {   // No nmcli: ip adds the address beside the adapter's own.
            FakeRunner r;
            r.nmcliMissing = true;
            QVERIFY(applyStaticAddress(r, adapter("eth0", "eth0", "10.0.0.5"), "192.168.30.100").isEmpty());
            QCOMPARE(r.lines.last(), QString("ip -4 addr add 192.168.30.100/24 dev eth0"));
        }
        {   // ip refuses: the user is told which command failed and why.
            FakeRunner r;
            r.nmcliMissing = true;
            r.on("ip -4 addr add", FakeRunner::fail(2, "RTNETLINK answers: Operation not permitted\n"));
            const QList<CommandFailure> f = applyStaticAddress(r, adapter("eth0", "eth0", "10.0.0.5"), "192.168.30.100");
            QCOMPARE(f.size(), 1);
            QCOMPARE(f[0].text("EN"), QString("Command failed: ip -4 addr add 192.168.30.100/24 dev eth0 "
                                              "(RTNETLINK answers: Operation not permitted)"));
            QVERIFY(f[0].text("ZH").startsWith("命令执行失败：ip -4 addr add"));
        }
    }

    void cameraAnsweringAtOnceChangesNothing() {
        FakeRunner r;
        const Run run = runWorker(&r, {adapter("eth0", "eth0", "10.0.0.5")}, {});
        QVERIFY(run.success);
        QCOMPARE(run.lines, QStringList{kPingCamera});
        QCOMPARE(r.limits.first(), 2500);
    }

    // Under NetworkManager: a DHCP adapter that does not reach the camera goes back to DHCP for
    // address and DNS; a static one then reaches it and keeps its new address. Skipped: not
    // running, VMware.
    void automaticUnderNetworkManager() {
        FakeRunner r;
        r.on(kPingCamera, FakeRunner::fail(1), 2);  // before any change and after eth0
        r.on("nmcli -t -g GENERAL.CONNECTION device show eth0", FakeRunner::ok("Wired 1\n"));
        r.on("nmcli -t -g GENERAL.CONNECTION device show eth1", FakeRunner::ok("Office\n"));
        r.on("nmcli -t -g ipv4.method connection show \"Wired 1\"", FakeRunner::ok("auto\n"));
        r.on("nmcli -t -g ipv4.method connection show Office", FakeRunner::ok("manual\n"));
        const QList<AdapterInfo> adapters{adapter("down0", "down0", "", false), adapter("VMware Net", "vm", "1.2.3.4"),
                                          adapter("eth0", "eth0", "10.0.0.5"), adapter("eth1", "eth1", "172.16.4.9")};
        const Run run = runWorker(&r, adapters, {200, 98, 48});  // 202 (the camera's) is drawn again: 100, then 50
        QVERIFY(run.success);
        QVERIFY(!run.failed);
        QCOMPARE(run.lines, (QStringList{
                                kPingCamera,
                                "nmcli -t -g GENERAL.CONNECTION device show eth0",
                                "nmcli -t -g ipv4.method connection show \"Wired 1\"",
                                "nmcli device modify eth0 ipv4.method manual ipv4.addresses 192.168.30.100/24 ipv4.gateway 192.168.30.1",
                                kPingCamera,
                                "nmcli device modify eth0 ipv4.method auto ipv4.addresses \"\" ipv4.gateway \"\"",
                                "nmcli device modify eth0 ipv4.dns \"\" ipv4.ignore-auto-dns no",
                                "nmcli -t -g GENERAL.CONNECTION device show eth1",
                                "nmcli -t -g ipv4.method connection show Office",
                                "nmcli device modify eth1 ipv4.method manual ipv4.addresses 192.168.30.50/24 ipv4.gateway 192.168.30.1",
                                kPingCamera,
                            }));
        QVERIFY(run.notices.isEmpty());
    }

    // A static adapter that does not reach the camera gets its old address, mask and gateway
    // back; with no adapter reaching the camera the run fails.
    void automaticRestoresStaticAndFails() {
        FakeRunner r;
        r.on(kPingCamera, FakeRunner::fail(1));
        r.on("nmcli -t -g GENERAL.CONNECTION", FakeRunner::ok("Office\n"));
        r.on("nmcli -t -g ipv4.method", FakeRunner::ok("manual\n"));
        const Run run = runWorker(&r, {adapter("eth1", "eth1", "172.16.4.9")}, {10});
        QVERIFY(run.failed);
        QVERIFY(!run.success);
        QCOMPARE(run.lines.last(), QString("nmcli device modify eth1 ipv4.method manual ipv4.addresses 172.16.4.9/24 "
                                           "ipv4.gateway 172.16.4.1"));
    }

    // Without nmcli the worker works with ip: DHCP read from the address flags, the camera's
    // subnet added and taken away again.
    void automaticWithoutNmcli() {
        FakeRunner r;
        r.nmcliMissing = true;
        r.on(kPingCamera, FakeRunner::fail(1));
        r.on("ip -o -4 addr show dev eth0",
             FakeRunner::ok("2: eth0    inet 10.0.0.5/24 brd 10.0.0.255 scope global dynamic eth0\n"));
        const Run run = runWorker(&r, {adapter("eth0", "eth0", "10.0.0.5")}, {10});
        QVERIFY(run.failed);
        QCOMPARE(run.lines.mid(run.lines.size() - 3), (QStringList{"ip -4 addr add 192.168.30.12/24 dev eth0", kPingCamera,
                                                                   "ip -4 addr del 192.168.30.12/24 dev eth0"}));
        QVERIFY(run.notices.isEmpty());
    }

    // A command that fails is told to the user; the adapter it could not change is not
    // "restored"; the run goes on with the next adapter.
    void failingCommandIsTold() {
        FakeRunner r;
        r.nmcliMissing = true;
        r.on(kPingCamera, FakeRunner::fail(1));
        r.on("ip -4 addr add", FakeRunner::fail(2, "RTNETLINK answers: Operation not permitted"));
        const Run run = runWorker(&r, {adapter("eth0", "eth0", "10.0.0.5")}, {10});
        QVERIFY(run.failed);
        QCOMPARE(run.notices.size(), 1);
        QVERIFY(run.notices[0].contains("Operation not permitted"));
        QVERIFY(!run.lines.join('\n').contains("addr del"));

        FakeRunner missing;
        missing.nmcliMissing = true;
        missing.on("ping", CommandResult{});  // not started
        const Run noPing = runWorker(&missing, {}, {});
        QVERIFY(noPing.failed);
        QCOMPARE(noPing.notices, QStringList{"命令执行失败：ping 192.168.30.202（ping not found）"});
    }
};

QTEST_GUILESS_MAIN(LocalIpTest)
#include "tst_localip.moc"
