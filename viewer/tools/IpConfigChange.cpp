/*
 * Implements the IP-change helpers: it reads and writes the remembered address file through
 * QSettings, checks the three typed fields into a Request, words its refusals, and binds the SDK
 * call to one device. ChangeSequence runs one accepted Request. start() guards against overlap and
 * passes the Request to the sender. sent() acts on the library's result code, and the single-shot
 * timer ends the run after waitMs_. running_ is the state they share: start() sets it, and it is
 * cleared on failure or at timeout.
 */
#include "IpConfigChange.h"

#include "KOR3D_SDK.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kor910::ipconfig {

QString configPath(const QString& workingDirectory) {
    // canonicalFilePath is empty when the directory does not exist, so the absolute path is used
    // instead; e.g. "/opt/app" gives "/opt/app/ipConfig/ipConfig.ini".
    QString base = QFileInfo(workingDirectory).canonicalFilePath();
    if (base.isEmpty()) base = QDir(workingDirectory).absolutePath();
    return base + QStringLiteral("/ipConfig/ipConfig.ini");
}

Remembered readRemembered(const QString& path) {
    Remembered r;
    // Checked first so that found tells a missing file apart from one whose keys are empty.
    if (!QFileInfo::exists(path)) return r;
    QSettings ini(path, QSettings::IniFormat);
    r.found = true;
    r.ip = ini.value(QStringLiteral("IP_CONFIG/IP")).toString();
    r.port = ini.value(QStringLiteral("IP_CONFIG/PORT")).toString();
    return r;
}

bool writeRemembered(const QString& path, const QString& ip, int port) {
    // mkpath also returns true when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("IP_CONFIG/IP"), ip);
    ini.setValue(QStringLiteral("IP_CONFIG/PORT"), port);
    // sync() writes to disk now, so status() reports the outcome of this write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

namespace {

bool octets(const QString& text, std::array<uint8_t, 4>& out) {
    const QStringList parts = text.split('.');
    if (parts.size() != 4 || parts[3].isEmpty()) return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        // A value the byte cannot hold would be written as another address.
        if (!ok || v < 0 || v > 255) return false;
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    }
    return true;
}

}  // namespace

Request parseRequest(const QString& address, const QString& mask, const QString& port) {
    Request r;
    // Any empty field leaves the default refusal EmptyField.
    if (address.isEmpty() || mask.isEmpty() || port.isEmpty()) return r;
    if (!octets(address, r.address) || !octets(mask, r.mask)) {
        r.refusal = Request::Refusal::BadAddress;
        return r;
    }
    bool ok = false;
    const int p = port.toInt(&ok);
    // The camera keeps a 16-bit port: a larger number would be stored as another port.
    if (!ok || p < 0 || p > 65535) {
        r.refusal = Request::Refusal::BadPort;
        return r;
    }
    r.port = static_cast<uint16_t>(p);
    r.gateway = {r.address[0], r.address[1], r.address[2], 1};
    r.addressText = address;
    r.refusal = Request::Refusal::None;
    return r;
}

QString refusalText(Request::Refusal refusal, const QString& language) {
    const bool en = language == QLatin1String("EN");
    switch (refusal) {
    case Request::Refusal::BadAddress:
        return en ? QStringLiteral("Ip format error！") : QStringLiteral("请输入正确的ip格式!");
    case Request::Refusal::BadPort:
        return en ? QStringLiteral("Port out of range (0-65535)!") : QStringLiteral("端口超出范围(0-65535)!");
    case Request::Refusal::None:
    case Request::Refusal::EmptyField:
        break;
    }
    return {};
}

std::function<uint8_t(const Request&)> sdkSender(uint8_t deviceId) {
    return [deviceId](const Request& r) {
        return KOR3D_ConfigEthernet(deviceId, r.address.data(), r.mask.data(), r.gateway.data(), r.port);
    };
}

ChangeSequence::ChangeSequence(QString configFile, Sender sender, QObject* parent)
    : QObject(parent), configFile_(std::move(configFile)), sender_(std::move(sender)) {
    timer_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the camera needs the whole wait to take its address.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        running_ = false;
        emit tellUser();
    });
}

void ChangeSequence::start(const Request& request) {
    if (running_ || !request.ok()) return;
    running_ = true;
    request_ = request;
    // Without a sender, running_ stays true and the run waits for an outside sent() call.
    if (sender_) sent(sender_(request));
}

void ChangeSequence::sent(uint8_t result) {
    // A result that arrives when no run is active, or during the wait, is ignored, so one run
    // drops the device and stores the file once.
    if (!running_ || timer_.isActive()) return;
    if (result != 1) {
        running_ = false;
        emit failed();
        return;
    }
    emit dropDevice();
    emit stored(writeRemembered(configFile_, request_.addressText, request_.port));
    timer_.start(waitMs_);
}

}  // namespace kor910::ipconfig
