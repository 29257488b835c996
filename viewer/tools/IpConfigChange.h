// The camera address change of the "修改IP" window without the window: the remembered address
// file "ipConfig/ipConfig.ini", the check of what the user typed, and the order that follows a
// write: drop the device, store the file, wait 5 s, then tell the user to power-cycle the
// camera. The wait runs on a timer, so the GUI thread keeps working meanwhile.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>

namespace kor910::ipconfig {

// "<canonical working directory>/ipConfig/ipConfig.ini".
QString configPath(const QString& workingDirectory);

struct Remembered {
    bool found = false;  // the file exists
    QString ip;
    QString port;
};
// Group "IP_CONFIG", keys "IP" and "PORT".
Remembered readRemembered(const QString& path);
// Creates the folder when needed; false when the file cannot be written.
bool writeRemembered(const QString& path, const QString& ip, int port);

struct Request {
    enum class Refusal { None, EmptyField, BadAddress, BadPort };
    Refusal refusal = Refusal::EmptyField;
    std::array<uint8_t, 4> address{};
    std::array<uint8_t, 4> mask{};
    std::array<uint8_t, 4> gateway{};  // the address's first three octets and 1
    uint16_t port = 0;
    QString addressText;
    bool ok() const { return refusal == Refusal::None; }
};
// Checks the three fields as the window does before asking the user to confirm.
Request parseRequest(const QString& address, const QString& mask, const QString& port);

// The user notice of a refusal: message-table entry 9 for an empty field is the window's.
QString refusalText(Request::Refusal refusal, const QString& language);

// KOR3D_ConfigEthernet for one device.
std::function<uint8_t(const Request&)> sdkSender(uint8_t deviceId);

// After the user confirmed: send, then on success drop, store, wait, tell.
class ChangeSequence : public QObject {
    Q_OBJECT

public:
    static constexpr int kWaitMs = 5000;
    using Sender = std::function<uint8_t(const Request&)>;  // the library's result code

    ChangeSequence(QString configFile, Sender sender, QObject* parent = nullptr);
    void setWaitMs(int ms) { waitMs_ = ms; }
    bool isRunning() const { return running_; }

public slots:
    // Sends through the sender and goes on with its result.
    void start(const Request& request);
    // For a sender that runs elsewhere: goes on with its result.
    void sent(uint8_t result);

signals:
    void dropDevice();           // the device must leave the device tree now
    void stored(bool written);   // the remembered file was written (or could not be)
    void tellUser();             // the wait is over: "成功修改ip，请重新上电连接!"
    void failed();               // the write was not accepted: warning entry 8, button enabled again

private:
    QString configFile_;
    Sender sender_;
    QTimer timer_;
    int waitMs_ = kWaitMs;
    bool running_ = false;
    Request request_;
};

}  // namespace kor910::ipconfig
