#include "KOR910Device.h"

#include <QMetaType>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace kor910 {

RoiPixelHit locateRoiPixel(const std::array<RoiBlock, kRoiCount>& blocks, const RoiFrameHeader& header,
                           uint16_t x, uint16_t y) {
    RoiPixelHit hit;
    const int listed = std::min<int>(header.count, kRoiCount);
    for (int i = 0; i < listed; ++i) {
        const uint8_t id = header.ids[static_cast<size_t>(i)];
        if (id >= kRoiCount) {
            continue;
        }
        const RoiBlock& block = blocks[id];
        const uint16_t left = block.rect[0];
        const uint16_t top = block.rect[1];
        const uint16_t right = block.rect[2];
        const uint16_t bottom = block.rect[3];
        if (right < left || bottom < top || x < left || x > right || y < top || y > bottom) {
            continue;
        }
        const size_t index = static_cast<size_t>(y - top) * static_cast<size_t>(right - left + 1) +
                             static_cast<size_t>(x - left);
        hit.found = true;
        hit.roi = id;
        hit.value = index < block.distance.size() ? block.distance[index] : 0;
    }
    return hit;
}

}  // namespace kor910

using namespace kor910;

KOR910Device::KOR910Device(QObject* parent)
    : QObject(parent),
      distance_(kImagePixels, 0),
      amplitude_(kImagePixels, 0),
      curve_(kCurveLength, 0.0),
      pointCloud_(kImagePixels, KOR3D_Point3D{0.0, 0.0, 0.0}) {
    // Queued signals carry the device pointer from the library's threads to the GUI thread.
    static const int registered = qRegisterMetaType<KOR910Device*>("KOR910Device*");
    Q_UNUSED(registered);
}

KOR910Device::~KOR910Device() {
    if (handle_ < KOR3D_MAX_DEVICES) {
        Disconnect();
    }
}

uint8_t KOR910Device::Connect(const QString& ip, uint16_t port) {
    uint8_t handle = kNoDevice;
    const QByteArray address = ip.toLatin1();
    if (KOR3D_ConnectByEthernet(address.constData(), port, &handle) != KOR3D_OK || handle >= KOR3D_MAX_DEVICES) {
        return KOR3D_FAILED;
    }
    handle_ = handle;
    ip_ = ip;
    port_ = port;
    return KOR3D_OK;
}

uint8_t KOR910Device::RegisterOutput() {
    return KOR3D_SetOutputCallBack(&KOR910Device::OutputCallBack, handle_, this);
}

uint8_t KOR910Device::Disconnect() {
    const uint8_t result = KOR3D_DisConnect(handle_);
    // The link threads are joined by now: no callback can arrive for this object any more.
    if (result == KOR3D_OK) {
        handle_ = kNoDevice;
    }
    return result;
}

uint8_t KOR910Device::SetRunMode(bool continuous) {
    return KOR3D_SetRunMode(handle_, continuous ? KOR3D_RUN_CONTINUOUS : KOR3D_RUN_STANDBY);
}

uint8_t KOR910Device::SingleMeasure() {
    return KOR3D_SetRunMode(handle_, KOR3D_RUN_SINGLE);
}

FrameStatistics KOR910Device::statistics() const {
    QMutexLocker lock(&dataMutex_);
    return stats_;
}

void KOR910Device::setSelectedPixel(uint16_t x, uint16_t y) {
    QMutexLocker lock(&dataMutex_);
    selectedX_ = std::min<uint16_t>(x, kImageWidth - 1);
    selectedY_ = std::min<uint16_t>(y, kImageHeight - 1);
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
    if (result == KOR3D_OK) {
        mode->enable = enable;
        mode->mode = mirror;
    }
    return result;
}

uint8_t KOR910Device::SetPointCloudMode(const PointCloudMode& mode) {
    return KOR3D_SetPointCloudMode(handle_, static_cast<uint8_t>(mode.enable), static_cast<uint8_t>(mode.mode));
}

uint8_t KOR910Device::GetExternalSensorTemperature(int* celsius) {
    double value = 0.0;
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
    if (device == nullptr || handle != device->handle_) {
        return;
    }
    device->onEvent(event);
}

void KOR910Device::onEvent(uint8_t event) {
    switch (event) {
    case EVENT_DEVICE_LOST:
        // Removal happens on the GUI thread; the library joins this thread when disconnecting.
        emit setDisconnected(handle_);
        return;
    case EVENT_SIMPLE_DEPTH: {
        ++frameCounter_;
        {
            QMutexLocker lock(&dataMutex_);
            outputDataType_.store(2);
            readDepthStatistics();
        }
        emit ShowImg(this);
        return;
    }
    case EVENT_FULL_DEPTH:
    case EVENT_DEPTH_POINT_CLOUD: {
        ++frameCounter_;
        {
            QMutexLocker lock(&dataMutex_);
            outputDataType_.store(1);
            readDepthStatistics();
            readDistanceFrame();
            if (event == EVENT_DEPTH_POINT_CLOUD) {
                readSolidRoiRecord();
            }
            selectFullFramePixel(distance_);
            const uint32_t source = curveSource_.load();
            appendCurveSample((source == 0   ? stats_.averageDistance
                               : source == 1 ? stats_.minDistance
                                             : selectedValue_) /
                              1000.0);
        }
        emit ShowImg(this);
        if (event == EVENT_DEPTH_POINT_CLOUD) {
            readPointCloud();
            emit HasPointData(this);
        }
        return;
    }
    case EVENT_AMPLITUDE: {
        ++frameCounter_;
        {
            QMutexLocker lock(&dataMutex_);
            outputDataType_.store(0);
            KOR3D_GetValidAverAmplitude_CB(handle_, &stats_.validAverAmplitude);
            KOR3D_GetMaxAmplitudeData_CB(handle_, &stats_.maxAmplitude);
            KOR3D_GetMinAmplitudeData_CB(handle_, &stats_.minAmplitude);
            KOR3D_GetAmplitudeData_CB(handle_, amplitude_.data());
            selectFullFramePixel(amplitude_);
        }
        emit ShowImg(this);
        return;
    }
    case EVENT_FULL_ROI:
    case EVENT_ROI_POINT_CLOUD: {
        ++frameCounter_;
        {
            QMutexLocker lock(&dataMutex_);
            outputDataType_.store(3);
            readRoiFrame();
        }
        emit ShowImg(this);
        if (event == EVENT_ROI_POINT_CLOUD) {
            readPointCloud();
            emit HasPointData(this);
        }
        return;
    }
    case EVENT_SOLID_ROI: {
        ++frameCounter_;
        {
            QMutexLocker lock(&dataMutex_);
            outputDataType_.store(1);
            // Only the solid ROIs' pixels arrive; the rest of the image must read 0.
            std::fill(distance_.begin(), distance_.end(), 0);
            KOR3D_GetDistanceData_CB(handle_, distance_.data());
            KOR3D_GetMaxDistance_CB(handle_, &stats_.maxDistance);
            readSolidRoiRecord();
            selectFullFramePixel(distance_);
            const uint32_t source = curveSource_.load();
            appendCurveSample((source == 0   ? stats_.averageDistance
                               : source == 1 ? stats_.minDistance
                                             : selectedValue_) /
                              1000.0);
        }
        emit ShowImg(this);
        return;
    }
    default:
        // Simple ROI frames (statistics only) and unknown events are not shown.
        return;
    }
}

void KOR910Device::readDepthStatistics() {
    // An accessor writes only on success: a failed read keeps the last value.
    KOR3D_GetAverageDistance_CB(handle_, &stats_.averageDistance);
    KOR3D_GetMaxDistance_CB(handle_, &stats_.maxDistance);
    KOR3D_GetMinDistance_CB(handle_, &stats_.minDistance);
    KOR3D_GetValidAverAmplitude_CB(handle_, &stats_.validAverAmplitude);
    KOR3D_GetAllAverAmplitude_CB(handle_, &stats_.allAverAmplitude);
}

void KOR910Device::readDistanceFrame() {
    KOR3D_GetDistanceData_CB(handle_, distance_.data());
}

void KOR910Device::readSolidRoiRecord() {
    KOR3D_GetOutSolidRoiParam_CB(handle_, solidRoi_.data());
}

void KOR910Device::selectFullFramePixel(const std::vector<uint16_t>& image) {
    selectedValue_ = image[static_cast<size_t>(selectedY_) * kImageWidth + selectedX_];
}

void KOR910Device::readRoiFrame() {
    selectedValue_ = 0;
    selectedRoi_ = kNoDevice;
    RoiFrameHeader header;
    if (KOR3D_GetOutRoiParam_CB(handle_, &header.group, &header.count, header.ids.data()) != KOR3D_OK) {
        header = RoiFrameHeader{};
    }
    header.count = std::min<uint8_t>(header.count, kRoiCount);
    roiHeader_ = header;
    for (int i = 0; i < header.count; ++i) {
        const uint8_t id = header.ids[static_cast<size_t>(i)];
        if (id >= kRoiCount) {
            continue;  // a corrupt id must not index past the eight blocks
        }
        RoiBlock& block = roiBlocks_[id];
        KOR3D_GetOutRoiDistanceData_CB(handle_, id, block.distance.data(), block.rect.data());
        KOR3D_GetOutRoiAverageDistance_CB(handle_, id, &block.averageDistance);
        KOR3D_GetOutRoiMaxDistance_CB(handle_, id, &block.maxDistance);
        KOR3D_GetOutRoiMinDistance_CB(handle_, id, &block.minDistance);
        KOR3D_GetOutRoiAllAverAmplitude_CB(handle_, id, &block.allAverAmplitude);
        KOR3D_GetOutRoiValidAverAmplitude_CB(handle_, id, &block.validAverAmplitude);
    }
    const RoiPixelHit hit = locateRoiPixel(roiBlocks_, header, selectedX_, selectedY_);
    if (!hit.found) {
        appendCurveSample(0.0);
        return;
    }
    selectedRoi_ = hit.roi;
    selectedValue_ = hit.value;
    // The selected ROI's figures stand in for the whole frame's, in metres like a full frame.
    const RoiBlock& block = roiBlocks_[hit.roi];
    const uint32_t source = curveSource_.load();
    appendCurveSample((source == 0 ? block.averageDistance : source == 1 ? block.minDistance : hit.value) / 1000.0);
}

void KOR910Device::appendCurveSample(double sample) {
    if (curveRecording_.load() == 0) {
        return;
    }
    curve_.push_back(sample);
    curve_.pop_front();
    ++newSamples_;
}

void KOR910Device::readPointCloud() {
    QMutexLocker lock(&pointCloudMutex_);
    uint32_t count = 0;
    if (KOR3D_GetPointCloudData_CB(handle_, pointCloud_.data(), &count) == KOR3D_OK) {
        pointCount_ = std::min<uint32_t>(count, kImagePixels);
    }
}
