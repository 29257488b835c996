// The point-cloud window on a simulated camera on 127.0.0.1 (run under Xvfb: VTK draws with
// OpenGL): live frames are drawn, five recorded frames become five PLY files that VTK's own
// reader loads with the point counts their headers give, the view rays and the solid-ROI boxes
// follow their check boxes, a ROI in alarm has the alarm colour, the presets move the camera, and the help dialog opens and goes.
#include "PointCloud.h"
#include "PointCouldHelp.h"
#include "PointPickerInteractorStyle.h"
#include "core/FileThread.h"
#include "core/GlobalParams.h"
#include "viewer_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QThread>
#include <QVTKOpenGLNativeWidget.h>
#include <QtTest>

#include <vtkCamera.h>
#include <vtkNew.h>
#include <vtkPLYReader.h>
#include <vtkPolyData.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>
#include <vtkTextActor.h>

namespace {

// The file worker on its own thread, as the program runs it.
struct Worker {
    Recording recording;
    QThread thread;
    FileThread* files = new FileThread(&recording);
    Worker() {
        files->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, files, &QObject::deleteLater);
        thread.start();
    }
    ~Worker() {
        recording.plyStop.store(true);
        recording.pointCloud.wake();
        thread.quit();
        thread.wait();
    }
};

// "element vertex N" of a PLY header.
long headerVertices(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    for (int i = 0; i < 8 && !file.atEnd(); ++i) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith("element vertex ")) return line.mid(15).toLong();
    }
    return -1;
}

}  // namespace

class PointCloudWindowTest : public QObject {
    Q_OBJECT

private slots:
    void liveFramesAndFivePlyFiles();
    void furnitureAndPresets();
};

void PointCloudWindowTest::liveFramesAndFivePlyFiles() {
    auto camera = startCamera("ABCDEFG12345");
    QVERIFY(camera != nullptr);
    camera->updateState([](kor3d::sim::CameraState& s) {
        auto& roi = s.roiGroups[0].solid[2];
        roi.enabled = true;
        roi.rect = {100, 100, 500, 400};
        roi.referenceMm = 3000;
        roi.rangeMaxMm = 6000;
        roi.rangeMinMm = 500;
        // The room is nearer than 5.9 m: seen from 6 m the average has crossed it, the ROI alarms.
        auto& alarmed = s.roiGroups[0].solid[5];
        alarmed = roi;
        alarmed.referenceMm = 6000;
        alarmed.alarmThresholdMm = 5900;
    });
    Worker worker;
    GlobalParams params;
    params.setNotifier(std::make_unique<RecordingNotifier>());
    auto* device = new KOR910Device;
    QCOMPARE(int(device->Connect(QStringLiteral("127.0.0.1"), camera->port())), int(KOR3D_OK));
    params.addDevice(device);
    device->setSerialNumber(QStringLiteral("ABCDEFG12345"));  // read at connection by the main window
    QCOMPARE(int(device->RegisterOutput()), int(KOR3D_OK));
    QCOMPARE(int(device->SetOutputDataType(KOR3D_OUTPUT_FULL_DEPTH)), int(KOR3D_OK));

    PointCloud window(&params, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window turns the point-cloud output on and reads intrinsics and ROIs on the worker.
    QTRY_VERIFY_WITH_TIMEOUT(!device->commands()->busy(), 20000);
    QCOMPARE(int(device->SetRunMode(true)), int(KOR3D_OK));
    params.setContinuousRunning(true);
    QTRY_VERIFY_WITH_TIMEOUT(window.framesDrawn() >= 3, 20000);
    QVERIFY(window.scene().pointCount() > 0);
    // The enabled solid ROI (id 2) has its box once the check box is on.
    QVERIFY(!window.roiBoxShown(2));
    window.findChild<QCheckBox*>(QStringLiteral("checkBox_roiAlarmRangeEnable"))->setChecked(true);
    QVERIFY(window.roiBoxShown(2));
    QVERIFY(window.roiBoxShown(5));
    QVERIFY(!window.roiBoxShown(0));
    // Alarm colour from the solid-ROI record of the frame on screen.
    QTRY_VERIFY_WITH_TIMEOUT(window.roiBoxAlarm(5), 10000);
    QVERIFY(!window.roiBoxAlarm(2));

    // The window records the next five displayed frames (the button's budget questions are passed).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSignalSpy done(worker.files, &FileThread::SavePlyOK);
    const QString chosen = dir.path() + QStringLiteral("/scan.ply");
    QVERIFY(window.startRecording(5, chosen));
    QVERIFY(params.pointCloudStoring());
    QVERIFY(!window.startRecording(5, chosen));  // one recording at a time
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
    QCOMPARE(done.at(0).at(0).toInt(), 5);
    QTRY_VERIFY(!window.storing());
    QVERIFY(!params.pointCloudStoring());
    QCOMPARE(window.collected(), 0u);
    device->SetRunMode(false);
    params.setContinuousRunning(false);
    QTest::qWait(300);  // frames still on their way are drawn first

    // Capture (as Ctrl + right click does) the point in the middle of the view: a marker and the
    // read-out; marker size "20" scales it by 0.2; capture off removes both.
    auto* widget = window.findChild<QVTKOpenGLNativeWidget*>();
    const qreal ratio = widget->devicePixelRatioF();
    PointPickerInteractorStyle* picker = window.picker();
    QVERIFY(picker->capture(int(widget->width() * ratio / 2), int(widget->height() * ratio / 2)));
    QVERIFY(picker->hasMarker());
    QVERIFY(QString::fromUtf8(picker->readout()->GetInput()).startsWith(QStringLiteral("X:")));
    window.findChild<QComboBox*>(QStringLiteral("comboBox_6"))->setCurrentText(QStringLiteral("20"));
    QCOMPARE(picker->markerScale(), 0.2);
    window.findChild<QComboBox*>(QStringLiteral("comboBox_3"))->setCurrentIndex(1);
    QVERIFY(!picker->hasMarker());
    QCOMPARE(QString::fromUtf8(picker->readout()->GetInput()), QString());

    const QDir folder(dir.path() + QStringLiteral("/PointCloud"));
    QStringList files = folder.entryList({QStringLiteral("*.ply")}, QDir::Files, QDir::Name);
    QCOMPARE(files, (QStringList{"12345+scan_0.ply", "12345+scan_1.ply", "12345+scan_2.ply", "12345+scan_3.ply",
                                 "12345+scan_4.ply"}));
    for (const QString& name : files) {
        const QString path = folder.filePath(name);
        const long expected = headerVertices(path);
        QVERIFY2(expected > 0 && expected <= 307200, qPrintable(name));
        vtkNew<vtkPLYReader> reader;
        reader->SetFileName(path.toLocal8Bit().constData());
        reader->Update();
        QCOMPARE(long(reader->GetOutput()->GetNumberOfPoints()), expected);
    }
}

void PointCloudWindowTest::furnitureAndPresets() {
    GlobalParams params;
    params.setNotifier(std::make_unique<RecordingNotifier>());
    PointCloud window(&params, nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // View rays and origin sphere: shown at start, following the check box.
    QVERIFY(window.viewRangeShown());
    auto* view = window.findChild<QCheckBox*>(QStringLiteral("checkBox_viewEnable"));
    view->setChecked(false);
    QVERIFY(!window.viewRangeShown());
    view->setChecked(true);
    QVERIFY(window.viewRangeShown());
    // No ROI enabled: the ROI check box shows no box.
    window.findChild<QCheckBox*>(QStringLiteral("checkBox_roiAlarmRangeEnable"))->setChecked(true);
    for (int k = 0; k < 8; ++k) QVERIFY(!window.roiBoxShown(k));

    // Preset 11: the camera looks at the origin from (1, -1, 0), view-up +Y.
    window.findChild<QComboBox*>(QStringLiteral("comboBox_4"))->setCurrentIndex(11);
    window.findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
    vtkRenderer* renderer = nullptr;
    auto* widget = window.findChild<QVTKOpenGLNativeWidget*>();
    QVERIFY(widget != nullptr);
    renderer = widget->renderWindow()->GetRenderers()->GetFirstRenderer();
    double direction[3];
    renderer->GetActiveCamera()->GetDirectionOfProjection(direction);
    QVERIFY(qAbs(direction[0] + M_SQRT1_2) < 1e-6);
    QVERIFY(qAbs(direction[1] - M_SQRT1_2) < 1e-6);
    QVERIFY(qAbs(direction[2]) < 1e-6);

    // The help dialog: created on first use with the window's language, gone when it closes.
    window.findChild<QPushButton*>(QStringLiteral("pushButton_2"))->click();
    auto* help = window.findChild<PointCouldHelp*>();
    QVERIFY(help != nullptr);
    QVERIFY(help->text().startsWith(QStringLiteral("三维点云操作简单说明：")));
    window.ChangeLanguge(QStringLiteral("EN"));
    QVERIFY(help->text().startsWith(QStringLiteral("Simple description of 3D point cloud operation")));
    help->close();
    QTRY_VERIFY(window.findChild<PointCouldHelp*>() == nullptr);
}

int main(int argc, char** argv) {
    QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
    QApplication app(argc, argv);
    PointCloudWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pointcloud_window.moc"
