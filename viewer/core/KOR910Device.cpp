/*
 * Wraps one camera connection for the viewer, from connecting through frame capture to
 * configuration calls. Connect or adopt stores the handle and creates the CommandWorker, and
 * RegisterOutput hands the library the static OutputCallBack with this object as user data. The
 * library's threads then run onEvent, which copies each frame's images and statistics into a new
 * Frame under dataMutex_ and reads any point cloud afterwards under pointCloudMutex_. publish
 * keeps only the newest undelivered frame in pending_ and posts at most one queued deliverFrame to
 * the GUI thread. The configuration methods pass handle_ to the library export of the same name
 * and change no member.
 */
#include "core/KOR910Device.h"

#include <QMetaType>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

using namespace kor910;

// curve_ starts as kCurveLength zeros so that appendCurveSample's push and pop keep its length
// fixed. pointCloud_ has one slot per image pixel, which is the most points readPointCloud keeps.
KOR910Device::KOR910Device(QObject* parent)
    : QObject(parent),
      curve_(kCurveLength, 0.0),
      pointCloud_(kImagePixels, KOR3D_Point3D{0.0, 0.0, 0.0}) {
    // Queued signals carry the device pointer from the library's threads to the GUI thread.
    static const int registered = qRegisterMetaType<KOR910Device*>("KOR910Device*") +
                                  qRegisterMetaType<kor910::FramePtr>("kor910::FramePtr");
    // The static local runs both registrations once per process, however many devices are built.
    Q_UNUSED(registered);
}

KOR910Device::~KOR910Device() {
    // The worker finishes its running job before the link goes.
    commands_.reset();
    // A handle at or above KOR3D_MAX_DEVICES means no connection is held, because Connect refuses
    // such handles and a successful Disconnect resets handle_ to kNoDevice.
    if (handle_ < KOR3D_MAX_DEVICES) {
        Disconnect();
    }
}

uint8_t KOR910Device::Connect(const QString& ip, uint16_t port) {
    uint8_t handle = kNoDevice;
    const QByteArray address = ip.toLatin1();
    // The handle is rejected when out of range even if the library reports success, so handle_
    // never holds an index past the library's table. The Latin-1 bytes in address stay alive for
    // the whole call.
    if (KOR3D_ConnectByEthernet(address.constData(), port, &handle) != KOR3D_OK || handle >= KOR3D_MAX_DEVICES) {
        return KOR3D_FAILED;
    }
    // Members change only on success, so a failed Connect leaves the object as it was.
    adopt(handle, ip, port);
    return KOR3D_OK;
}

void KOR910Device::adopt(uint8_t handle, const QString& ip, uint16_t port) {
    handle_ = handle;
    ip_ = ip;
    port_ = port;
    // Assigning commands_ destroys any earlier worker, and the new worker is bound to the new
    // handle.
    commands_ = std::make_unique<CommandWorker>(handle_, this);
}

uint8_t KOR910Device::RegisterOutput() {
    // This must follow Connect or adopt, because OutputCallBack drops every event whose handle
    // differs from handle_.
    return KOR3D_SetOutputCallBack(&KOR910Device::OutputCallBack, handle_, this);
}

uint8_t KOR910Device::Disconnect() {
    // No job may send to a handle that the library hands to the next connection.
    commands_.reset();
    // commands_ has already gone here even if the library fails, so commands() returns null from
    // now on.
    const uint8_t result = KOR3D_DisConnect(handle_);
    // The link threads are joined by now: no callback can arrive for this object any more.
    if (result == KOR3D_OK) {
        // handle_ is kept when the disconnect fails, so the destructor tries again.
        handle_ = kNoDevice;
    }
    return result;
}

uint8_t KOR910Device::SetRunMode(bool continuous) {
    // false selects standby rather than a single measurement; SingleMeasure asks for that one.
    return KOR3D_SetRunMode(handle_, continuous ? KOR3D_RUN_CONTINUOUS : KOR3D_RUN_STANDBY);
}

uint8_t KOR910Device::SingleMeasure() {
    return KOR3D_SetRunMode(handle_, KOR3D_RUN_SINGLE);
}

FrameStatistics KOR910Device::statistics() const {
    QMutexLocker lock(&dataMutex_);
    return stats_;
}

uint16_t KOR910Device::selectedX() const {
    QMutexLocker lock(&dataMutex_);
    return selectedX_;
}

uint16_t KOR910Device::selectedY() const {
    QMutexLocker lock(&dataMutex_);
    return selectedY_;
}

uint16_t KOR910Device::selectedValue() const {
    QMutexLocker lock(&dataMutex_);
    return selectedValue_;
}

uint8_t KOR910Device::selectedRoi() const {
    QMutexLocker lock(&dataMutex_);
    return selectedRoi_;
}

void KOR910Device::setSelectedPixel(uint16_t x, uint16_t y) {
    QMutexLocker lock(&dataMutex_);
    // Clamping keeps selectFullFramePixel's index y * kImageWidth + x inside the image. For
    // example, an x of 5000 becomes kImageWidth - 1.
    selectedX_ = std::min<uint16_t>(x, kImageWidth - 1);
    selectedY_ = std::min<uint16_t>(y, kImageHeight - 1);
}

KOR910Device::CurveSnapshot KOR910Device::curveSnapshot() const {
    QMutexLocker lock(&dataMutex_);
    // The deque is copied into a vector so the caller can read it without a lock. The new samples
    // are the last newSamples entries.
    return CurveSnapshot{std::vector<double>(curve_.begin(), curve_.end()), newSamples_};
}

void KOR910Device::restartCurve() {
    // Caller holds the data mutex.
    const size_t fresh = std::min<size_t>(newSamples_, curve_.size());
    std::fill(curve_.end() - static_cast<std::ptrdiff_t>(fresh), curve_.end(), 0.0);
    newSamples_ = 0;
}

// ---- Configuration exports ----------------------------------------------------------------------

uint8_t KOR910Device::GetDeviceVersion(uint8_t (&version)[6]) {
    return KOR3D_GetDeviceVersion(handle_, version);
}

uint8_t KOR910Device::GetDeviceSN(char (&sn)[KOR3D_SN_BUFFER_SIZE]) {
    return KOR3D_GetDeviceSN(handle_, sn);
}

// The caller's value, cut to 8 bits, seeds the byte, and the byte is widened back only on success.
uint8_t KOR910Device::GetOutputDataType(uint32_t* type) {
    uint8_t value = static_cast<uint8_t>(*type);  // the library may succeed without writing it
    const uint8_t result = KOR3D_GetOutputDataType(handle_, &value);
    if (result == KOR3D_OK) {
        *type = value;
    }
    return result;
}

uint8_t KOR910Device::SetOutputDataType(uint8_t type) {
    return KOR3D_SetOutputDataType(handle_, type);
}

uint8_t KOR910Device::GetMeasureMode(uint8_t* mode) {
    return KOR3D_GetMeasureMode(handle_, mode);
}

uint8_t KOR910Device::SetMeasureMode(uint8_t mode) {
    return KOR3D_SetMeasureMode(handle_, mode);
}

uint8_t KOR910Device::GetIntegTime(uint32_t* microseconds) {
    return KOR3D_GetIntegTime(handle_, microseconds);
}

uint8_t KOR910Device::SetIntegTime(uint32_t microseconds) {
    return KOR3D_SetIntegTime(handle_, microseconds);
}

uint8_t KOR910Device::GetHDREnable(uint8_t* enable) {
    return KOR3D_GetHDREnable(handle_, enable);
}

uint8_t KOR910Device::SetHDREnable(uint8_t enable) {
    return KOR3D_SetHDREnable(handle_, enable);
}

uint8_t KOR910Device::GetFlipAndMirror(uint32_t* mode) {
    uint8_t value = 0;
    const uint8_t result = KOR3D_GetFlipAndMirror(handle_, &value);
    // *mode is written only on success; on failure the caller's value stays.
    if (result == KOR3D_OK) {
        *mode = value;
    }
    return result;
}

uint8_t KOR910Device::SetFlipAndMirror(uint8_t mode) {
    return KOR3D_SetFlipAndMirror(handle_, mode);
}

uint8_t KOR910Device::GetPointCloudMode(PointCloudMode* mode) {
    uint8_t enable = 0;
    uint8_t mirror = 0;
    const uint8_t result = KOR3D_GetPointCloudMode(handle_, &enable, &mirror);
    // Both fields change only when the read succeeds.
    if (result == KOR3D_OK) {
        mode->enable = enable;
        mode->mode = mirror;
    }
    return result;
}

uint8_t KOR910Device::SetPointCloudMode(const PointCloudMode& mode) {
    // Each field is narrowed to uint8_t, so a value above 255 keeps only its low 8 bits.
    return KOR3D_SetPointCloudMode(handle_, static_cast<uint8_t>(mode.enable), static_cast<uint8_t>(mode.mode));
}

uint8_t KOR910Device::GetExternalSensorTemperature(int* celsius) {
    double value = 0.0;
    // The cast truncates toward zero: 36.8 becomes 36 and -0.5 becomes 0.
    const uint8_t result = KOR3D_GetExternalSensorTemperature(handle_, &value);
    if (result == KOR3D_OK) {
        *celsius = static_cast<int>(value);  // shown in whole degrees
    }
    return result;
}

uint8_t KOR910Device::SoftwareReset() {
    return KOR3D_SoftwareReset(handle_);
}

uint8_t KOR910Device::StopHeartbeat() {
    return KOR3D_StopHeartbeat(handle_);
}

uint8_t KOR910Device::RecoverHeartbeat() {
    return KOR3D_RecoverHeartbeat(handle_);
}

// ---- Output callback (library threads) ----------------------------------------------------------

void KOR910Device::OutputCallBack(uint8_t handle, uint8_t event, void* user) {
    auto* device = static_cast<KOR910Device*>(user);
    // user is the pointer given in RegisterOutput. An event for another handle is ignored.
    if (device == nullptr || handle != device->handle_) {
        return;
    }
    device->onEvent(event);
}

void KOR910Device::onEvent(uint8_t event) {
    if (event == EVENT_DEVICE_LOST) {
        // Removal happens on the GUI thread; the library joins this thread when disconnecting.
        emit setDisconnected(handle_);
        return;
    }
    if (event != EVENT_SIMPLE_DEPTH && event != EVENT_FULL_DEPTH && event != EVENT_DEPTH_POINT_CLOUD &&
        event != EVENT_AMPLITUDE && event != EVENT_FULL_ROI && event != EVENT_ROI_POINT_CLOUD &&
        event != EVENT_SOLID_ROI) {
        // Simple ROI frames (statistics only) and unknown events are not shown.
        return;
    }
    // Every accepted event is counted, including simple-depth events, which carry no image.
    ++frameCounter_;
    auto frame = std::make_shared<Frame>();
    frame->handle = handle_;
    frame->event = event;
    {
        QMutexLocker lock(&dataMutex_);
        // The source is loaded once so that every curve sample in this event uses the same choice.
        // Distances are divided by 1000, so 1500 becomes 1.5.
        const uint32_t source = curveSource_.load();
        switch (event) {
        case EVENT_SIMPLE_DEPTH:
            // A simple-depth frame carries statistics only, and its distance image stays empty.
            frame->type = kSimpleDepth;
            readDepthStatistics();
            break;
        case EVENT_FULL_DEPTH:
        case EVENT_DEPTH_POINT_CLOUD:
            frame->type = kFullDepth;
            readDepthStatistics();
            // The image is sized to kImagePixels zeros before the library writes into data().
            frame->distance.assign(kImagePixels, 0);
            KOR3D_GetDistanceData_CB(handle_, frame->distance.data());
            if (event == EVENT_DEPTH_POINT_CLOUD) readSolidRoiRecord(*frame);
            selectFullFramePixel(*frame, frame->distance);
            appendCurveSample((source == 0 ? stats_.averageDistance : source == 1 ? stats_.minDistance : selectedValue_) /
                              1000.0);
            break;
        case EVENT_AMPLITUDE:
            frame->type = kAmplitude;
            // Amplitude events refresh only the amplitude figures in stats_ and add no curve
            // sample.
            KOR3D_GetValidAverAmplitude_CB(handle_, &stats_.validAverAmplitude);
            KOR3D_GetMaxAmplitudeData_CB(handle_, &stats_.maxAmplitude);
            KOR3D_GetMinAmplitudeData_CB(handle_, &stats_.minAmplitude);
            frame->amplitude.assign(kImagePixels, 0);
            KOR3D_GetAmplitudeData_CB(handle_, frame->amplitude.data());
            selectFullFramePixel(*frame, frame->amplitude);
            break;
        case EVENT_FULL_ROI:
        case EVENT_ROI_POINT_CLOUD:
            frame->type = kRoi;
            // readRoiFrame sets the selected pixel and adds the curve sample itself.
            readRoiFrame(*frame);
            break;
        case EVENT_SOLID_ROI:
            frame->type = kFullDepth;
            // Only the solid ROIs' pixels arrive; the rest of the image reads 0.
            frame->distance.assign(kImagePixels, 0);
            KOR3D_GetDistanceData_CB(handle_, frame->distance.data());
            // Only the maximum distance is read here. The average and minimum in stats_ keep the
            // values from the last event that read them, and the curve sample below uses those
            // values.
            KOR3D_GetMaxDistance_CB(handle_, &stats_.maxDistance);
            readSolidRoiRecord(*frame);
            selectFullFramePixel(*frame, frame->distance);
            appendCurveSample((source == 0 ? stats_.averageDistance : source == 1 ? stats_.minDistance : selectedValue_) /
                              1000.0);
            break;
        default:
            break;
        }
        outputDataType_.store(frame->type);
        // All of these are copied under the same lock, so a frame's statistics and selection
        // belong to the same moment.
        frame->stats = stats_;
        frame->solidRoi = solidRoi_;
        frame->selectedX = selectedX_;
        frame->selectedY = selectedY_;
        frame->selectedValue = selectedValue_;
        frame->selectedRoi = selectedRoi_;
    }
    // The data mutex is released before the point-cloud mutex is taken.
    if (event == EVENT_DEPTH_POINT_CLOUD || event == EVENT_ROI_POINT_CLOUD) readPointCloud(*frame);
    publish(std::move(frame));
}

void KOR910Device::publish(std::shared_ptr<Frame> frame) {
    // fetch_add returns the earlier count, so the first frame gets sequence 1.
    frame->sequence = published_.fetch_add(1) + 1;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        // A frame that is still waiting is replaced, and it is freed when its last owner lets go.
        pending_ = std::move(frame);
    }
    // One delivery waits on the GUI thread at most; it takes whatever frame is newest by then.
    if (!deliveryPosted_.exchange(true)) {
        // exchange returns the earlier flag, so only the first publish after a delivery posts
        // another one. Calling the method by name needs deliverFrame to be a slot.
        QMetaObject::invokeMethod(this, "deliverFrame", Qt::QueuedConnection);
    }
}

void KOR910Device::deliverFrame() {
    // Cleared first: a frame published from here on posts the next delivery.
    deliveryPosted_.store(false);
    FramePtr frame;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        frame = std::move(pending_);
    }
    // The pending frame can be empty. A frame published during an earlier delivery posts a second
    // call, and that earlier delivery may already have taken the frame.
    if (!frame) return;
    // latest_ is written only here, on the GUI thread.
    latest_ = frame;
    emit frameReady(frame);
    emit ShowImg(this);
    if (frame->pointCloud) emit HasPointData(this);
}

void KOR910Device::readDepthStatistics() {
    // An accessor writes only on success: a failed read keeps the last value.
    KOR3D_GetAverageDistance_CB(handle_, &stats_.averageDistance);
    KOR3D_GetMaxDistance_CB(handle_, &stats_.maxDistance);
    KOR3D_GetMinDistance_CB(handle_, &stats_.minDistance);
    KOR3D_GetValidAverAmplitude_CB(handle_, &stats_.validAverAmplitude);
    KOR3D_GetAllAverAmplitude_CB(handle_, &stats_.allAverAmplitude);
}

void KOR910Device::readSolidRoiRecord(Frame& frame) {
    // The record goes into solidRoi_ so that later frames carry it too; onEvent copies it into the
    // frame again before publishing.
    KOR3D_GetOutSolidRoiParam_CB(handle_, solidRoi_.data());
    frame.solidRoi = solidRoi_;
}

void KOR910Device::selectFullFramePixel(Frame& frame, const std::vector<uint16_t>& image) {
    Q_UNUSED(frame);
    // The image is row-major: y 2 and x 3 give index 2 * kImageWidth + 3. Both callers size the
    // image to kImagePixels first.
    selectedValue_ = image[static_cast<size_t>(selectedY_) * kImageWidth + selectedX_];
}

void KOR910Device::readRoiFrame(Frame& frame) {
    // These are reset first, so a frame whose pixel lies in no ROI reports value 0 and no ROI.
    selectedValue_ = 0;
    selectedRoi_ = kNoDevice;
    RoiFrameHeader header;
    if (KOR3D_GetOutRoiParam_CB(handle_, &header.group, &header.count, header.ids.data()) != KOR3D_OK) {
        // A failed read falls back to a value-initialised header, not to whatever the call left
        // behind.
        header = RoiFrameHeader{};
    }
    // The cap keeps the loop to kRoiCount header entries.
    header.count = std::min<uint8_t>(header.count, kRoiCount);
    frame.roiHeader = header;
    for (int i = 0; i < header.count; ++i) {
        const uint8_t id = header.ids[static_cast<size_t>(i)];
        if (id >= kRoiCount) {
            continue;  // a corrupt id must not index past the eight blocks
        }
        // Blocks are indexed by ROI id, not loop position. A block the header does not name keeps
        // its default contents.
        RoiBlock& block = frame.roiBlocks[id];
        block.distance.assign(kImagePixels, 0);
        KOR3D_GetOutRoiDistanceData_CB(handle_, id, block.distance.data(), block.rect.data());
        KOR3D_GetOutRoiAverageDistance_CB(handle_, id, &block.averageDistance);
        KOR3D_GetOutRoiMaxDistance_CB(handle_, id, &block.maxDistance);
        KOR3D_GetOutRoiMinDistance_CB(handle_, id, &block.minDistance);
        KOR3D_GetOutRoiAllAverAmplitude_CB(handle_, id, &block.allAverAmplitude);
        KOR3D_GetOutRoiValidAverAmplitude_CB(handle_, id, &block.validAverAmplitude);
    }
    const RoiPixelHit hit = locateRoiPixel(frame.roiBlocks, header, selectedX_, selectedY_);
    if (!hit.found) {
        // A miss still appends a 0 sample, so the curve advances once per ROI frame while
        // recording.
        appendCurveSample(0.0);
        return;
    }
    selectedRoi_ = hit.roi;
    selectedValue_ = hit.value;
    // The selected ROI's figures stand in for the whole frame's, in metres like a full frame.
    const RoiBlock& block = frame.roiBlocks[hit.roi];
    const uint32_t source = curveSource_.load();
    appendCurveSample((source == 0 ? block.averageDistance : source == 1 ? block.minDistance : hit.value) / 1000.0);
}

void KOR910Device::appendCurveSample(double sample) {
    // A sample taken while recording is off is thrown away, and newSamples_ does not change.
    if (curveRecording_.load() == 0) {
        return;
    }
    curve_.push_back(sample);
    // Pushing one sample and popping one keeps the length at kCurveLength. newSamples_ can grow
    // past that length; restartCurve caps it.
    curve_.pop_front();
    ++newSamples_;
}

void KOR910Device::readPointCloud(Frame& frame) {
    QMutexLocker lock(&pointCloudMutex_);
    uint32_t count = 0;
    if (KOR3D_GetPointCloudData_CB(handle_, pointCloud_.data(), &count) == KOR3D_OK) {
        // On failure the earlier count and buffer stay, so the frame repeats the last cloud. The
        // cap keeps begin() + pointCount_ inside the vector.
        pointCount_ = std::min<uint32_t>(count, kImagePixels);
    }
    // Each frame gets its own read-only copy of the valid points, shared by everyone who receives
    // the frame.
    frame.pointCloud = std::make_shared<const std::vector<KOR3D_Point3D>>(pointCloud_.begin(),
                                                                          pointCloud_.begin() + pointCount_);
}
