// The local adapter window "修改本地IP": moves one of the computer's adapters into the camera's
// subnet, either with an address the user types or automatically (find the camera by its
// announcement, then try the adapters until it answers a ping). Every external command goes
// through a CommandRunner on the window's worker thread; a command that fails or is missing
// is shown to the user.
#pragma once

#include "tools/LocalNetwork.h"

#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class FramelessWindow;
class GlobalParams;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class myThread;

class ChangeLocalIP : public QWidget {
    Q_OBJECT

public:
    using AdapterSource = std::function<QList<kor910::netcfg::AdapterInfo>()>;

    // The program runs real commands on the system's adapters; tests give a scripted runner and
    // their own adapters.
    ChangeLocalIP(GlobalParams* params, QWidget* parent = nullptr,
                  std::shared_ptr<kor910::netcfg::CommandRunner> runner = std::make_shared<kor910::netcfg::ProcessRunner>(),
                  AdapterSource adapters = kor910::netcfg::systemAdapters, const QString& configFile = QString());
    ~ChangeLocalIP() override;

    // The confirmation before the automatic way; tests answer themselves.
    void setConfirm(std::function<bool(const QString& title, const QString& text)> confirm) { confirm_ = std::move(confirm); }
    // The worker's wait after a change before it pings again (2000 ms).
    void setSettleMs(int ms);
    void setRandomSource(std::function<unsigned()> random);

    QComboBox* adapterList() const { return cbNetName_; }
    QLineEdit* addressField() const { return lineIP_; }
    bool isWorking() const { return working_; }

    // The automatic way once the camera has been heard at cameraAddress.
    void startAutomatic(const QString& cameraAddress);

signals:
    void closeChangeLocalIP();
    void SendIP(QString ip);
    // The static way's commands are done (failed: some command failed or was missing).
    void staticFinished(bool failed);
    void automaticFinished();

public slots:
    void onButtonCloseClicked();
    void on_cb_NetName_currentIndexChanged(QString arg1);
    void on_btn_Set_staticIP_clicked();
    void on_btn_AutoSet_IP_clicked();
    void TimerOut();
    void Notice_sucess();
    void Notice_failed();
    void ChangeLanguge(QString language);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void setWaiting(bool on);
    void showFailures(const QStringList& messages);
    const kor910::netcfg::AdapterInfo* selectedAdapter() const;

    GlobalParams* params_;
    std::shared_ptr<kor910::netcfg::CommandRunner> runner_;
    QList<kor910::netcfg::AdapterInfo> adapters_;  // those offered, in list order
    FramelessWindow* frame_ = nullptr;
    std::function<bool(const QString&, const QString&)> confirm_;

    QThread workerThread_;        // runs every command; stopped (quit, join) with the window
    myThread* worker_ = nullptr;  // lives on workerThread_
    bool working_ = false;
    std::atomic<bool> nmcliNoticeGiven_{false};  // set on the worker's thread
    QTimer dotsTimer_;
    int dotCounter_ = 0;

    QLabel* netCaption_ = nullptr;
    QComboBox* cbNetName_ = nullptr;
    QLineEdit* lineIP_ = nullptr;
    QPushButton* btnStatic_ = nullptr;
    QPushButton* btnAuto_ = nullptr;
    QLabel* waitLabel_ = nullptr;
    QLabel* dotsFormer_ = nullptr;
    QLabel* dotsLater_ = nullptr;
};
