// The viewer's process-wide parameters: the connected devices and the current one, the busy
// flags that guard user actions, the language and its user messages, and the notice sink.
// GUI thread only.
#pragma once

#include "KOR910Device.h"
#include "Messages.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kor910 {

// Where user notices go (the toast queue in the program, a recorder in tests).
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const QString& title, const QString& body, const QString& iconPath, const QString& link) = 0;
};

// busyState results: the message entry to show is (code - 1).
namespace busy {
constexpr uint8_t kNoDevice = 1;
constexpr uint8_t kContinuous = 2;
constexpr uint8_t kRecording = 4;
constexpr uint8_t kFirmware = 5;
constexpr uint8_t kPointCloudStorage = 6;
constexpr uint8_t kIdle = 255;
}  // namespace busy

}  // namespace kor910

class GlobalParams : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxDevices = KOR3D_MAX_DEVICES;

    explicit GlobalParams(QObject* parent = nullptr);
    // Disconnects and deletes every device, then the notice sink.
    ~GlobalParams() override;

    void setNotifier(std::unique_ptr<kor910::Notifier> notifier);
    kor910::Notifier* notifier() const { return notifier_.get(); }

    // ---- Devices ----
    // Takes ownership and makes the device current.
    void addDevice(KOR910Device* device);
    // 2 when no device has this handle; otherwise disconnects and deletes it, picks the new
    // current device (none when it was the only one, else the last remaining) and returns 1.
    uint8_t removeDevice(int id);
    // id >= 4 clears the current device; an unknown id changes nothing.
    void switchDevice(uint8_t id);
    int deviceCount() const { return static_cast<int>(devices_.size()); }
    KOR910Device* deviceAt(int index) const;
    KOR910Device* currentDevice() const { return current_; }
    uint8_t currentDeviceId() const { return currentId_; }
    bool hasDevice() const { return currentId_ < kMaxDevices; }
    uint8_t findDeviceIndex(uint8_t id) const;  // list index, or 255
    bool ownsDevice(const KOR910Device* device) const;

    // Statistics of the current device's last frames; 65535 without a device.
    uint16_t averageDistance() const;
    uint16_t maxDistance() const;
    uint16_t minDistance() const;
    uint16_t validAverAmplitude() const;
    uint16_t maxAmplitude() const;
    uint16_t minAmplitude() const;
    uint16_t allAverAmplitude() const;

    // ---- Busy flags and the guard of user actions ----
    bool continuousRunning = false;
    bool dataRecording = false;
    bool pointCloudStoring = false;
    bool firmwareUpgrading = false;
    bool roiState = false;  // some ROI of the current group is enabled on the camera
    // The first code whose mask bit is set and whose condition holds: 0x01 no device -> 1,
    // 0x02 continuous measurement -> 2, 0x08 data recording -> 4, 0x10 firmware upgrade -> 5,
    // 0x20 point-cloud storage -> 6; otherwise 255.
    uint8_t busyState(uint8_t mask) const;

    // ---- Language and messages ----
    // "ZH" or "EN" loads that language's messages; any other code loads nothing. The code is kept.
    void setLanguage(const QString& code);
    QString language() const { return language_; }
    bool isChinese() const { return language_ == QLatin1String("ZH"); }
    QString message(kor910::MessageId id) const;
    QString message(int entry) const;
    QString warningTitle() const { return messages_.warningTitle; }
    QString promptTitle() const { return messages_.promptTitle; }

    void showMessage(const QString& title, const QString& text, const QString& icon);
    void showWarning(const QString& text);
    void showWarning(kor910::MessageId id) { showWarning(message(id)); }
    void showPrompt(const QString& text);
    // Shows the refusal that belongs to a busyState code below 255.
    void showBusy(uint8_t code);

signals:
    // A window finished opening a connection; the main window starts the new device.
    void setConnectOK();

private:
    std::vector<std::unique_ptr<KOR910Device>> devices_;  // in order of connection
    KOR910Device* current_ = nullptr;
    uint8_t currentId_ = kor910::kNoDevice;
    std::unique_ptr<kor910::Notifier> notifier_;
    QString language_ = QStringLiteral("ZH");
    kor910::MessageTable messages_;
};
