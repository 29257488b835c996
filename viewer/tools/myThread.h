// The automatic way of the local IP window, on a thread of its own: given the camera's address,
// it pings the camera; when it does not answer, it gives each running adapter in turn a free
// address in the camera's subnet until the camera answers, and puts back every adapter it tried
// without success. Every external command goes through a CommandRunner.
#pragma once

#include "LocalNetwork.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class myThread : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxAdapters = 20;    // adapters examined per run at most
    static constexpr int kSettleMs = 2000;     // wait after a change before pinging again

    explicit myThread(std::shared_ptr<kor910::netcfg::CommandRunner> runner, QObject* parent = nullptr);

    // For tests: the adapters, the random source, the wait after a change.
    void setAdapterSource(std::function<QList<kor910::netcfg::AdapterInfo>()> source) { adapters_ = std::move(source); }
    void setRandomSource(std::function<unsigned()> random) { random_ = std::move(random); }
    void setSettleMs(int ms) { settleMs_ = ms; }
    // Language of the failure notices ("ZH" or "EN").
    void setLanguage(const QString& language) { language_ = language; }

public slots:
    void getIP(const QString& ip);
    void doWork();

signals:
    void workStart();
    void workFinished();
    void Sucess();
    void Failed();
    // A command that failed or is missing, worded for the user.
    void commandFailed(QString message);

private:
    void reportFailures(kor910::netcfg::LinuxNetworkConfig& config);

    std::shared_ptr<kor910::netcfg::CommandRunner> runner_;
    std::function<QList<kor910::netcfg::AdapterInfo>()> adapters_;
    std::function<unsigned()> random_;
    int settleMs_ = kSettleMs;
    QString language_ = QStringLiteral("ZH");
    QString ip_;  // the camera's address; worker thread only
};
