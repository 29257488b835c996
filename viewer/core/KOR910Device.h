// One connected camera as the viewer sees it: its library handle and address, the identity read
// at connection, and a copy of the last frame the library delivered, kept for the GUI thread.
//
// Threads: the object lives on the GUI thread; the library calls OutputCallBack on its stream
// thread (frames) and its heartbeat thread (lost link). The callback copies the frame under the
// data mutex (the point cloud under the point-cloud mutex, never both at once) and tells the GUI
// thread through the signals, which reach MainWindow as queued calls.
#pragma once

#include "KOR3D_SDK.h"

#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

namespace kor910 {

constexpr uint8_t kNoDevice = 99;  // "no device" in the viewer's own records
constexpr int kImageWidth = KOR3D_IMAGE_WIDTH;
constexpr int kImageHeight = KOR3D_IMAGE_HEIGHT;
constexpr int kImagePixels = KOR3D_IMAGE_PIXELS;
constexpr int kRoiCount = KOR3D_MAX_ROIS;

// What the last frame of each kind said about the whole image.
struct FrameStatistics {
    uint16_t averageDistance = 0;
    uint16_t maxDistance = 0;
    uint16_t minDistance = 0;
    uint16_t validAverAmplitude = 0;
    uint16_t maxAmplitude = 0;
    uint16_t minAmplitude = 0;
    uint16_t allAverAmplitude = 0;
};

// One ROI of the last ROI frame: its pixels (row-major inside the rectangle), its rectangle
// (left, top, right, bottom, inclusive) and its statistics.
struct RoiBlock {
    std::vector<uint16_t> distance = std::vector<uint16_t>(kImagePixels, 0);
    std::array<uint16_t, 4> rect{};
    uint16_t averageDistance = 0;
    uint16_t maxDistance = 0;
    uint16_t minDistance = 0;
    uint16_t validAverAmplitude = 0;
    uint16_t allAverAmplitude = 0;
};

// Which ROIs the last ROI frame carried.
struct RoiFrameHeader {
    std::array<uint8_t, kRoiCount> ids{};
    uint8_t group = 0;
    uint8_t count = 0;
};

// The ROI (among the listed ones) that contains pixel (x, y), and the pixel's value in it. When
// several contain it the last listed wins. Ids of 8 or more and malformed rectangles are skipped.
struct RoiPixelHit {
    bool found = false;
    uint8_t roi = kNoDevice;
    uint16_t value = 0;
};
RoiPixelHit locateRoiPixel(const std::array<RoiBlock, kRoiCount>& blocks, const RoiFrameHeader& header,
                           uint16_t x, uint16_t y);

// The viewer's point-cloud mode record: enable flag and mirror mode.
struct PointCloudMode {
    uint32_t enable = 0;
    uint32_t mode = 0;
};

}  // namespace kor910

class KOR910Device : public QObject {
    Q_OBJECT

public:
    static constexpr int kCurveLength = 5000;

    explicit KOR910Device(QObject* parent = nullptr);
    // Disconnects when still connected, so the library never calls back into a freed object.
    ~KOR910Device() override;
    KOR910Device(const KOR910Device&) = delete;
    KOR910Device& operator=(const KOR910Device&) = delete;

    // 1 on success (address and port stored), 2 on any failure (nothing stored).
    uint8_t Connect(const QString& ip, uint16_t port);
    uint8_t RegisterOutput();
    uint8_t Disconnect();
    uint8_t SetRunMode(bool continuous);
    uint8_t SingleMeasure();

    uint8_t handle() const { return handle_; }
    QPair<QString, uint16_t> address() const { return {ip_, port_}; }
    QString ip() const { return ip_; }
    uint16_t port() const { return port_; }
    QString version() const { return version_; }
    void setVersion(const QString& text) { version_ = text; }
    QString serialNumber() const { return serialNumber_; }
    void setSerialNumber(const QString& text) { serialNumber_ = text; }
    uint32_t outputDataType() const { return outputDataType_.load(); }
    void setOutputDataType(uint32_t type) { outputDataType_.store(type); }
    kor910::FrameStatistics statistics() const;

    // Frame events since the last call (the frame-rate timer reads and resets it).
    uint32_t takeFrameCount() { return frameCounter_.exchange(0); }

    // ---- Frame copy: read only while holding dataMutex() ----
    QMutex& dataMutex() const { return dataMutex_; }
    const std::vector<uint16_t>& distanceImage() const { return distance_; }
    const std::vector<uint16_t>& amplitudeImage() const { return amplitude_; }
    const std::array<kor910::RoiBlock, kor910::kRoiCount>& roiBlocks() const { return roiBlocks_; }
    const kor910::RoiFrameHeader& roiFrameHeader() const { return roiHeader_; }
    const std::array<KOR3D_SolidRoiParam, kor910::kRoiCount>& solidRoiRecord() const { return solidRoi_; }
    uint16_t selectedX() const { return selectedX_; }
    uint16_t selectedY() const { return selectedY_; }
    uint16_t selectedValue() const { return selectedValue_; }
    uint8_t selectedRoi() const { return selectedRoi_; }
    void setSelectedPixel(uint16_t x, uint16_t y);
    const std::deque<double>& curveSamples() const { return curve_; }
    uint32_t newSampleCount() const { return newSamples_; }
    void restartCurve();  // the samples added since the last restart become 0

    // ---- Curve window controls (any thread) ----
    void setCurveRecording(bool on) { curveRecording_.store(on ? 1 : 0); }
    bool curveRecording() const { return curveRecording_.load() != 0; }
    void setCurveSource(uint32_t source) { curveSource_.store(source); }
    uint32_t curveSource() const { return curveSource_.load(); }

    // ---- Point cloud: read only while holding pointCloudMutex() ----
    QMutex& pointCloudMutex() const { return pointCloudMutex_; }
    const std::vector<KOR3D_Point3D>& pointCloud() const { return pointCloud_; }
    uint32_t pointCount() const { return pointCount_; }

    // ---- Configuration: each calls the export of the same name for this device ----
    uint8_t GetDeviceVersion(uint8_t (&version)[6]);
    uint8_t GetDeviceSN(char (&sn)[KOR3D_SN_BUFFER_SIZE]);
    uint8_t GetOutputDataType(uint32_t* type);
    uint8_t SetOutputDataType(uint8_t type);
    uint8_t GetMeasureMode(uint8_t* mode);
    uint8_t SetMeasureMode(uint8_t mode);
    uint8_t GetIntegTime(uint32_t* microseconds);
    uint8_t SetIntegTime(uint32_t microseconds);
    uint8_t GetHDREnable(uint8_t* enable);
    uint8_t SetHDREnable(uint8_t enable);
    uint8_t GetFlipAndMirror(uint32_t* mode);
    uint8_t SetFlipAndMirror(uint8_t mode);
    uint8_t GetPointCloudMode(kor910::PointCloudMode* mode);
    uint8_t SetPointCloudMode(const kor910::PointCloudMode& mode);
    uint8_t GetExternalSensorTemperature(int* celsius);
    uint8_t SoftwareReset();
    uint8_t StopHeartbeat();
    uint8_t RecoverHeartbeat();

signals:
    void setDisconnected(int handle);
    void ShowImg(KOR910Device* device);
    void HasPointData(KOR910Device* device);

private:
    static void OutputCallBack(uint8_t handle, uint8_t event, void* user);
    void onEvent(uint8_t event);
    // The parts of a frame event; callers hold the data mutex.
    void readDepthStatistics();
    void readDistanceFrame();
    void readSolidRoiRecord();
    void readRoiFrame();
    void selectFullFramePixel(const std::vector<uint16_t>& image);
    void appendCurveSample(double sample);
    void readPointCloud();

    // Set by Connect on the GUI thread before the callback is registered; constant afterwards.
    uint8_t handle_ = kor910::kNoDevice;
    QString ip_;         // GUI thread only
    uint16_t port_ = 0;  // GUI thread only
    QString version_;    // GUI thread only
    QString serialNumber_;  // GUI thread only

    std::atomic<uint32_t> outputDataType_{2};  // written by the callback, read by the GUI
    std::atomic<uint32_t> frameCounter_{0};    // callback increments, frame-rate timer resets
    std::atomic<uint8_t> curveRecording_{0};
    std::atomic<uint32_t> curveSource_{0};     // 0 average, 1 minimum, 2 selected pixel

    mutable QMutex dataMutex_;
    // Guarded by dataMutex_:
    kor910::FrameStatistics stats_;
    std::vector<uint16_t> distance_;
    std::vector<uint16_t> amplitude_;
    std::array<kor910::RoiBlock, kor910::kRoiCount> roiBlocks_;
    kor910::RoiFrameHeader roiHeader_;
    std::array<KOR3D_SolidRoiParam, kor910::kRoiCount> solidRoi_{};
    uint16_t selectedX_ = kor910::kImageWidth / 2;
    uint16_t selectedY_ = kor910::kImageHeight / 2;
    uint16_t selectedValue_ = 0;
    uint8_t selectedRoi_ = kor910::kNoDevice;
    std::deque<double> curve_;
    uint32_t newSamples_ = 0;

    mutable QMutex pointCloudMutex_;
    // Guarded by pointCloudMutex_:
    std::vector<KOR3D_Point3D> pointCloud_;
    uint32_t pointCount_ = 0;
};
