// Point-cloud recording: the packet of a displayed frame, the millimetre formatting, the budgets
// and file names, and the writer draining the queue on its own thread, with its files read back
// by VTK's PLY reader.
#include "PlyWriter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <vtkNew.h>
#include <vtkPLYReader.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace kor910::ply;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// A frame of n points on a slanted plane, distinct per point.
std::vector<KOR3D_Point3D> frameOf(uint32_t n) {
    std::vector<KOR3D_Point3D> pts(n);
    for (uint32_t i = 0; i < n; ++i) pts[i] = {(i % 640) * 0.001 - 0.32, 0.24 - (i / 640) * 0.001, 1.0 + i * 0.0001};
    return pts;
}

void push(FrameQueue<uint8_t>& q, const std::vector<uint8_t>& bytes) { QVERIFY(q.push(bytes.data(), bytes.size())); }

std::vector<uint8_t> packetOf(const std::vector<KOR3D_Point3D>& pts) {
    std::vector<uint8_t> p;
    encodePacket(pts.data(), uint32_t(pts.size()), false, false, p);
    return p;
}

}  // namespace

class PlyTest : public QObject {
    Q_OBJECT

private slots:
    void millimetreText_data();
    void millimetreText();
    void packetLayout();
    void budgetsAndTarget();
    void fileNames_data();
    void fileNames();
    void fileOfFewPointsAndOfNone();
    void vtkReadsAFullFrame();
    void stopAfterTenOfAHundred();
    void targetReachedWithoutStop();
    void strayBytesAndBrokenPackets();
    void unwritableFolderIsReported();
};

void PlyTest::millimetreText_data() {
    QTest::addColumn<int>("mm");
    QTest::addColumn<QString>("text");
    QTest::newRow("1234") << 1234 << "1.234";
    QTest::newRow("-5") << -5 << "-0.005";
    QTest::newRow("0") << 0 << "0.000";
    QTest::newRow("999") << 999 << "0.999";
    QTest::newRow("-1000") << -1000 << "-1.000";
    QTest::newRow("65299") << 65299 << "65.299";
    QTest::newRow("100 m and more") << 123456 << "123.456";
    QTest::newRow("smallest") << int(INT32_MIN) << "-2147483.648";
    QTest::newRow("largest") << int(INT32_MAX) << "2147483.647";
}

void PlyTest::millimetreText() {
    QFETCH(int, mm);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(formatMillimetres(int32_t(mm))), text);
}

void PlyTest::packetLayout() {
    // (0.0015, -0.0024, 1.2349) m is 1, -2, 1234 mm: truncated toward zero, big-endian.
    const KOR3D_Point3D p{0.0015, -0.0024, 1.2349};
    std::vector<uint8_t> bytes;
    encodePacket(&p, 1, false, false, bytes);
    const std::vector<uint8_t> expected{0xF5, 0x5F, 0, 0, 0, 14, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE,
                                        0, 0, 0x04, 0xD2, 0x5F, 0xF5};
    QCOMPARE(bytes, expected);

    // Mirrored as displayed: rotation negates x and y.
    encodePacket(&p, 1, true, true, bytes);
    QCOMPARE(std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 14),
             (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}));

    // A full frame is the largest packet; no points is L = 2.
    const auto full = frameOf(640 * 480);
    encodePacket(full.data(), 640 * 480, false, false, bytes);
    QCOMPARE(bytes.size(), kLargestPacket);
    encodePacket(nullptr, 0, false, false, bytes);
    QCOMPARE(bytes, (std::vector<uint8_t>{0xF5, 0x5F, 0, 0, 0, 2, 0x5F, 0xF5}));

    // Coordinates beyond 32-bit millimetres are held at the limits.
    QCOMPARE(toMillimetres(1e12), INT32_MAX);
    QCOMPARE(toMillimetres(-1e12), INT32_MIN);
}

void PlyTest::budgetsAndTarget() {
    QCOMPARE(clampTarget(2500), 2000u);
    QCOMPARE(clampTarget(0), 1u);
    QCOMPARE(clampTarget(-3), 1u);
    QCOMPARE(clampTarget(37), 37u);
    QCOMPARE(memoryBudget(10000000000ull), 7000000000ull);
    QCOMPARE(memoryFrames(7000000000ull), 1898ull);  // 1,750,000,000 / 921,600
    QCOMPARE(diskUnits(1044480ull * 100), 90ull);
    QCOMPARE(diskUnits(1044480ull * 100 + 1044479), 90ull);
    QCOMPARE(diskUnits(0), 0ull);
}

void PlyTest::fileNames_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("storage");
    QTest::addColumn<QString>("second");
    QTest::newRow("drive path") << "D:/data/scan.ply" << "ABCDEFG12345" << "D:/data/12345+scan.ply"
                                << "D:/data/PointCloud/12345+scan_1.ply";
    QTest::newRow("unix path, two dots") << "/tmp/x/a.b.ply" << "KOR3D91SN7" << "/tmp/x/SN7+a.b.ply"
                                         << "/tmp/x/PointCloud/SN7+a_1.ply";
    QTest::newRow("short serial") << "/r/s.ply" << "ABC" << "/r/+s.ply" << "/r/PointCloud/+s_1.ply";
    QTest::newRow("no folder") << "s.ply" << "ABCDEFG1" << "1+s.ply" << "PointCloud/1+s_1.ply";
}

void PlyTest::fileNames() {
    QFETCH(QString, chosen);
    QFETCH(QString, serial);
    QFETCH(QString, storage);
    QFETCH(QString, second);
    const std::string s = storagePath(chosen.toStdString(), serial.toStdString());
    QCOMPARE(QString::fromStdString(s), storage);
    QCOMPARE(QString::fromStdString(plyFilePath(s, 1)), second);
}

void PlyTest::fileOfFewPointsAndOfNone() {
    QTemporaryDir dir;
    const std::string storage = dir.path().toStdString() + "/12345+scan.ply";
    FrameQueue<uint8_t> q(1000);
    const KOR3D_Point3D p[2] = {{0.0015, -0.0024, 1.2349}, {-0.005, 0.0, 100.5}};
    std::vector<uint8_t> bytes;
    encodePacket(p, 2, false, false, bytes);
    push(q, bytes);
    encodePacket(nullptr, 0, false, false, bytes);
    push(q, bytes);
    std::atomic<bool> stop{true};
    std::atomic<uint32_t> written{0};
    PlyJob job{&q, storage, 2, &stop, nullptr, &written};
    const PlyResult r = drainPlyQueue(job);
    QCOMPARE(r.written, 2u);
    QCOMPARE(written.load(), 2u);
    QCOMPARE(q.capacity(), size_t(1));
    QCOMPARE(QString::fromStdString(readAll(dir.path().toStdString() + "/PointCloud/12345+scan_0.ply")),
             QString("ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
                     "property float z\nend_header\n0.001 -0.002 1.234\n-0.005 0.000 100.500\n"));
    QCOMPARE(QString::fromStdString(readAll(dir.path().toStdString() + "/PointCloud/12345+scan_1.ply")),
             QString("ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nproperty float y\n"
                     "property float z\nend_header\n"));
}

void PlyTest::vtkReadsAFullFrame() {
    QTemporaryDir dir;
    const std::string storage = dir.path().toStdString() + "/SN+full.ply";
    FrameQueue<uint8_t> q(kLargestPacket * 2);
    const auto full = frameOf(640 * 480);
    push(q, packetOf(full));
    const auto few = frameOf(5);
    push(q, packetOf(few));
    std::atomic<bool> stop{false};
    PlyJob job{&q, storage, 2, &stop, nullptr, nullptr};
    QCOMPARE(drainPlyQueue(job).written, 2u);

    const std::vector<std::pair<std::string, const std::vector<KOR3D_Point3D>*>> files{
        {plyFilePath(storage, 0), &full}, {plyFilePath(storage, 1), &few}};
    for (const auto& [path, pts] : files) {
        vtkNew<vtkPLYReader> reader;
        QVERIFY(reader->CanReadFile(path.c_str()));
        reader->SetFileName(path.c_str());
        reader->Update();
        vtkPolyData* data = reader->GetOutput();
        QCOMPARE(data->GetNumberOfPoints(), vtkIdType(pts->size()));
        for (const size_t i : {size_t(0), pts->size() / 2, pts->size() - 1}) {
            double xyz[3];
            data->GetPoint(vtkIdType(i), xyz);
            QCOMPARE(xyz[0], double(float(toMillimetres((*pts)[i].x) / 1000.0)));
            QCOMPARE(xyz[2], double(float(toMillimetres((*pts)[i].z) / 1000.0)));
        }
    }
}

// The user asks for 100 frames and stops after 10 were displayed: the writer writes the 10 queued
// files, reports 10 and leaves the queue empty.
void PlyTest::stopAfterTenOfAHundred() {
    QTemporaryDir dir;
    const std::string storage = dir.path().toStdString() + "/SN+rec.ply";
    const auto pts = frameOf(1000);
    FrameQueue<uint8_t> q(packetOf(pts).size() * 100);
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> written{0};
    PlyResult result;
    std::thread writer([&] { result = drainPlyQueue(PlyJob{&q, storage, 100, &stop, nullptr, &written}); });
    PlyRecorder recorder;
    recorder.start(100);
    for (int i = 0; i < 10; ++i) QVERIFY(recorder.frameShown(pts.data(), 1000, false, false, q));
    recorder.stop();
    QVERIFY(!recorder.frameShown(pts.data(), 1000, false, false, q));  // nothing after the stop
    stop = true;
    q.wake();
    writer.join();
    recorder.finished();
    QCOMPARE(result.written, 10u);
    QCOMPARE(result.failed, 0u);
    QCOMPARE(written.load(), 10u);
    QCOMPARE(q.count(), size_t(0));
    for (uint32_t i = 0; i < 10; ++i) QVERIFY(exists(plyFilePath(storage, i)));
    QVERIFY(!exists(plyFilePath(storage, 10)));
    QVERIFY(!recorder.storing());
    QCOMPARE(recorder.collected(), 0u);
}

// With the target reached the window pushes no more frames and the writer finishes on its own.
void PlyTest::targetReachedWithoutStop() {
    QTemporaryDir dir;
    const std::string storage = dir.path().toStdString() + "/SN+rec.ply";
    const auto pts = frameOf(10);
    FrameQueue<uint8_t> q(packetOf(pts).size() * 3);
    std::atomic<bool> stop{false};
    PlyResult result;
    std::thread writer([&] { result = drainPlyQueue(PlyJob{&q, storage, 3, &stop, nullptr, nullptr}); });
    PlyRecorder recorder;
    recorder.start(3);
    int pushed = 0;
    for (int i = 0; i < 5; ++i) pushed += recorder.frameShown(pts.data(), 10, false, false, q) ? 1 : 0;
    QCOMPARE(pushed, 3);
    QCOMPARE(recorder.collected(), 3u);
    writer.join();  // returns on its own after the third file
    QCOMPARE(result.written, 3u);
    QVERIFY(!exists(plyFilePath(storage, 3)));

    // A queue too small for a packet drops it whole and does not count it.
    FrameQueue<uint8_t> tiny(10);
    recorder.start(2);
    QVERIFY(!recorder.frameShown(pts.data(), 10, false, false, tiny));
    QCOMPARE(recorder.collected(), 0u);
    QCOMPARE(tiny.count(), size_t(0));
}

void PlyTest::strayBytesAndBrokenPackets() {
    QTemporaryDir dir;
    const std::string storage = dir.path().toStdString() + "/SN+rec.ply";
    const auto good = packetOf(frameOf(3));
    std::vector<uint8_t> badTail(good.begin(), good.end() - 1);
    badTail.push_back(0x00);  // last byte of the tail wrong
    auto badLength = good;
    badLength[2] = 0x7F;  // far beyond the largest packet
    FrameQueue<uint8_t> q(4096);
    push(q, {0x01, 0x02});  // two bytes that are no head: skipped together
    push(q, good);           // file 0
    push(q, badLength);      // skipped by one byte ...
    push(q, {0x00});         // ... so the next packet is an even distance on again
    push(q, good);           // file 1
    push(q, badTail);
    push(q, {0x00});
    push(q, good);           // file 2
    push(q, badTail);
    push(q, good);           // an odd distance on: heads are looked for two bytes at a time, lost
    push(q, {0xF5});         // a remainder shorter than any packet
    std::atomic<bool> stop{true};
    const PlyResult r = drainPlyQueue(PlyJob{&q, storage, 100, &stop, nullptr, nullptr});
    QCOMPARE(r.written, 3u);
    QVERIFY(!exists(plyFilePath(storage, 3)));
    QCOMPARE(readAll(plyFilePath(storage, 2)), readAll(plyFilePath(storage, 0)));
    QCOMPARE(q.count(), size_t(0));
}

void PlyTest::unwritableFolderIsReported() {
    QTemporaryDir dir;
    // The folder "PointCloud" cannot be made: a file of that name is in the way.
    std::ofstream(dir.path().toStdString() + "/PointCloud") << "x";
    const std::string storage = dir.path().toStdString() + "/SN+rec.ply";
    FrameQueue<uint8_t> q(4096);
    push(q, packetOf(frameOf(2)));
    push(q, packetOf(frameOf(2)));
    std::atomic<bool> stop{true};
    const PlyResult r = drainPlyQueue(PlyJob{&q, storage, 2, &stop, nullptr, nullptr});
    QCOMPARE(r.written, 0u);
    QCOMPARE(r.failed, 2u);
}

QTEST_GUILESS_MAIN(PlyTest)
#include "tst_ply.moc"
