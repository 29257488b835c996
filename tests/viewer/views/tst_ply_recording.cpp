// Recording five point clouds of a simulated camera on 127.0.0.1: each frame goes through the
// scene (as the point-cloud window displays it), becomes a packet in the queue, and the writer on
// its own thread turns the five packets into five PLY files that VTK's reader loads with the
// frames' point counts.
#include "PlyWriter.h"
#include "PointCloudScene.h"

#include "sim/camera.h"

#include <QTemporaryDir>
#include <QtTest>

#include <vtkNew.h>
#include <vtkPLYReader.h>
#include <vtkPolyData.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace kor910;

namespace {

// The clouds the library announces, copied inside its callback.
struct Clouds {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::vector<KOR3D_Point3D>> frames;  // guarded by mutex

    static void onEvent(uint8_t id, uint8_t event, void* user) {
        if (event != EVENT_DEPTH_POINT_CLOUD) return;
        auto* self = static_cast<Clouds*>(user);
        std::vector<KOR3D_Point3D> points(pointcloud::kMaxPoints);
        uint32_t count = 0;
        if (KOR3D_GetPointCloudData_CB(id, points.data(), &count) != KOR3D_OK) return;
        points.resize(count);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->frames.push_back(std::move(points));
        }
        self->arrived.notify_all();
    }
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return frames.size() >= n; });
    }
};

}  // namespace

class PlyRecordingTest : public QObject {
    Q_OBJECT

private slots:
    void fiveFramesBecomeFiveFiles();
};

void PlyRecordingTest::fiveFramesBecomeFiveFiles() {
    kor3d::sim::Options options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.announce = false;
    kor3d::sim::Camera camera(options);
    std::string error;
    QVERIFY2(camera.start(&error), error.c_str());
    uint8_t handle = KOR3D_NO_DEVICE;
    QCOMPARE(int(KOR3D_ConnectByEthernet("127.0.0.1", camera.port(), &handle)), int(KOR3D_OK));
    Clouds clouds;
    QCOMPARE(int(KOR3D_SetOutputCallBack(&Clouds::onEvent, handle, &clouds)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_SetOutputDataType(handle, KOR3D_OUTPUT_FULL_DEPTH)), int(KOR3D_OK));
    QCOMPARE(int(KOR3D_SetPointCloudMode(handle, 1, 0)), int(KOR3D_OK));

    QTemporaryDir dir;
    // The serial text without its first 7 characters prefixes the file names: "0SIM00001+".
    const std::string storage = ply::storagePath(dir.path().toStdString() + "/scan.ply", "KOR3D910SIM00001");
    constexpr uint32_t kFrames = 5;
    FrameQueue<uint8_t> queue(kFrames * ply::kLargestPacket);
    std::atomic<bool> stop{false};
    ply::PlyResult result;
    std::thread writer([&] { result = ply::drainPlyQueue(ply::PlyJob{&queue, storage, kFrames, &stop, nullptr, nullptr}); });

    pointcloud::PointCloudScene scene;
    pointcloud::SceneSettings settings;
    settings.coloring = true;
    const auto mirror = pointcloud::Mirror::Horizontal;
    std::vector<uint8_t> packet;
    std::vector<uint32_t> counts;
    for (uint32_t i = 0; i < kFrames; ++i) {
        QCOMPARE(int(KOR3D_SetRunMode(handle, 1)), int(KOR3D_OK));
        QVERIFY(clouds.waitFor(i + 1));
        std::vector<KOR3D_Point3D> frame;
        {
            std::lock_guard<std::mutex> lock(clouds.mutex);
            frame = clouds.frames[i];
        }
        scene.takeFrame(frame.data(), uint32_t(frame.size()), mirror);
        scene.update(settings);
        ply::encodePacket(scene.points().data(), scene.pointCount(), true, false, packet);
        QVERIFY(queue.push(packet.data(), packet.size()));
        counts.push_back(scene.pointCount());
    }
    writer.join();
    KOR3D_DisConnect(handle);

    QCOMPARE(result.written, kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) {
        const std::string path = ply::plyFilePath(storage, i);
        QCOMPARE(QString::fromStdString(path),
                 dir.path() + "/PointCloud/0SIM00001+scan_" + QString::number(i) + ".ply");
        vtkNew<vtkPLYReader> reader;
        reader->SetFileName(path.c_str());
        reader->Update();
        QVERIFY(counts[i] > 100000);  // the simulated room fills most of the image
        QCOMPARE(reader->GetOutput()->GetNumberOfPoints(), vtkIdType(counts[i]));
        // The file holds the cloud as displayed: x mirrored.
        double first[3];
        reader->GetOutput()->GetPoint(0, first);
        QCOMPARE(first[0], double(float(ply::toMillimetres(-clouds.frames[i][0].x) / 1000.0)));
    }
}

QTEST_GUILESS_MAIN(PlyRecordingTest)
#include "tst_ply_recording.moc"
