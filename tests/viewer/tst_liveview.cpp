// The live image against a simulated camera on 127.0.0.1: frames of the current device drawn
// through the colour mapping, statistics and pixel read-out, pixel clicks, frames of another
// device dropped, simple depth leaving the image alone, and the threshold controls' limits.
#include "views/ColorMap.h"
#include "views/LiveView.h"
#include "views/MyColorSlide.h"
#include "views/MyColorStrip.h"
#include "views/MyView.h"
#include "viewer_support.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

namespace {

// The Panel holds real widgets for LiveView to drive. The min controls span 0–5999 and the max
// controls 1–15000, starting at 6000, so the thresholds begin at 0 and 6000, as fullDepthParams
// assumes in the first test.
struct Panel {
    MyView view;
    MyColorStrip strip;
    MyColorSlide slide;
    QSlider minSlider, maxSlider;
    QSpinBox minSpin, maxSpin;
    QLabel aver, max, min, all, valid, pixel, roi;

    Panel() {
        minSlider.setRange(0, 5999);
        minSpin.setRange(0, 5999);
        maxSlider.setRange(1, 15000);
        maxSpin.setRange(1, 15000);
        maxSlider.setValue(6000);
        maxSpin.setValue(6000);
    }
    // The pointers go into this Panel, so it must outlive the LiveView. In Live, panel is declared
    // before live and is therefore destroyed after it.
    LiveView::Widgets widgets() {
        LiveView::Widgets w;
        w.view = &view;
        w.strip = &strip;
        w.slide = &slide;
        w.minSlider = &minSlider;
        w.minSpinBox = &minSpin;
        w.maxSlider = &maxSlider;
        w.maxSpinBox = &maxSpin;
        w.averDistance = &aver;
        w.maxDistance = &max;
        w.minDistance = &min;
        w.allAverAmp = &all;
        w.validAverAmp = &valid;
        w.pixelValue = &pixel;
        w.roiState = &roi;
        return w;
    }
};

// A device on a simulated camera, made current, with one frame of the given kind delivered.
struct Live {
    // The members are built in declaration order: live needs params and panel to exist first, and
    // it is destroyed before them.
    std::unique_ptr<kor3d::sim::Camera> camera = startCamera();
    GlobalParams params;
    // The device is raw. start hands it to params through addDevice, and a test that never calls
    // start must delete it itself.
    KOR910Device* device = new KOR910Device;
    Panel panel;
    LiveView live{&params, panel.widgets()};

    bool start(uint8_t type) {
        params.setNotifier(std::make_unique<RecordingNotifier>());
        if (!camera || device->Connect(QStringLiteral("127.0.0.1"), camera->port()) != KOR3D_OK) return false;
        params.addDevice(device);
        // The connection is queued, so ShowImg reaches the LiveView only when the event loop runs,
        // inside the spy's wait in measureOnce.
        QObject::connect(device, &KOR910Device::ShowImg, &live, &LiveView::ShowImg, Qt::QueuedConnection);
        // The result is false if registering or setting the type fails, even though params already
        // holds the device by then.
        return device->RegisterOutput() == KOR3D_OK && device->SetOutputDataType(type) == KOR3D_OK;
    }
    bool measureOnce() {
        // The spy is made before SingleMeasure so that a frame drawn quickly is not missed. The
        // wait gives up after 5 s.
        QSignalSpy drawn(&live, &LiveView::frameDrawn);
        if (device->SingleMeasure() != KOR3D_OK) return false;
        return drawn.wait(5000);
    }
};

}  // namespace

class LiveViewTest : public QObject {
    Q_OBJECT

private slots:
    // KOR910Device* must be registered as a meta type to travel through the queued ShowImg
    // connection.
    void initTestCase() { qRegisterMetaType<KOR910Device*>(); }
    void fullDepthFrameIsMappedAndShown();
    void amplitudeFrameUsesItsOwnRange();
    void clickBeforeFirstFrameDoesNothing();
    void frameOfAnotherDeviceIsDropped();
    void simpleDepthLeavesImageAlone();
    void thresholdsLimitEachOther();
    void paletteChangeRecoloursStoppedFrame();
};

void LiveViewTest::fullDepthFrameIsMappedAndShown() {
    Live t;
    QVERIFY(t.start(KOR3D_OUTPUT_FULL_DEPTH));
    QVERIFY(t.measureOnce());
    QCOMPARE(t.live.outputTypeShown(), uint32_t(kor910::kFullDepth));
    QVERIFY(t.live.imagePresent() && t.live.fullDepthDrawn() && t.live.depthDrawn());
    const kor910::FrameStatistics s = t.device->statistics();
    const std::vector<uint16_t> frame = t.device->latestFrame()->distance;
    QCOMPARE(t.live.distanceCopy(), frame);
    // The thresholds 0 and 6000 are the Panel's starting min and max values.
    const auto p = kor910::color::fullDepthParams(s.maxDistance, 0, 6000, t.live.belowColor(), t.live.aboveColor());
    const QImage& image = t.live.image();
    // The check samples every 7th row and every 5th column of the 640×480 frame. QFAIL names the
    // first pixel that differs.
    for (int y = 0; y < 480; y += 7) {
        for (int x = 0; x < 640; x += 5) {
            const uint32_t expected = kor910::color::mapPixel(frame[y * 640 + x], t.live.colorTable().packed().data(), p);
            if (image.pixel(x, y) != expected) QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(!t.panel.view.pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(t.panel.max.text(), QString::number(s.maxDistance));
    QCOMPARE(t.panel.aver.text(), QString::number(s.averageDistance));
    // Before any click, the read-out shows the centre pixel, 320,240.
    QCOMPARE(t.panel.pixel.text(), QStringLiteral("(320,240,%1)").arg(frame[240 * 640 + 320]));

    t.live.clickView(10, 20);
    QCOMPARE(t.panel.pixel.text(), QStringLiteral("(10,20,%1)").arg(frame[20 * 640 + 10]));
    // A click also moves the device's selected point, not just the label.
    QCOMPARE(t.device->selectedX(), uint16_t(10));
}

void LiveViewTest::amplitudeFrameUsesItsOwnRange() {
    Live t;
    QVERIFY(t.start(KOR3D_OUTPUT_AMPLITUDE));
    QVERIFY(t.measureOnce());
    QCOMPARE(t.live.outputTypeShown(), uint32_t(kor910::kAmplitude));
    QVERIFY(t.live.amplitudeDrawn() && !t.live.fullDepthDrawn());
    const kor910::FrameStatistics s = t.device->statistics();
    // Amplitude frames are mapped between the frame's own minimum and maximum amplitude, with no
    // threshold spin values involved.
    const auto p = kor910::color::amplitudeParams(s.maxAmplitude, s.minAmplitude, t.live.belowColor());
    const auto& amp = t.live.amplitudeCopy();
    // The check takes every 101st pixel; index i is x = i % 640 and y = i / 640.
    for (int i = 0; i < 640 * 480; i += 101) {
        QCOMPARE(t.live.image().pixel(i % 640, i / 640),
                 kor910::color::mapPixel(amp[i], t.live.colorTable().packed().data(), p));
    }
    QCOMPARE(t.panel.max.text(), QString::number(s.maxAmplitude));
    QCOMPARE(t.panel.aver.text(), QString::number(s.validAverAmplitude));
}

void LiveViewTest::clickBeforeFirstFrameDoesNothing() {
    Live t;
    QVERIFY(t.start(KOR3D_OUTPUT_FULL_DEPTH));
    t.live.clickView(5, 5);
    // With no frame yet, the click is ignored: the selected x stays at its default of 320 and the
    // label stays empty.
    QCOMPARE(t.device->selectedX(), uint16_t(320));
    QVERIFY(t.panel.pixel.text().isEmpty());
}

void LiveViewTest::frameOfAnotherDeviceIsDropped() {
    Live t;
    QVERIFY(t.start(KOR3D_OUTPUT_FULL_DEPTH));
    KOR910Device stranger;
    // The frame comes from a device that params never had, so no image appears.
    t.live.ShowImg(&stranger);
    QVERIFY(!t.live.imagePresent());
}

void LiveViewTest::simpleDepthLeavesImageAlone() {
    Live t;
    QVERIFY(t.start(KOR3D_OUTPUT_FULL_DEPTH));
    QVERIFY(t.measureOnce());
    const QImage before = t.live.image().copy();
    const QString pixel = t.panel.pixel.text();
    QCOMPARE(int(t.device->SetOutputDataType(KOR3D_OUTPUT_SIMPLE_DEPTH)), int(KOR3D_OK));
    QVERIFY(t.measureOnce());
    QCOMPARE(t.live.outputTypeShown(), uint32_t(kor910::kSimpleDepth));
    // The image stays as the full-depth frame left it, while the statistics labels still follow
    // the new frame.
    QCOMPARE(t.live.image(), before);
    QCOMPARE(t.panel.aver.text(), QString::number(t.device->statistics().averageDistance));
    t.live.clickView(1, 1);  // no image in this mode: the read-out stays
    // section(',', 2) compares only the value part, "value)", of the read-out.
    QCOMPARE(t.panel.pixel.text().section(',', 2), pixel.section(',', 2));
}

void LiveViewTest::thresholdsLimitEachOther() {
    Live t;
    const std::unique_ptr<KOR910Device> notAdded(t.device);  // never connected, so params does not own it
    // Raising min to 5999 lifts the max spin box's and max slider's minimum to 6000, one above it,
    // and the min slider follows to 5999.
    t.panel.minSpin.setValue(5999);
    QCOMPARE(t.live.minThreshold(), 5999);
    QCOMPARE(t.panel.maxSpin.minimum(), 6000);
    QCOMPARE(t.panel.maxSlider.minimum(), 6000);
    QCOMPARE(t.panel.minSlider.value(), 5999);
    t.panel.minSpin.setValue(0);
    // Lowering max to 1 caps the min spin box and min slider at 0, one below it.
    t.panel.maxSpin.setValue(1);
    QCOMPARE(t.live.maxThreshold(), 1);
    QCOMPARE(t.panel.minSpin.maximum(), 0);
    QCOMPARE(t.panel.minSlider.maximum(), 0);
}

void LiveViewTest::paletteChangeRecoloursStoppedFrame() {
    Live t;
    QVERIFY(t.start(KOR3D_OUTPUT_FULL_DEPTH));
    QVERIFY(t.measureOnce());
    const QImage before = t.live.image().copy();
    // The stopped frame is recoloured at once with the new palette, without another measurement.
    t.live.ChangeColorTabel(50, true);  // palette from entry 425
    QCOMPARE(t.live.colorTable().start(), 425u);
    QVERIFY(t.live.image() != before);
    // The same value with false would leave an empty range, so both ends stay at 425 and 851.
    t.live.ChangeColorTabel(50, false);  // empty range: refused, table kept
    QCOMPARE(t.live.colorTable().start(), 425u);
    QCOMPARE(t.live.colorTable().end(), 851u);
}

QTEST_MAIN(LiveViewTest)
#include "tst_liveview.moc"
