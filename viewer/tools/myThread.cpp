/*
 * Reaches a camera by its IPv4 address. It pings first; if the camera does not answer, it gives
 * each running, offered adapter in turn an address in the camera's /24 subnet, pings again after a
 * wait, and puts the adapter back when that fails. getIP stores the address and runs doWork right
 * away. Each run ends with workFinished plus Sucess or Failed, and the failures LinuxNetworkConfig
 * gathers go out as commandFailed after each step.
 */
#include "myThread.h"

#include <QThread>
#include <QTime>

#include <random>

using namespace kor910::netcfg;

myThread::myThread(std::shared_ptr<CommandRunner> runner, QObject* parent)
    : QObject(parent), runner_(std::move(runner)), adapters_(systemAdapters) {}

void myThread::getIP(const QString& ip) {
    ip_ = ip;
    emit workStart();
    doWork();
}

void myThread::reportFailures(LinuxNetworkConfig& config) {
    for (const CommandFailure& f : config.takeFailures()) emit commandFailed(f.text(language_));
}

void myThread::doWork() {
    LinuxNetworkConfig config(*runner_);
    QStringList camera;
    // The lines below read camera[0] to camera[3], so they rely on a successful split; a rejected
    // address fails before any command runs.
    if (!splitAddress(ip_, &camera)) {
        emit Failed();
        emit workFinished();
        return;
    }
    if (config.ping(ip_)) {
        emit workFinished();
        emit Sucess();
        return;
    }
    reportFailures(config);

    std::function<unsigned()> random = random_;
    // Without a test source, a minstd_rand seeded with the seconds since midnight is used; the
    // shared_ptr lets copies of the lambda share one engine.
    if (!random) {
        auto engine = std::make_shared<std::minstd_rand>(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay() / 1000));
        random = [engine] { return static_cast<unsigned>((*engine)()); };
    }
    // Host numbers taken: the camera's own first, then one per adapter tried.
    std::vector<int> used{camera[3].toInt()};
    const QString subnet = camera[0] + "." + camera[1] + "." + camera[2] + ".";
    const QString mask = QStringLiteral("255.255.255.0");
    const QString gateway = subnet + "1";

    int examined = 0;
    for (const AdapterInfo& adapter : adapters_()) {
        if (!adapter.running || !isOffered(adapter)) continue;
        // Checked after the filter, so only running, offered adapters count toward the limit.
        if (examined == kMaxAdapters) break;
        ++examined;

        const LinuxNetworkConfig::AdapterState state = config.inspect(adapter);
        const QString address = subnet + QString::number(drawHostNumber(used, random));
        if (!config.setStatic(adapter, state, address, mask, gateway)) {
            reportFailures(config);
            continue;  // nothing was changed on this adapter
        }
        // A settle time of 0 skips the wait.
        if (settleMs_ > 0) QThread::msleep(static_cast<unsigned long>(settleMs_));
        if (config.ping(ip_)) {
            reportFailures(config);
            emit workFinished();
            emit Sucess();
            return;
        }
        config.restore(adapter, state, address, mask);
        reportFailures(config);
    }
    emit Failed();
    emit workFinished();
}
