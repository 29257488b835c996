/*
 * Owns the connected devices in connection order and tracks the current one by pointer and handle.
 * Only the current device's frames are forwarded through currentFrame. Busy flags become a refusal
 * code through a fixed priority order. Notices reach the user only while a notifier is set, with
 * texts from the table of the chosen language.
 */
#include "core/GlobalParams.h"

#include <utility>

using namespace kor910;

// The messages start as the Chinese table, matching the default language_ of "ZH".
GlobalParams::GlobalParams(QObject* parent) : QObject(parent), messages_(chineseMessages()) {}

GlobalParams::~GlobalParams() {
    library_.reset();  // a connect under way finishes first
    // Each device is disconnected before the list drops and deletes it.
    for (auto& device : devices_) {
        device->Disconnect();
    }
    devices_.clear();
    current_ = nullptr;
    currentId_ = kNoDevice;
    notifier_.reset();
}

void GlobalParams::takeRoiTables(const roi::RoiTables& changed) {
    // The solid-ROI results are copied out first because the assignment overwrites them, then put
    // back so results that frames brought while the job held its copy survive.
    const auto results = roiTables_->solidResults;
    *roiTables_ = changed;
    roiTables_->solidResults = results;
}

CommandWorker* GlobalParams::library() {
    // Created with kNoDevice because it serves no connected device.
    if (!library_) library_ = std::make_unique<CommandWorker>(kNoDevice);
    return library_.get();
}

void GlobalParams::setNotifier(std::unique_ptr<Notifier> notifier) {
    notifier_ = std::move(notifier);
}

void GlobalParams::addDevice(KOR910Device* device) {
    // A null or already-owned device is ignored, so adding twice never connects frameReady twice
    // or stores two owners.
    if (device == nullptr || ownsDevice(device)) {
        return;
    }
    // Clearing the Qt parent keeps a window from deleting a device that the unique_ptr in devices_
    // also deletes.
    device->setParent(nullptr);  // owned here, not by a window
    connect(device, &KOR910Device::frameReady, this, [this, device](const FramePtr& frame) {
        // The check runs on every frame, so switchDevice reroutes the fan-out without reconnecting
        // anything.
        if (device != current_) return;
        // Full-depth and solid-ROI frames bring the solid-ROI results the ROI windows show.
        if (frame->type == kFullDepth) roiTables_->takeSolidRecord(frame->solidRoi);
        emit currentFrame(frame);
    });
    devices_.emplace_back(device);
    current_ = device;
    currentId_ = device->handle();
}

uint8_t GlobalParams::removeDevice(int id) {
    // Ids outside 0..255 cannot be a handle and count as not found.
    const uint8_t index = id >= 0 && id < 256 ? findDeviceIndex(static_cast<uint8_t>(id)) : 255;
    if (index == 255) {
        return KOR3D_FAILED;
    }
    const size_t countBefore = devices_.size();
    const auto it = devices_.begin() + index;
    (*it)->Disconnect();
    devices_.erase(it);  // deletes the device
    // Otherwise the last connected remaining device becomes current, even when the removed one was
    // not current.
    if (countBefore < 2 || devices_.empty()) {
        current_ = nullptr;
        currentId_ = kNoDevice;
    } else {
        current_ = devices_.back().get();
        currentId_ = current_->handle();
    }
    return KOR3D_OK;
}

void GlobalParams::switchDevice(uint8_t id) {
    // Ids of kMaxDevices or more, kNoDevice included, clear the selection instead of searching.
    if (id >= kMaxDevices) {
        current_ = nullptr;
        currentId_ = kNoDevice;
        return;
    }
    const uint8_t index = findDeviceIndex(id);
    if (index == 255) {
        return;
    }
    current_ = devices_[index].get();
    currentId_ = id;
}

KOR910Device* GlobalParams::deviceAt(int index) const {
    if (index < 0 || index >= deviceCount()) {
        return nullptr;
    }
    return devices_[static_cast<size_t>(index)].get();
}

uint8_t GlobalParams::findDeviceIndex(uint8_t id) const {
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i]->handle() == id) {
            return static_cast<uint8_t>(i);
        }
    }
    return 255;
}

bool GlobalParams::ownsDevice(const KOR910Device* device) const {
    for (const auto& owned : devices_) {
        if (owned.get() == device) {
            return true;
        }
    }
    return false;
}

// Each getter reads the current device on every call, so values follow a device switch at once.
uint16_t GlobalParams::averageDistance() const {
    return current_ != nullptr ? current_->statistics().averageDistance : 65535;
}
uint16_t GlobalParams::maxDistance() const {
    return current_ != nullptr ? current_->statistics().maxDistance : 65535;
}
uint16_t GlobalParams::minDistance() const {
    return current_ != nullptr ? current_->statistics().minDistance : 65535;
}
uint16_t GlobalParams::validAverAmplitude() const {
    return current_ != nullptr ? current_->statistics().validAverAmplitude : 65535;
}
uint16_t GlobalParams::maxAmplitude() const {
    return current_ != nullptr ? current_->statistics().maxAmplitude : 65535;
}
uint16_t GlobalParams::minAmplitude() const {
    return current_ != nullptr ? current_->statistics().minAmplitude : 65535;
}
uint16_t GlobalParams::allAverAmplitude() const {
    return current_ != nullptr ? current_->statistics().allAverAmplitude : 65535;
}

bool GlobalParams::isBusy(BusyFlag flag) const {
    switch (flag) {
    case BusyFlag::NoDevice: return current_ == nullptr;
    case BusyFlag::Continuous: return continuousRunning_;
    case BusyFlag::Recording: return dataRecording_;
    case BusyFlag::Firmware: return firmwareUpgrading_;
    case BusyFlag::PointCloudStorage: return pointCloudStoring_;
    }
    return false;
}

void GlobalParams::setFlag(bool& flag, bool on) {
    // Setting a flag to its present value emits nothing, so windows refresh their buttons only on
    // real changes.
    if (flag == on) return;
    flag = on;
    emit busyChanged();
}

void GlobalParams::setContinuousRunning(bool on) { setFlag(continuousRunning_, on); }
void GlobalParams::setDataRecording(bool on) { setFlag(dataRecording_, on); }
void GlobalParams::setPointCloudStoring(bool on) { setFlag(pointCloudStoring_, on); }
void GlobalParams::setFirmwareUpgrading(bool on) { setFlag(firmwareUpgrading_, on); }

void GlobalParams::setRoiState(bool on) {
    if (roiState_ == on) return;
    roiState_ = on;
    emit roiStateChanged(on);
}

uint8_t GlobalParams::busyState(uint8_t mask) const {
    // In this order; the first condition asked about and holding decides.
    static constexpr std::pair<BusyFlag, uint8_t> kOrder[] = {
        {BusyFlag::NoDevice, busy::kNoDevice},   {BusyFlag::Continuous, busy::kContinuous},
        {BusyFlag::Recording, busy::kRecording}, {BusyFlag::Firmware, busy::kFirmware},
        {BusyFlag::PointCloudStorage, busy::kPointCloudStorage},
    };
    // Example: guard Everything (0xFF) with a device while continuous measurement and recording
    // both run returns 2, since continuous comes first; RecordingAllowed (0xF7) during recording
    // alone returns 255 because bit 0x08 is cleared.
    for (const auto& [flag, code] : kOrder) {
        if ((mask & static_cast<uint8_t>(flag)) != 0 && isBusy(flag)) return code;
    }
    return busy::kIdle;
}

bool GlobalParams::idle(Guard guard) {
    const uint8_t code = busyState(guard);
    if (code == busy::kIdle) return true;
    showBusy(code);
    return false;
}

void GlobalParams::setLanguage(const QString& code) {
    if (code == QLatin1String("ZH")) {
        messages_ = chineseMessages();
    } else if (code == QLatin1String("EN")) {
        messages_ = englishMessages();
    }
    language_ = code;
}

QString GlobalParams::message(MessageId id) const {
    return message(static_cast<int>(id));
}

QString GlobalParams::message(int entry) const {
    return messages_.texts.value(entry);
}

void GlobalParams::showMessage(const QString& title, const QString& text, const QString& icon) {
    // Without a notifier the notice is dropped; the link is always passed empty.
    if (notifier_) {
        notifier_->notify(title, text, icon, QString());
    }
}

void GlobalParams::showWarning(const QString& text) {
    showMessage(messages_.warningTitle, text, kWarningIcon);
}

void GlobalParams::showPrompt(const QString& text) {
    showMessage(messages_.promptTitle, text, kInformationIcon);
}

void GlobalParams::showBusy(uint8_t code) {
    // Example: kRecording (4) shows entry 3; code 0 and codes above kMessageCount show nothing.
    if (code >= 1 && code <= kMessageCount) {
        showWarning(message(code - 1));
    }
}
