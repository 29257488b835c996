// The connection settings window: pick or type the camera's address and port, and connect. On
// success the new device goes to GlobalParams, the main window is told, and the window closes.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

class GlobalParams;
class FramelessWindow;
class MyTitleBar;

namespace Ui {
class CommunicationSettings;
}

class CommunicationSettings : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kDefaultAddress = "192.168.30.202";

    explicit CommunicationSettings(GlobalParams* params, QWidget* parent = nullptr);
    ~CommunicationSettings() override;

    // Fills in address and port and presses "连接", as the user would.
    void connectTo(const QString& ip, const QString& port);

    MyTitleBar* titleBar() const;
    QStringList offeredAddresses() const;

signals:
    void closeCommunicationSetting();
    // A connect attempt ended: true when a device was added.
    void connectFinished(bool ok);

public slots:
    void on_connectBtn_clicked();
    void on_pushButton_Refresh_clicked();
    void ChangeLanguge(const QString& language);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTitle();

    std::unique_ptr<Ui::CommunicationSettings> ui_;
    GlobalParams* params_;
    FramelessWindow* frame_ = nullptr;
};
