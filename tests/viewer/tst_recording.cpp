// Recording and settings files: the frame queue's whole-frame drops, the file worker writing
// distance and statistics CSV files from frames of a simulated camera on 127.0.0.1, an early
// stop, and settings files exported from and imported into the simulated camera.
#include "core/DataFiles.h"
#include "core/FileThread.h"
#include "views/LiveView.h"
#include "core/KOR910Device.h"
#include "core/SettingsFile.h"
#include "viewer_support.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <vector>

namespace {

constexpr size_t kFrame = Recording::kFrameElements;

// Each element is seed * 1000 + i % 997, so frames with different seeds differ everywhere. For
// example, seed 2 at i = 1000 gives 2000 + 3 = 2003. Seeds up to 4 stay well inside uint16_t.
std::vector<uint16_t> patternFrame(uint16_t seed) {
    std::vector<uint16_t> frame(kFrame);
    for (size_t i = 0; i < kFrame; ++i) frame[i] = static_cast<uint16_t>(seed * 1000 + i % 997);
    return frame;
}

// The values of a CSV frame file, or an empty vector when its shape is wrong.
std::vector<uint16_t> readCsvFrame(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty vector, which never equals a full frame, so the comparison
    // that uses it fails.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    // 480 lines, each ending in "\n": the split leaves one empty tail.
    if (lines.size() != 481 || !lines.last().isEmpty()) return {};
    std::vector<uint16_t> values;
    for (int row = 0; row < 480; ++row) {
        const QList<QByteArray> cells = lines[row].split(',');
        // A row with a trailing comma splits into 641 cells and is rejected along with any other
        // row that is not exactly 640 values wide.
        if (cells.size() != 640) return {};
        // QByteArray::toUInt yields 0 for a cell that is not a number, so a malformed cell reads
        // as 0 rather than failing the parse.
        for (const QByteArray& cell : cells) values.push_back(static_cast<uint16_t>(cell.toUInt()));
    }
    return values;
}

// A file worker on its own thread, stopped and joined at the end.
struct Worker {
    // The test thread pushes frames into these queues while the FileThread reads them on the
    // worker thread.
    Recording recording;
    QThread thread;
    // It is created without a parent so it can be moved to the worker thread, and deleteLater
    // frees it when the thread finishes, never from the test thread.
    FileThread* files = new FileThread(&recording);

    Worker() {
        // The move happens before start so every queued slot of the file worker runs on the worker
        // thread.
        files->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, files, &QObject::deleteLater);
        thread.start();
    }
    ~Worker() {
        // The destructor blocks until the event loop has ended. Only then are the members
        // destroyed, thread before recording, so the queues outlive the worker's last use of them.
        thread.quit();
        thread.wait();
    }
    // The slot is looked up by its name string and queued onto the worker thread. A name with no
    // matching invokable makes invokeMethod return false, which is ignored here.
    void start(const char* writer) { QMetaObject::invokeMethod(files, writer, Qt::QueuedConnection); }
};

// A connected device on a simulated camera, delivering frames of one kind.
struct LiveCamera {
    // This may be null when the simulated camera cannot start; connect then refuses.
    std::unique_ptr<kor3d::sim::Camera> camera = startCamera();
    KOR910Device device;

    bool connect(uint8_t outputType) {
        if (!camera || device.Connect(QStringLiteral("127.0.0.1"), camera->port()) != KOR3D_OK) return false;
        // The && short-circuits, so the output type is set only after registration succeeded.
        return device.RegisterOutput() == KOR3D_OK && device.SetOutputDataType(outputType) == KOR3D_OK;
    }
};

}  // namespace

class RecordingTest : public QObject {
    Q_OBJECT

private slots:
    // Registering the pointer type lets ShowImg carry its device argument through queued
    // connections and QSignalSpy.
    void initTestCase() { qRegisterMetaType<KOR910Device*>(); }
    void queueDropsWholeFrames_data();
    void queueDropsWholeFrames();
    void oneFullDepthFrameMakesOneFile();
    void threeSimpleDepthFramesMakeHeaderAndThreeLines();
    void earlyStopReportsFilesWritten();
    void fullQueueDropsFrameWithoutCorruptingNext();
    void settingsRoundTripOnCamera();
    void missingKeyIsRefusedAndSendsNothing();
    void importPathChecks_data();
    void importPathChecks();
    void fileHoldsEveryGroupAndKey();
    void memoryBudgetOffersFewerFrames_data();
    void memoryBudgetOffersFewerFrames();
    void frameCountFieldIsKeptInRange();
    void drawnFramesAreQueuedWhileRecording();
};

void RecordingTest::queueDropsWholeFrames_data() {
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("pushes");
    QTest::addColumn<int>("stored");
    // Sizes are in elements. With capacity 10 and frames of 4, two frames use 8, and the third
    // needs 4 while only 2 are free, so it is refused whole and 2 are stored.
    QTest::newRow("exact fit") << 12 << 4 << 3 << 3;
    QTest::newRow("one too many") << 12 << 4 << 4 << 3;
    QTest::newRow("room for less than a frame") << 10 << 4 << 3 << 2;
    QTest::newRow("smaller than a frame") << 3 << 4 << 1 << 0;
}

void RecordingTest::queueDropsWholeFrames() {
    QFETCH(int, capacity);
    QFETCH(int, frame);
    QFETCH(int, pushes);
    QFETCH(int, stored);
    FrameQueue<uint16_t> queue(static_cast<size_t>(capacity));
    int accepted = 0;
    for (int k = 0; k < pushes; ++k) {
        // Frame k is filled with k + 1, so a frame's value tells which push it came from.
        std::vector<uint16_t> data(static_cast<size_t>(frame), static_cast<uint16_t>(k + 1));
        accepted += queue.push(data.data(), data.size()) ? 1 : 0;
    }
    QCOMPARE(accepted, stored);
    QCOMPARE(queue.count(), size_t(stored * frame));
    // Take one out and put one in: it wraps around the end and comes out whole and in order.
    std::vector<uint16_t> out(static_cast<size_t>(frame));
    // The capacity-3 row stores nothing and stops here.
    if (stored > 0) {
        // peek copies the oldest frame without removing it, and pop then discards that many
        // elements.
        QVERIFY(queue.peek(out.data(), out.size()));
        QCOMPARE(out, std::vector<uint16_t>(static_cast<size_t>(frame), 1));
        queue.pop(out.size());
        std::vector<uint16_t> next(static_cast<size_t>(frame), 9);
        // In the exact-fit row the ring is full at elements 0..11. Popping frees 0..3, and this
        // frame lands there, after the end.
        QVERIFY(queue.push(next.data(), next.size()));
        // The remaining original frames must come out in push order before the new one.
        for (int k = 2; k <= stored; ++k) {
            QVERIFY(queue.peek(out.data(), out.size()));
            QCOMPARE(out, std::vector<uint16_t>(static_cast<size_t>(frame), static_cast<uint16_t>(k)));
            queue.pop(out.size());
        }
        QVERIFY(queue.peek(out.data(), out.size()));
        QCOMPARE(out, next);
    }
}

void RecordingTest::oneFullDepthFrameMakesOneFile() {
    LiveCamera cam;
    QVERIFY(cam.connect(KOR3D_OUTPUT_FULL_DEPTH));
    // The spy is attached before SingleMeasure so the single frame cannot be missed.
    QSignalSpy frames(&cam.device, &KOR910Device::ShowImg);
    QCOMPARE(int(cam.device.SingleMeasure()), int(KOR3D_OK));
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 1, 5000);
    const std::vector<uint16_t> frame = cam.device.latestFrame()->distance;

    QTemporaryDir dir;
    Worker worker;
    // The assertion below shows that files go to a Distance folder beside this path, named with
    // the base name plus an index, such as SIM00001+record_0.csv.
    worker.recording.setPath(dir.path() + QStringLiteral("/SIM00001+record.csv"));
    worker.recording.framesToRecord = 1;
    // There is room for two frames, but only one is pushed, matching framesToRecord.
    worker.recording.distance.resize(kFrame * 2);
    QVERIFY(worker.recording.distance.push(frame.data(), frame.size()));
    QSignalSpy saved(worker.files, &FileThread::SaveOK);
    worker.start("DistanceToCsv");
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000);
    // SaveOK's first argument is the number of files written.
    QCOMPARE(saved.at(0).at(0).toInt(), 1);

    const QStringList written = QDir(dir.path() + QStringLiteral("/Distance")).entryList(QDir::Files);
    QCOMPARE(written, QStringList{QStringLiteral("SIM00001+record_0.csv")});
    QCOMPARE(readCsvFrame(dir.path() + QStringLiteral("/Distance/SIM00001+record_0.csv")), frame);
    // After a finished run the distance queue is left with a capacity of one element.
    QCOMPARE(worker.recording.distance.capacity(), size_t(1));
}

void RecordingTest::threeSimpleDepthFramesMakeHeaderAndThreeLines() {
    LiveCamera cam;
    QVERIFY(cam.connect(KOR3D_OUTPUT_SIMPLE_DEPTH));
    QTemporaryDir dir;
    Worker worker;
    const QString path = dir.path() + QStringLiteral("/stats.csv");
    worker.recording.setPath(path);
    worker.recording.framesToRecord = 3;
    // The statistics file is opened on the test thread before any SimpleToCsv call, and it
    // supplies the header line checked below.
    QVERIFY(worker.files->openStatisticsFile());
    QSignalSpy saved(worker.files, &FileThread::SaveOK);

    std::vector<kor910::FrameStatistics> sent;
    // With worker.files as context and a queued connection, this lambda runs on the worker thread.
    // It stops after three frames so later streamed frames queue nothing. The vector is read only
    // after SaveOK.
    QObject::connect(&cam.device, &KOR910Device::ShowImg, worker.files, [&](KOR910Device* device) {
        if (sent.size() >= 3) return;
        const kor910::FrameStatistics s = device->statistics();
        sent.push_back(s);
        // The five statistics go by value, so each written line can be matched against the record
        // kept in sent.
        QMetaObject::invokeMethod(worker.files, "SimpleToCsv", Qt::QueuedConnection, Q_ARG(ushort, s.averageDistance),
                                  Q_ARG(ushort, s.maxDistance), Q_ARG(ushort, s.minDistance),
                                  Q_ARG(ushort, s.allAverAmplitude), Q_ARG(ushort, s.validAverAmplitude));
    }, Qt::QueuedConnection);
    QCOMPARE(int(cam.device.SetRunMode(true)), int(KOR3D_OK));
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000);
    // Streaming is stopped once the three lines are saved.
    cam.device.SetRunMode(false);
    QCOMPARE(saved.at(0).at(0).toInt(), 3);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 5);  // header, three lines, empty tail
    QCOMPARE(lines[0], QByteArray("SaveTime,MeanDistance,MaxDistance,MinDistance,MeanAmplitude,ValidMeanAmplitude,"));
    for (int k = 0; k < 3; ++k) {
        const QList<QByteArray> cells = lines[k + 1].split(',');
        // Six fields, each followed by a comma, leave an empty seventh cell, just as the header
        // ends with a comma.
        QCOMPARE(cells.size(), 7);
        // The timestamp has a day without a leading zero and two spaces before the hour.
        QVERIFY(QDateTime::fromString(QString::fromLatin1(cells[0]), QStringLiteral("yyyy/MM/d  hh:mm:ss")).isValid());
        QCOMPARE(cells[1].toUInt(), uint(sent[k].averageDistance));
        QCOMPARE(cells[2].toUInt(), uint(sent[k].maxDistance));
        QCOMPARE(cells[3].toUInt(), uint(sent[k].minDistance));
        QCOMPARE(cells[6], QByteArray());
    }
}

void RecordingTest::earlyStopReportsFilesWritten() {
    QTemporaryDir dir;
    Worker worker;
    worker.recording.setPath(dir.path() + QStringLiteral("/early.csv"));
    worker.recording.framesToRecord = 5;
    // framesToRecord is 5, but only two frames are queued, so the worker would keep waiting
    // without the stop below.
    worker.recording.distance.resize(kFrame * 5);
    for (uint16_t k = 0; k < 2; ++k) {
        const auto frame = patternFrame(k);
        QVERIFY(worker.recording.distance.push(frame.data(), frame.size()));
    }
    QSignalSpy saved(worker.files, &FileThread::SaveOK);
    worker.start("DistanceToCsv");
    // A frameCounter of 2 means both queued frames have been written.
    QTRY_COMPARE_WITH_TIMEOUT(worker.files->frameCounter(), 2u, 10000);
    worker.files->CloseSaveToCSV();  // the GUI calls it directly
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000);
    // The run ends at two of five frames, and SaveOK reports the two files written.
    QCOMPARE(saved.at(0).at(0).toInt(), 2);
    // A distance run creates no Amplitude folder.
    QCOMPARE(QDir(dir.path() + QStringLiteral("/Amplitude")).exists(), false);
    QCOMPARE(QDir(dir.path() + QStringLiteral("/Distance")).entryList(QDir::Files).size(), 2);
}

void RecordingTest::fullQueueDropsFrameWithoutCorruptingNext() {
    QTemporaryDir dir;
    Worker worker;
    worker.recording.setPath(dir.path() + QStringLiteral("/amp.data.csv"));
    worker.recording.framesToRecord = 3;
    // Room for two frames and a bit: the third push does not fit and is dropped whole.
    worker.recording.amplitude.resize(kFrame * 2 + 100);
    const auto a = patternFrame(1), b = patternFrame(2), c = patternFrame(3), d = patternFrame(4);
    QVERIFY(worker.recording.amplitude.push(a.data(), a.size()));
    QVERIFY(worker.recording.amplitude.push(b.data(), b.size()));
    // The refused push leaves the queue holding exactly a and b, with c discarded whole.
    QVERIFY(!worker.recording.amplitude.push(c.data(), c.size()));
    QSignalSpy saved(worker.files, &FileThread::SaveOK);
    worker.start("GrayscaleToCsv");
    // Waiting until a and b are written means the queue is empty before d is pushed. Its head then
    // sits at 2 * kFrame, so d fills the last 100 elements and continues from the start.
    QTRY_COMPARE_WITH_TIMEOUT(worker.files->frameCounter(), 2u, 10000);
    QVERIFY(worker.recording.amplitude.push(d.data(), d.size()));  // wraps around the ring's end
    // The worker picks up d only when prompted again.
    worker.start("drain");  // as the GUI does after each push
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000);
    QCOMPARE(saved.at(0).at(0).toInt(), 3);
    // The file stem stops at the first dot of amp.data.csv, giving amp_0 to amp_2. The third file
    // holds d, so the refused c never reached disk.
    const QString folder = dir.path() + QStringLiteral("/Amplitude/");
    QCOMPARE(readCsvFrame(folder + QStringLiteral("amp_0.csv")), a);
    QCOMPARE(readCsvFrame(folder + QStringLiteral("amp_1.csv")), b);
    QCOMPARE(readCsvFrame(folder + QStringLiteral("amp_2.csv")), d);
}

void RecordingTest::settingsRoundTripOnCamera() {
    LiveCamera cam;
    QVERIFY(cam.connect(KOR3D_OUTPUT_FULL_DEPTH));
    const uint8_t h = cam.device.handle();
    // A no-op pause keeps the reads and writes from waiting between commands.
    const auto noPause = [] {};

    kor910::SettingsRecord wanted;
    // Starting from the camera's current values keeps every untouched field at what the camera
    // already accepts.
    QVERIFY(kor910::readSettingsFromDevice(h, wanted, noPause));
    wanted.outputDataType = 0;
    wanted.measureMode = 3;
    wanted.offset = -25;
    wanted.integTime = 777;
    wanted.inputs[1].function = 2;
    wanted.outputs[2].polarity = 1;
    wanted.roiGroup = 1;
    wanted.rois[5] = {10, 20, 300, 200, 1};
    wanted.smoothType = 1;
    wanted.smoothTimes = 3;
    wanted.kalmanEnable = 1;
    wanted.kalmanK = 0.25;
    wanted.kalmanNumber = 5;
    wanted.kalmanThreshold = 40;
    QVERIFY(kor910::applySettingsToDevice(h, wanted, noPause));
    kor910::SettingsRecord onCamera;
    // The file is compared against what the camera reports after the write, not against wanted.
    QVERIFY(kor910::readSettingsFromDevice(h, onCamera, noPause));

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/camera.ini");
    Worker worker;
    // settings() returns a reference, so assigning to it sets the record SaveInI will write.
    worker.files->settings() = onCamera;
    QSignalSpy remind(worker.files, &FileThread::Remind);
    QMetaObject::invokeMethod(worker.files, "SaveInI", Qt::QueuedConnection, Q_ARG(QString, path));
    QTRY_COMPARE_WITH_TIMEOUT(remind.count(), 1, 5000);
    // A first Remind argument of true means the export succeeded.
    QCOMPARE(remind.at(0).at(0).toBool(), true);

    // Change the camera, then import the file back.
    kor910::SettingsRecord other = onCamera;
    other.measureMode = 1;
    other.offset = 0;
    other.rois[5] = {0, 0, 10, 10, 0};
    other.kalmanK = 0.5;
    // The camera is moved away from the saved values so the restore below is visible.
    QVERIFY(kor910::applySettingsToDevice(h, other, noPause));
    // Clearing the record makes the equality below prove the values came from the file.
    worker.files->settings() = kor910::SettingsRecord{};
    QSignalSpy loaded(worker.files, &FileThread::ReadInIOK);
    QMetaObject::invokeMethod(worker.files, "ReadInI", Qt::QueuedConnection, Q_ARG(QString, path));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 5000);
    QVERIFY(worker.files->settings() == onCamera);
    QVERIFY(kor910::applySettingsToDevice(h, worker.files->settings(), noPause));
    kor910::SettingsRecord restored;
    QVERIFY(kor910::readSettingsFromDevice(h, restored, noPause));
    QVERIFY(restored == onCamera);
    // These spot checks confirm that a negative offset and the ROI's right edge survive the file
    // and the camera.
    QCOMPARE(restored.offset, int16_t(-25));
    QCOMPARE(restored.rois[5].right, uint16_t(300));
}

void RecordingTest::missingKeyIsRefusedAndSendsNothing() {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/cut.ini");
    kor910::SettingsRecord record;
    record.kalmanThreshold = 99;
    // A complete file is written first, then one key is removed. The QSettings scope ends before
    // the import so the change is written out.
    QVERIFY(kor910::writeSettingsFile(path, record));
    {
        QSettings s(path, QSettings::IniFormat);
        s.remove(QStringLiteral("FILTER_SETTING/Kalman_Filter_Threshold"));
    }
    LiveCamera cam;
    QVERIFY(cam.connect(KOR3D_OUTPUT_FULL_DEPTH));
    // The heartbeat is stopped and the log cleared, so any command the camera receives from here
    // on would come from the import.
    cam.device.StopHeartbeat();
    cam.camera->clearCommands();

    Worker worker;
    const kor910::SettingsRecord before = worker.files->settings();
    QSignalSpy remind(worker.files, &FileThread::Remind);
    QSignalSpy loaded(worker.files, &FileThread::ReadInIOK);
    QMetaObject::invokeMethod(worker.files, "ReadInI", Qt::QueuedConnection, Q_ARG(QString, path));
    QTRY_COMPARE_WITH_TIMEOUT(remind.count(), 1, 5000);
    // A refused import reports false with its warning text, emits no ReadInIOK, leaves the record
    // untouched and sends the camera nothing.
    QCOMPARE(remind.at(0).at(0).toBool(), false);
    QCOMPARE(remind.at(0).at(1).toString(), QStringLiteral("配置参数丢失，导入失败!"));
    QCOMPARE(loaded.count(), 0);
    QVERIFY(worker.files->settings() == before);
    QVERIFY(cam.camera->commands().empty());
}

void RecordingTest::importPathChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("warning");
    // The suffix must be exactly lowercase .ini. A good path yields an empty warning, while
    // missing files and an empty path each get their own warning.
    QTest::newRow("good") << "a.ini" << true << "";
    QTest::newRow("capitals") << "a.INI" << true << "请正确选择配置文件!";
    QTest::newRow("other suffix") << "a.txt" << true << "请正确选择配置文件!";
    QTest::newRow("missing") << "gone.ini" << false << "文件不存在!";
    QTest::newRow("none chosen") << "" << false << "文件未选择!";
}

void RecordingTest::importPathChecks() {
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    // An empty name stays a null path instead of becoming the directory itself.
    const QString path = name.isEmpty() ? QString() : dir.path() + QLatin1Char('/') + name;
    // writeSettingsFile accepts any suffix, so the suffix rows test only checkImportPath.
    if (create) QVERIFY(kor910::writeSettingsFile(path, kor910::SettingsRecord{}));
    QCOMPARE(kor910::checkImportPath(path), warning);
}

void RecordingTest::fileHoldsEveryGroupAndKey() {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/order.ini");
    QVERIFY(kor910::writeSettingsFile(path, kor910::SettingsRecord{}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList seen;
    QString group;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // A "[NAME]" line sets the group, and each key=value line is recorded as group/key, the
        // same form as settingsKeys.
        if (line.startsWith(QLatin1Char('['))) group = line.mid(1, line.size() - 2);
        else if (line.contains(QLatin1Char('='))) seen << group + QLatin1Char('/') + line.section(QLatin1Char('='), 0, 0);
    }
    QStringList expected;
    for (const QString& key : kor910::settingsKeys()) expected << key;
    // Matching sizes plus matching sorted lists mean the same keys with the same multiplicity.
    QCOMPARE(seen.size(), expected.size());
    // QSettings orders groups and keys its own way; every key is there once, in its group.
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);
}

void RecordingTest::memoryBudgetOffersFewerFrames_data() {
    QTest::addColumn<uint>("wanted");
    QTest::addColumn<uint>("type");
    QTest::addColumn<double>("budget");
    QTest::addColumn<uint>("offered");
    // offered is 0 when the wanted count fits and also when not one frame fits. Otherwise it is
    // the lower count to propose.
    QTest::newRow("fits") << 10u << uint(KOR3D_OUTPUT_FULL_DEPTH) << 10 * 614400.0 << 0u;
    QTest::newRow("depth: half the budget in frames") << 11u << uint(KOR3D_OUTPUT_FULL_DEPTH) << 10 * 614400.0 << 10u;
    QTest::newRow("amplitude: the budget in frames") << 11u << uint(KOR3D_OUTPUT_AMPLITUDE) << 10 * 614400.0 << 10u;
    QTest::newRow("no room at all") << 1u << uint(KOR3D_OUTPUT_AMPLITUDE) << 1000.0 << 0u;
}

void RecordingTest::memoryBudgetOffersFewerFrames() {
    QFETCH(uint, wanted);
    QFETCH(uint, type);
    QFETCH(double, budget);
    QFETCH(uint, offered);
    QCOMPARE(DataFiles::framesWithinMemory(wanted, type, budget), offered);
    QCOMPARE(DataFiles::diskUnits(1044480 * 10), 9.0);
}

void RecordingTest::frameCountFieldIsKeptInRange() {
    GlobalParams params;
    QLineEdit count;
    QCheckBox currentOnly;
    QPushButton button;
    DataFiles::Widgets w;
    w.saveCount = &count;
    w.currentOnly = &currentOnly;
    w.button = &button;
    // Only the widgets are needed here, so both other collaborators are null.
    DataFiles files(&params, nullptr, nullptr, w);
    // 10001 is clamped to 10000 and -4 is raised to 1, yet 0 stays 0, while 250 is kept as typed.
    for (auto [typed, shown] : {std::pair<const char*, const char*>{"10001", "10000"}, {"-4", "1"}, {"0", "0"}, {"250", "250"}}) {
        count.setText(QLatin1String(typed));
        // The handler is called directly and rewrites the line edit's text itself.
        files.on_LinSaveCount_textEdited(count.text());
        QCOMPARE(count.text(), QLatin1String(shown));
    }
    // Checking current-only forces a count of 1 and disables the field, and unchecking enables it
    // again.
    files.on_checkBox_2_clicked(true);
    QCOMPARE(count.text(), QStringLiteral("1"));
    QVERIFY(!count.isEnabled());
    files.on_checkBox_2_clicked(false);
    QVERIFY(count.isEnabled());
}

void RecordingTest::drawnFramesAreQueuedWhileRecording() {
    auto camera = startCamera();
    QVERIFY(camera);
    GlobalParams params;
    // The recording notifier collects notices instead of showing them.
    params.setNotifier(std::make_unique<RecordingNotifier>());
    auto* device = new KOR910Device;
    QCOMPARE(int(device->Connect(QStringLiteral("127.0.0.1"), camera->port())), int(KOR3D_OK));
    // The device is handed to params and is not deleted by this test.
    params.addDevice(device);
    QCOMPARE(int(device->RegisterOutput()), int(KOR3D_OK));
    QCOMPARE(int(device->SetOutputDataType(KOR3D_OUTPUT_FULL_DEPTH)), int(KOR3D_OK));
    LiveView live(&params, LiveView::Widgets{});
    connect(device, &KOR910Device::ShowImg, &live, &LiveView::ShowImg, Qt::QueuedConnection);
    QPushButton button;
    DataFiles::Widgets w;
    w.button = &button;
    // DataFiles receives the live view so it can take frames as they are drawn.
    DataFiles files(&params, nullptr, &live, w);
    files.recording().distance.resize(kFrame * 3);
    files.recording().framesToRecord = 2;
    // Recording is switched on before the first frame arrives.
    params.setDataRecording(true);
    std::vector<std::vector<uint16_t>> drawn;
    // Each drawn distance image is copied at draw time so it can be compared with what was queued.
    connect(&live, &LiveView::frameDrawn, this, [&] { drawn.push_back(live.distanceCopy()); });

    // Three drawn frames, of which the two to record are queued, each as it was drawn.
    for (int k = 0; k < 3; ++k) {
        // One measurement at a time, waiting for its drawing, keeps the three frames from being
        // merged into one delivery.
        QCOMPARE(int(device->SingleMeasure()), int(KOR3D_OK));
        QTRY_COMPARE_WITH_TIMEOUT(drawn.size(), size_t(k + 1), 5000);
    }
    // The third frame is drawn but not queued, because framesToRecord is 2.
    QCOMPARE(files.collected(), 2u);
    QCOMPARE(files.recording().distance.count(), kFrame * 2);
    std::vector<uint16_t> out(kFrame);
    // The queued frames must equal the first two drawn, in the same order.
    for (int k = 0; k < 2; ++k) {
        QVERIFY(files.recording().distance.peek(out.data(), out.size()));
        QCOMPARE(out, drawn[static_cast<size_t>(k)]);
        files.recording().distance.pop(out.size());
    }
}

QTEST_MAIN(RecordingTest)
#include "tst_recording.moc"
