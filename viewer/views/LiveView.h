// The live image of the main window: the colour table and the mapping controls (range slider,
// colour bar, thresholds, below- and above-range colours), the drawing of each frame of the
// current device into the image view, the statistics labels, and the pixel read-out and click.
//
// GUI thread only. Frames arrive as immutable shared frames (the device publishes each once); the
// view keeps the ones it shows. The image mutex guards the colour table, the thresholds and the
// two colours against the per-pixel mapping.
#pragma once

#include "core/Frame.h"
#include "views/ColorMap.h"

#include <QImage>
#include <QMutex>
#include <QObject>

#include <cstdint>
#include <vector>

class GlobalParams;
class KOR910Device;
class MyColorSlide;
class MyColorStrip;
class MyView;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

class LiveView : public QObject {
    Q_OBJECT

public:
    // The widgets of the main window's form that the live image drives.
    struct Widgets {
        MyView* view = nullptr;
        MyColorStrip* strip = nullptr;
        MyColorSlide* slide = nullptr;
        QSlider* minSlider = nullptr;
        QSpinBox* minSpinBox = nullptr;
        QSlider* maxSlider = nullptr;
        QSpinBox* maxSpinBox = nullptr;
        QPushButton* minColorBtn = nullptr;
        QPushButton* maxColorBtn = nullptr;
        QLabel* averDistance = nullptr;
        QLabel* maxDistance = nullptr;
        QLabel* minDistance = nullptr;
        QLabel* allAverAmp = nullptr;
        QLabel* validAverAmp = nullptr;
        QLabel* pixelValue = nullptr;
        QLabel* roiState = nullptr;
    };

    LiveView(GlobalParams* params, const Widgets& widgets, QObject* parent = nullptr);

    // ---- State read by recording and the tests ----
    uint32_t outputTypeShown() const { return outputTypeShown_; }
    bool imagePresent() const { return imagePresent_; }
    bool depthDrawn() const { return depthDrawn_; }
    bool fullDepthDrawn() const { return fullDepthDrawn_; }
    bool amplitudeDrawn() const { return amplitudeDrawn_; }
    // The last full-depth and amplitude frames drawn (null before the first).
    kor910::FramePtr distanceFrame() const { return distanceFrame_; }
    kor910::FramePtr amplitudeFrame() const { return amplitudeFrame_; }
    kor910::FramePtr shownFrame() const { return shownFrame_; }
    const std::vector<uint16_t>& distanceCopy() const;
    const std::vector<uint16_t>& amplitudeCopy() const;
    const std::vector<uint16_t>& roiComposite() const { return roiComposite_; }
    const QImage& image() const { return image_; }
    const kor910::color::ColorTable& colorTable() const { return table_; }
    int32_t minThreshold() const { return minThreshold_; }
    int32_t maxThreshold() const { return maxThreshold_; }
    kor910::color::Rgba belowColor() const { return below_; }
    kor910::color::Rgba aboveColor() const { return above_; }
    QMutex& imageMutex() const { return imageMutex_; }

    // Called with each frame a device reports; frames of other than the current device are dropped.
    void ShowImg(KOR910Device* device);
    // Draws a frame of the current device.
    void showFrame(const kor910::FramePtr& frame);

signals:
    // A frame was drawn (the recording hooks onto it), with the statistics of a simple-depth
    // frame: average, maximum and minimum distance, all-pixel and valid-pixel average amplitude.
    // Sent after the device's data mutex is released.
    void frameDrawn(uint type, ushort meanDis, ushort maxDis, ushort minDis, ushort meanAmp, ushort validAmp);

public slots:
    void clickView(uint16_t x, uint16_t y);
    void ChangeColorTabel(double value, bool isMin);
    void on_MinSlider_sliderMoved(int position);
    void on_MinSpinBox_valueChanged(int value);
    void on_MaxSlider_sliderMoved(int position);
    void on_MaxSpinBox_valueChanged(int value);
    void on_MinColorBtn_clicked();
    void on_MaxColorBtn_clicked();

private:
    // Draws the frame; false when there was nothing to draw.
    bool draw(const kor910::FramePtr& frame);
    void showStatistics(uint16_t average, uint16_t max, uint16_t min, uint16_t valid, uint16_t all);
    void showPixel(uint16_t x, uint16_t y, uint16_t value);
    void present();
    // Re-colours the frame on screen after a palette change, from the kept copies.
    void recolourShown();
    void mapFullDepth(uint16_t maxDistance);
    // The drawn ROIs of the current group outlined on a full-depth image.
    void outlineDrawnRois();
    // Pick a colour; false when the dialog was cancelled.
    bool pickColour(kor910::color::Rgba& colour);

    GlobalParams* params_;
    Widgets w_;

    mutable QMutex imageMutex_;
    // Guarded by imageMutex_:
    kor910::color::ColorTable table_;
    int32_t minThreshold_ = 0;
    int32_t maxThreshold_ = 6000;
    kor910::color::Rgba below_{255, 255, 255, 255};
    kor910::color::Rgba above_{255, 255, 255, 255};
    kor910::color::ImageMapper mapper_;

    // The frame on screen (GUI thread).
    uint32_t outputTypeShown_ = kor910::kSimpleDepth;
    bool imagePresent_ = false;
    bool depthDrawn_ = false;
    bool fullDepthDrawn_ = false;
    bool amplitudeDrawn_ = false;
    uint16_t shownMaxDistance_ = 0;
    kor910::FramePtr shownFrame_;
    kor910::FramePtr distanceFrame_;
    kor910::FramePtr amplitudeFrame_;
    std::vector<uint16_t> roiComposite_;
    QImage image_;  // RGB32, 640 x 480
};
