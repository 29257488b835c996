// The device search window "自动搜索设备": after the user has power-cycled the camera it listens
// for the camera's announcement, shows the address and port of the first camera of our model,
// and connects to it like the connection window does. The socket belongs to the window; the
// announcements are parsed by the program's one UdpFifoThread.
#pragma once

#include <QDialog>
#include <QHostAddress>
#include <QTimer>

#include <cstdint>
#include <functional>

class FramelessWindow;
class GlobalParams;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class UdpFifoThread;

namespace kor910 {
class AnnouncementListener;
}

class ScanIP : public QDialog {
    Q_OBJECT

public:
    // port 12345 in the program; tests listen on a free port of 127.0.0.1 (listenPort() while
    // a search runs).
    ScanIP(GlobalParams* params, QWidget* parent = nullptr,
           const QHostAddress& address = QHostAddress::AnyIPv4, quint16 port = 12345);
    ~ScanIP() override;

    // The parser thread of the program: created and started on first use, stopped and deleted
    // with the application object.
    static UdpFifoThread* fifo();

    // Asks the user before a search; tests answer themselves. True: go on.
    void setConfirm(std::function<bool(const QString& title, const QString& text)> confirm) { confirm_ = std::move(confirm); }

    quint16 listenPort() const;
    bool isSearching() const { return searching_; }
    QString foundIp() const;
    QString foundPort() const;
    QPushButton* searchButton() const { return searchButton_; }
    QPushButton* connectButton() const { return connectButton_; }
    QProgressBar* progressBar() const { return progress_; }
    double progressValue() const { return progressValue_; }

    // Back to idle as at every opening: timers stopped, panels reset, the parser may report again.
    void reset();

signals:
    void StopRun();
    void closeScanIP();

public slots:
    void onButtonCloseClicked();
    void on_pushButton_clicked();
    void dynamicTimerOut();
    void TimerOut();
    void HasFind(QString IP, ushort Port);
    void on_BtnConnect_clicked();
    void ChangeLanguge(QString language);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void stopSearch();
    void resetDots();
    void retranslate();
    // The socket is bound while a search runs only: the library's own scan (the connection
    // window's list, the adapter window) cannot share the port. False (with a warning) when
    // the port cannot be had.
    bool bindSocket();
    void releaseSocket();

    GlobalParams* params_;
    FramelessWindow* frame_ = nullptr;
    kor910::AnnouncementListener* listener_ = nullptr;
    QHostAddress listenAddress_;
    quint16 requestedPort_;
    std::function<bool(const QString&, const QString&)> confirm_;

    bool searching_ = false;
    int dotCounter_ = 0;
    double progressValue_ = 0;  // tenths of a percent
    bool connecting_ = false;
    QTimer dotsTimer_;
    QTimer progressTimer_;

    QLabel* description_ = nullptr;
    QWidget* searchPanel_ = nullptr;
    QLabel* searchCaption_ = nullptr;
    QLabel* dotsFormer_ = nullptr;
    QLabel* dotsLater_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* ipPanel_ = nullptr;
    QWidget* portPanel_ = nullptr;
    QLabel* ipLabel_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* connectButton_ = nullptr;
};
