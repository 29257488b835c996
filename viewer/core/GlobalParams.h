// The viewer's process-wide parameters: the connected devices and the current one, the busy
// flags that guard user actions, the language and its user messages, and the notice sink.
// GUI thread only.
#pragma once

#include "core/KOR910Device.h"
#include "core/Messages.h"
#include "roi/RoiTables.h"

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

// The conditions that can keep an action from running; a guard's mask says which of them it
// asks about.
enum class BusyFlag : uint8_t {
    NoDevice = 0x01,
    Continuous = 0x02,
    Recording = 0x08,
    Firmware = 0x10,
    PointCloudStorage = 0x20,
};

// The guard sets of the user actions. The masks are those the actions have always used; bits
// of no condition (0x04, 0x40, 0x80) change nothing.
struct Guard {
    uint8_t mask;
};
namespace guard {
// Every busy state refuses: settings files, profiles, the device IP change, the switch itself.
constexpr Guard Everything{0xFF};
// A missing device is no reason to refuse: adding a device and the tool windows.
constexpr Guard DeviceOptional{0xFE};
// Continuous measurement may go on: the full-depth mode, the ROI window, starting a recording.
constexpr Guard MeasuringAllowed{0xFD};
// Continuous measurement may go on: choosing the device, the amplitude and simple modes.
constexpr Guard SwitchAllowed{0xF9};
// Data recording may go on: single measurement.
constexpr Guard RecordingAllowed{0xF7};
// Continuous measurement and data recording may go on: starting continuous measurement.
constexpr Guard MeasuringAndRecordingAllowed{0xF1};
// The point-cloud window: its storage may go on, or continuous measurement and its storage.
constexpr Guard PointCloudStorageAllowed{0xDF};
constexpr Guard MeasuringAndStorageAllowed{0xD9};
}  // namespace guard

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

class UpdataThread;

class GlobalParams : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxDevices = kor910::kMaxDevices;

    explicit GlobalParams(QObject* parent = nullptr);
    // Disconnects and deletes every device, then the notice sink.
    ~GlobalParams() override;

    void setNotifier(std::unique_ptr<kor910::Notifier> notifier);
    // The worker for library calls that belong to no connected device yet: the device search
    // and the connect itself. Created on first use; GUI thread.
    kor910::CommandWorker* library();
    kor910::Notifier* notifier() const { return notifier_.get(); }
    // The firmware-upgrade worker, owned by the main window for the whole run (null without it).
    void setFirmwareWorker(UpdataThread* worker) { firmwareWorker_ = worker; }
    UpdataThread* firmwareWorker() const { return firmwareWorker_; }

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
    bool continuousRunning() const { return continuousRunning_; }
    bool dataRecording() const { return dataRecording_; }
    bool pointCloudStoring() const { return pointCloudStoring_; }
    bool firmwareUpgrading() const { return firmwareUpgrading_; }
    bool isBusy(kor910::BusyFlag flag) const;
    // Each setter emits busyChanged() when the flag changes.
    void setContinuousRunning(bool on);
    void setDataRecording(bool on);
    void setPointCloudStoring(bool on);
    void setFirmwareUpgrading(bool on);
    // Some ROI of the current group is enabled on the camera; roiStateChanged() on a change.
    bool roiState() const { return roiState_; }
    void setRoiState(bool on);

    // The first code whose mask bit is set and whose condition holds: 0x01 no device -> 1,
    // 0x02 continuous measurement -> 2, 0x08 data recording -> 4, 0x10 firmware upgrade -> 5,
    // 0x20 point-cloud storage -> 6; otherwise 255.
    uint8_t busyState(uint8_t mask) const;
    uint8_t busyState(kor910::Guard guard) const { return busyState(guard.mask); }
    // busyState(guard); a refusal (code below 255) is shown and false returned.
    bool idle(kor910::Guard guard);

    // ---- ROI tables and point-cloud mode (GUI thread) ----
    // The ROI and solid-ROI configurations of both groups, the drawing table and state, the
    // results of the last solid-ROI record and the ROI-changed and refresh flags. Command jobs
    // work on a copy and hand it back with their answer (takeRoiTables).
    kor910::roi::RoiTables& roiTables() { return *roiTables_; }
    const kor910::roi::RoiTables& roiTables() const { return *roiTables_; }
    // Takes what a job did to its copy of the tables, keeping the live results that frames
    // brought meanwhile.
    void takeRoiTables(const kor910::roi::RoiTables& changed);
    // The point-cloud mode the connection start sends (enable, mirror mode).
    kor910::PointCloudMode pointCloudMode() const { return pointCloudMode_; }
    void setPointCloudMode(const kor910::PointCloudMode& mode) { pointCloudMode_ = mode; }
    // The ROI drawing window is open: full-depth frames keep the drawn ROIs outlined.
    bool roiWindowOpen() const { return roiWindowOpen_; }
    void setRoiWindowOpen(bool open) { roiWindowOpen_ = open; }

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
    // A busy flag changed (the windows enable or disable their buttons).
    void busyChanged();
    void roiStateChanged(bool on);
    // Each frame the current device publishes, on the GUI thread: the fan-out that the live
    // view, recording and the tool windows subscribe to.
    void currentFrame(const kor910::FramePtr& frame);

private:
    void setFlag(bool& flag, bool on);

    bool continuousRunning_ = false;
    bool dataRecording_ = false;
    bool pointCloudStoring_ = false;
    bool firmwareUpgrading_ = false;
    bool roiState_ = false;
    std::unique_ptr<kor910::roi::RoiTables> roiTables_ = std::make_unique<kor910::roi::RoiTables>();
    kor910::PointCloudMode pointCloudMode_;
    bool roiWindowOpen_ = false;
    std::vector<std::unique_ptr<KOR910Device>> devices_;  // in order of connection
    KOR910Device* current_ = nullptr;
    uint8_t currentId_ = kor910::kNoDevice;
    std::unique_ptr<kor910::Notifier> notifier_;
    std::unique_ptr<kor910::CommandWorker> library_;
    UpdataThread* firmwareWorker_ = nullptr;  // not owned
    QString language_ = QStringLiteral("ZH");
    kor910::MessageTable messages_;
};
