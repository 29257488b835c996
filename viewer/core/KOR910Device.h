// One connected camera as the viewer sees it: its library handle and address, the identity read
// at connection, and a copy of the last frame the library delivered, kept for the GUI thread.
//
// Threads: the object lives on the GUI thread; the library calls OutputCallBack on its stream
// thread (frames) and its heartbeat thread (lost link). The callback copies each frame out of the
// library into a new immutable Frame and publishes it: at most one delivery per device waits on
// the GUI thread, and a frame that arrives while one waits replaces the waiting one. The
// delivery (GUI thread) emits frameReady(frame), then ShowImg(this) and, with a point cloud,
// HasPointData(this). Configuration commands go through the device's CommandWorker.
#pragma once

#include "KOR3D_SDK.h"
#include "core/CommandWorker.h"
#include "core/Frame.h"

#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace kor910 {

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
    // Takes over a connection that KOR3D_ConnectByEthernet made elsewhere (the library worker).
    void adopt(uint8_t handle, const QString& ip, uint16_t port);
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

    // ---- Frames ----
    // The last frame delivered on the GUI thread (null before the first). GUI thread.
    kor910::FramePtr latestFrame() const { return latest_; }
    // Frames published since connection (any thread).
    uint64_t framesPublished() const { return published_.load(); }
    // The device's command worker: the one caller of its configuration commands. Null until
    // connected.
    kor910::CommandWorker* commands() const { return commands_.get(); }

    // ---- Selected pixel and curve samples (the data mutex guards them) ----
    QMutex& dataMutex() const { return dataMutex_; }
    uint16_t selectedX() const;
    uint16_t selectedY() const;
    uint16_t selectedValue() const;
    uint8_t selectedRoi() const;
    void setSelectedPixel(uint16_t x, uint16_t y);
    // A copy of the curve samples and the count of new ones, taken under the data mutex: what a
    // curve window reads without holding any lock of its own.
    struct CurveSnapshot {
        std::vector<double> samples;
        uint32_t newSamples = 0;
    };
    CurveSnapshot curveSnapshot() const;
    // Read only while holding dataMutex().
    const std::deque<double>& curveSamples() const { return curve_; }
    uint32_t newSampleCount() const { return newSamples_; }
    void restartCurve();  // the samples added since the last restart become 0; hold the data mutex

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
    // They block for the command's round trip (600 ms more inside a streaming camera's standby
    // bracket): windows hand their calls to commands() instead; these serve job bodies on the
    // worker thread (they touch nothing but the handle) and tests.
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
    // Each published frame, once, on the GUI thread (coalesced: the newest wins).
    void frameReady(kor910::FramePtr frame);

private slots:
    void deliverFrame();

private:
    static void OutputCallBack(uint8_t handle, uint8_t event, void* user);
    void onEvent(uint8_t event);
    // The parts of a frame event; callers hold the data mutex.
    void readDepthStatistics();
    void readSolidRoiRecord(kor910::Frame& frame);
    void readRoiFrame(kor910::Frame& frame);
    void selectFullFramePixel(kor910::Frame& frame, const std::vector<uint16_t>& image);
    void appendCurveSample(double sample);
    void readPointCloud(kor910::Frame& frame);
    void publish(std::shared_ptr<kor910::Frame> frame);

    // Set by Connect on the GUI thread before the callback is registered; constant afterwards.
    uint8_t handle_ = kor910::kNoDevice;
    QString ip_;         // GUI thread only
    uint16_t port_ = 0;  // GUI thread only
    QString version_;    // GUI thread only
    QString serialNumber_;  // GUI thread only
    std::unique_ptr<kor910::CommandWorker> commands_;  // created by Connect (GUI thread)
    kor910::FramePtr latest_;  // GUI thread only

    std::atomic<uint32_t> outputDataType_{2};  // written by the callback, read by the GUI
    std::atomic<uint32_t> frameCounter_{0};    // callback increments, frame-rate timer resets
    std::atomic<uint8_t> curveRecording_{0};
    std::atomic<uint32_t> curveSource_{0};     // 0 average, 1 minimum, 2 selected pixel
    std::atomic<uint64_t> published_{0};       // written by the callback only
    std::atomic<bool> deliveryPosted_{false};  // a deliverFrame() call waits on the GUI thread

    std::mutex pendingMutex_;
    kor910::FramePtr pending_;  // guarded by pendingMutex_: the newest frame not yet delivered

    mutable QMutex dataMutex_;
    // Guarded by dataMutex_:
    kor910::FrameStatistics stats_;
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
