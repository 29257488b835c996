/*
 * Turns camera frames into the shown image, statistic labels, pixel readout and ROI outlines; each
 * frame type (simple depth, full depth, amplitude, ROI) updates a different mix of these. The
 * colour and threshold slots write the colour table, thresholds and below/above colours, and the
 * mapping reads them, both under imageMutex_. The last frame of each kind stays held by shared
 * pointer, so recolouring and clicks can read its values. Any widget in w_ may be null, and every
 * use checks it.
 */
#include "views/LiveView.h"

#include "core/GlobalParams.h"
#include "core/KOR910Device.h"
#include "views/MyColorDialog.h"
#include "views/MyColorSlide.h"
#include "views/MyColorStrip.h"
#include "views/MyView.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

using namespace kor910;
using namespace kor910::color;

namespace {

constexpr size_t kPixels = static_cast<size_t>(kImagePixels);

QString number(uint32_t v) { return QString::number(v); }

}  // namespace

LiveView::LiveView(GlobalParams* params, const Widgets& widgets, QObject* parent)
    : QObject(parent),
      params_(params),
      w_(widgets),
      roiComposite_(kPixels, 0),
      image_(kImageWidth, kImageHeight, QImage::Format_RGB32) {
    // The image stays black until the first full-depth, amplitude or ROI frame is mapped.
    image_.fill(Qt::black);
    if (w_.slide != nullptr) {
        connect(w_.slide, &MyColorSlide::ChangeColorTabel, this, &LiveView::ChangeColorTabel);
        // The strip follows the slide's line only when both widgets exist.
        if (w_.strip != nullptr) connect(w_.slide, &MyColorSlide::ChangeLine, w_.strip, &MyColorStrip::ChangeLine);
    }
    if (w_.view != nullptr) connect(w_.view, &MyView::clickView, this, &LiveView::clickView);
    if (w_.minSlider != nullptr) connect(w_.minSlider, &QSlider::sliderMoved, this, &LiveView::on_MinSlider_sliderMoved);
    if (w_.maxSlider != nullptr) connect(w_.maxSlider, &QSlider::sliderMoved, this, &LiveView::on_MaxSlider_sliderMoved);
    if (w_.minSpinBox != nullptr)
        connect(w_.minSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &LiveView::on_MinSpinBox_valueChanged);
    if (w_.maxSpinBox != nullptr)
        connect(w_.maxSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &LiveView::on_MaxSpinBox_valueChanged);
    if (w_.minColorBtn != nullptr) connect(w_.minColorBtn, &QPushButton::clicked, this, &LiveView::on_MinColorBtn_clicked);
    if (w_.maxColorBtn != nullptr) connect(w_.maxColorBtn, &QPushButton::clicked, this, &LiveView::on_MaxColorBtn_clicked);
}

// ---- Frames ---------------------------------------------------------------------------------------

const std::vector<uint16_t>& LiveView::distanceCopy() const {
    // A blank frame of kPixels zeros, so a click before any frame of that kind still indexes in
    // range.
    static const std::vector<uint16_t> kBlank(kPixels, 0);
    return distanceFrame_ ? distanceFrame_->distance : kBlank;
}

const std::vector<uint16_t>& LiveView::amplitudeCopy() const {
    static const std::vector<uint16_t> kBlank(kPixels, 0);
    return amplitudeFrame_ ? amplitudeFrame_->amplitude : kBlank;
}

void LiveView::mapFullDepth(uint16_t maxDistance) {
    if (!distanceFrame_) return;
    // Held across building the parameters and mapping, so a threshold, colour or table change
    // lands wholly before or after a frame.
    QMutexLocker lock(&imageMutex_);
    const MapParams p = fullDepthParams(maxDistance, minThreshold_, maxThreshold_, below_, above_);
    // Writes kPixels 32-bit words straight into the RGB32 image, relying on kImagePixels being
    // width times height; ImageMapper rebuilds its lookup only when the table or parameters differ
    // from the last call.
    mapper_.map(distanceFrame_->distance.data(), kPixels, reinterpret_cast<uint32_t*>(image_.bits()), table_, p);
}

void LiveView::ShowImg(KOR910Device* device) {
    // Frames from any device other than the current one are ignored.
    if (device == nullptr || device != params_->currentDevice()) return;
    showFrame(device->latestFrame());
}

void LiveView::showFrame(const FramePtr& frame) {
    // frameDrawn is emitted only when draw accepted the frame.
    if (!frame || frame->handle != params_->currentDeviceId()) return;
    if (draw(frame)) {
        const FrameStatistics& stats = frame->stats;
        emit frameDrawn(outputTypeShown_, stats.averageDistance, stats.maxDistance, stats.minDistance,
                        stats.allAverAmplitude, stats.validAverAmplitude);
    }
}

void LiveView::outlineDrawnRois() {
    if (w_.view == nullptr) return;
    w_.view->clearRoiOutlines();
    kor910::roi::RoiTables& tables = params_->roiTables();
    kor910::roi::DrawGroup& group = tables.currentDrawGroup();
    // While the drawing window is closed nothing is being drawn: the marks go with the frame.
    if (!params_->roiWindowOpen()) {
        for (kor910::roi::DrawEntry& e : group) e.drawn = false;
        return;
    }
    // Outlines only the entries of the current group that are marked drawn, for example by the ROI
    // frames below.
    for (int k = 0; k < kRoiCount; ++k) {
        const kor910::roi::DrawEntry& e = group[size_t(k)];
        if (!e.drawn) continue;
        w_.view->setRoiOutline(k, MyView::RoiOutline{true, uint16_t(e.rect.left), uint16_t(e.rect.top),
                                                    uint16_t(e.rect.right), uint16_t(e.rect.bottom)});
    }
}

bool LiveView::draw(const FramePtr& frame) {
    const FrameStatistics& stats = frame->stats;
    outputTypeShown_ = frame->type;
    imagePresent_ = true;
    shownFrame_ = frame;
    const uint16_t x = frame->selectedX, y = frame->selectedY, value = frame->selectedValue;

    switch (outputTypeShown_) {
    // A simple-depth frame has no image: only the labels and pixel readout change, and the ROI
    // state goes off.
    case kSimpleDepth:
        depthDrawn_ = true;
        showStatistics(stats.averageDistance, stats.maxDistance, stats.minDistance, stats.validAverAmplitude,
                       stats.allAverAmplitude);
        showPixel(x, y, value);
        params_->setRoiState(false);
        if (w_.view != nullptr) w_.view->clearRoiOutlines();
        break;
    case kFullDepth:
        // A frame of the wrong size is refused, and the last full-depth frame stays.
        if (frame->distance.size() != kPixels) return false;
        distanceFrame_ = frame;
        // Kept so recolourShown can remap with the same bound.
        shownMaxDistance_ = stats.maxDistance;
        mapFullDepth(stats.maxDistance);
        outlineDrawnRois();
        present();
        depthDrawn_ = fullDepthDrawn_ = true;
        showStatistics(stats.averageDistance, stats.maxDistance, stats.minDistance, stats.validAverAmplitude,
                       stats.allAverAmplitude);
        showPixel(x, y, value);
        break;
    case kAmplitude: {
        if (frame->amplitude.size() != kPixels) return false;
        // Amplitude mapping has no above colour: values at or over the frame's maximum come out
        // black.
        amplitudeFrame_ = frame;
        {
            QMutexLocker lock(&imageMutex_);
            const MapParams p = amplitudeParams(stats.maxAmplitude, stats.minAmplitude, below_);
            mapper_.map(frame->amplitude.data(), kPixels, reinterpret_cast<uint32_t*>(image_.bits()), table_, p);
        }
        present();
        amplitudeDrawn_ = true;
        // Amplitude frames carry no all-pixel average: that label keeps the last depth frame's.
        if (w_.validAverAmp != nullptr) w_.validAverAmp->setText(number(stats.validAverAmplitude));
        if (w_.averDistance != nullptr) w_.averDistance->setText(number(stats.validAverAmplitude));
        if (w_.maxDistance != nullptr) w_.maxDistance->setText(number(stats.maxAmplitude));
        if (w_.minDistance != nullptr) w_.minDistance->setText(number(stats.minAmplitude));
        showPixel(x, y, value);
        if (w_.view != nullptr) w_.view->clearRoiOutlines();
        break;
    }
    case kRoi: {
        const RoiFrameHeader& header = frame->roiHeader;
        const auto& blocks = frame->roiBlocks;
        // Zeroed for each frame so clicks outside every ROI read 0.
        std::fill(roiComposite_.begin(), roiComposite_.end(), 0);
        uint16_t bound = 0;
        // header.count is capped at kRoiCount, and ids out of range are skipped.
        const size_t listed = std::min<size_t>(header.count, kRoiCount);
        for (size_t k = 0; k < listed; ++k) {
            // The bound is the largest maximum among the listed ROIs; for example, maxima 3000 and
            // 4200 give 4200, and values at or over it map to black.
            if (header.ids[k] < kRoiCount) bound = std::max(bound, blocks[header.ids[k]].maxDistance);
        }
        if (w_.view != nullptr) w_.view->clearRoiOutlines();
        {
            QMutexLocker lock(&imageMutex_);
            // Everything outside the ROI rectangles is black, so nothing of the previous frame
            // remains.
            image_.fill(Qt::black);
            const MapParams p = roiParams(bound, minThreshold_, maxThreshold_, below_, above_);
            for (size_t k = 0; k < listed; ++k) {
                const uint8_t id = header.ids[k];
                if (id >= kRoiCount) continue;
                const RoiBlock& roi = blocks[id];
                const int left = roi.rect[0], top = roi.rect[1], right = roi.rect[2], bottom = roi.rect[3];
                // A rectangle outside the image or upside down is not drawn.
                if (right < left || bottom < top || right >= kImageWidth || bottom >= kImageHeight) continue;
                // Example: rect (10, 20, 19, 24) is 10 wide and 5 high, so the block needs at
                // least 50 values, stored row by row.
                const int rw = right - left + 1;
                if (roi.distance.size() < static_cast<size_t>(rw) * static_cast<size_t>(bottom - top + 1)) continue;
                for (int row = top; row <= bottom; ++row) {
                    const uint16_t* src = roi.distance.data() + static_cast<size_t>(row - top) * rw;
                    std::copy(src, src + rw, roiComposite_.begin() + row * kImageWidth + left);
                    auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(row)) + left;
                    // Mapped pixel by pixel with mapPixel, so the mapper's lookup is neither used
                    // nor rebuilt for ROI frames.
                    for (int i = 0; i < rw; ++i) line[i] = mapPixel(src[i], table_.packed().data(), p);
                }
                if (w_.view != nullptr) {
                    w_.view->setRoiOutline(id, MyView::RoiOutline{true, roi.rect[0], roi.rect[1], roi.rect[2], roi.rect[3]});
                }
                // The drawing table follows what the camera measures.
                if (header.group < kor910::roi::kGroups) {
                    kor910::roi::DrawEntry& e = params_->roiTables().drawing[header.group][id];
                    e.drawn = true;
                    e.rect = kor910::roi::Rect{left, top, right, bottom};
                }
            }
        }
        present();
        // Labels show the ROI that holds the selected pixel; outside every ROI they keep their
        // earlier values.
        const RoiPixelHit hit = locateRoiPixel(blocks, header, x, y);
        if (hit.found) {
            const RoiBlock& roi = blocks[hit.roi];
            showStatistics(roi.averageDistance, roi.maxDistance, roi.minDistance, roi.validAverAmplitude,
                           roi.allAverAmplitude);
        }
        showPixel(x, y, value);
        params_->setRoiState(true);
        if (w_.roiState != nullptr) w_.roiState->setText(params_->isChinese() ? QStringLiteral("ROI状态：开启")
                                                                            : QStringLiteral("ROI State : Open"));
        break;
    }
    default:
        return false;
    }
    return true;
}

void LiveView::present() {
    // The pixmap is made from the current image; each caller invokes this after releasing
    // imageMutex_.
    if (w_.view != nullptr) w_.view->setPixmap(QPixmap::fromImage(image_));
}

void LiveView::showStatistics(uint16_t average, uint16_t max, uint16_t min, uint16_t valid, uint16_t all) {
    const std::pair<QLabel*, uint16_t> labels[] = {
        {w_.allAverAmp, all}, {w_.validAverAmp, valid}, {w_.averDistance, average}, {w_.maxDistance, max},
        {w_.minDistance, min}};
    for (auto [label, v] : labels) {
        if (label != nullptr) label->setText(number(v));
    }
}

void LiveView::showPixel(uint16_t x, uint16_t y, uint16_t value) {
    if (w_.pixelValue != nullptr)
        w_.pixelValue->setText(QStringLiteral("(%1,%2,%3)").arg(x).arg(y).arg(value));
}

void LiveView::clickView(uint16_t x, uint16_t y) {
    // Clicks before any frame was drawn, or without a current device, do nothing.
    if (!imagePresent_) return;
    KOR910Device* device = params_->currentDevice();
    if (device == nullptr) return;
    // Clamped to the image so the index below stays within the frames.
    x = std::min<uint16_t>(x, kImageWidth - 1);
    y = std::min<uint16_t>(y, kImageHeight - 1);
    device->setSelectedPixel(x, y);
    // While samples are recorded, the curve restarts when it follows the pixel (source 2), whose
    // position just changed, or when an ROI is selected and the click falls outside every ROI of
    // the shown frame; the restart holds the data mutex.
    if (device->curveRecording()) {
        const bool leftRoi = outputTypeShown_ == kRoi && device->selectedRoi() < kRoiCount && shownFrame_ &&
                             !locateRoiPixel(shownFrame_->roiBlocks, shownFrame_->roiHeader, x, y).found;
        QMutexLocker data(&device->dataMutex());
        if (device->curveSource() == 2 || leftRoi) device->restartCurve();
    }
    const size_t at = static_cast<size_t>(y) * kImageWidth + x;
    switch (outputTypeShown_) {
    // Full-depth and amplitude readouts use the last frame of that kind, or zeros before one has
    // arrived.
    case kAmplitude: showPixel(x, y, amplitudeCopy()[at]); break;
    case kFullDepth: showPixel(x, y, distanceCopy()[at]); break;
    case kRoi: {
        if (!shownFrame_) break;
        const RoiPixelHit hit = locateRoiPixel(shownFrame_->roiBlocks, shownFrame_->roiHeader, x, y);
        if (hit.found) {
            const RoiBlock& roi = shownFrame_->roiBlocks[hit.roi];
            showStatistics(roi.averageDistance, roi.maxDistance, roi.minDistance, roi.validAverAmplitude,
                           roi.allAverAmplitude);
        } else {
            // Outside every ROI, all figures read 0.
            showStatistics(0, 0, 0, 0, 0);
        }
        showPixel(x, y, roiComposite_[at]);
        break;
    }
    default: break;
    }
}

// ---- Colour controls ------------------------------------------------------------------------------

void LiveView::ChangeColorTabel(double value, bool isMin) {
    // Converts a percentage to a palette position; for example, 50 gives 50 * 851 / 100 = 425, and
    // 100 gives 851, the end of the palette.
    const auto index = static_cast<uint32_t>(std::clamp(value, 0.0, 100.0) * kPaletteSize / 100);
    {
        QMutexLocker lock(&imageMutex_);
        // The min handle sets the start and keeps the end, the max handle the reverse; for
        // example, start 425 with end 300 would be refused by build.
        const uint32_t start = isMin ? index : table_.start();
        const uint32_t end = isMin ? table_.end() : index;
        // An empty range (handles on top of each other) keeps the table it has.
        table_.build(start, end);
    }
    // While frames stream in, the next one shows the new colours anyway.
    if (!params_->continuousRunning()) recolourShown();
}

void LiveView::recolourShown() {
    if (!imagePresent_) return;
    // Only a full-depth image is remapped, using the bound it was drawn with.
    if (outputTypeShown_ == kFullDepth) {
        mapFullDepth(shownMaxDistance_);
        present();
    }
    // ROI frames are re-coloured with the next frame; amplitude frames are not re-coloured.
}

void LiveView::on_MinSlider_sliderMoved(int position) {
    // The spin box slot then stores the threshold and moves the slider back in step.
    if (w_.minSpinBox != nullptr) w_.minSpinBox->setValue(position);
}

void LiveView::on_MaxSlider_sliderMoved(int position) {
    if (w_.maxSpinBox != nullptr) w_.maxSpinBox->setValue(position);
}

void LiveView::on_MinSpinBox_valueChanged(int value) {
    {
        QMutexLocker lock(&imageMutex_);
        // Written under the mutex because mapping reads the thresholds; the shown image picks them
        // up with the next mapping.
        minThreshold_ = value;
    }
    if (w_.minSlider != nullptr) {
        const QSignalBlocker block(w_.minSlider);
        w_.minSlider->setValue(value);
    }
    // Keeps max above min: a min of 500 makes 501 the lowest allowed max.
    if (w_.maxSlider != nullptr) w_.maxSlider->setMinimum(value + 1);
    if (w_.maxSpinBox != nullptr) w_.maxSpinBox->setMinimum(value + 1);
}

void LiveView::on_MaxSpinBox_valueChanged(int value) {
    {
        QMutexLocker lock(&imageMutex_);
        maxThreshold_ = value;
    }
    if (w_.maxSlider != nullptr) {
        const QSignalBlocker block(w_.maxSlider);
        w_.maxSlider->setValue(value);
    }
    // Mirror rule: a max of 6000 makes 5999 the highest allowed min.
    if (w_.minSlider != nullptr) w_.minSlider->setMaximum(value - 1);
    if (w_.minSpinBox != nullptr) w_.minSpinBox->setMaximum(value - 1);
}

bool LiveView::pickColour(Rgba& colour) {
    MyColorDialog dialog(QColor(int(colour.r), int(colour.g), int(colour.b), int(colour.a)),
                         w_.view != nullptr ? w_.view->window() : nullptr);
    // A cancelled dialog or an invalid colour leaves the colour unchanged and returns false.
    if (dialog.exec() != QDialog::Accepted) return false;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid()) return false;
    colour = Rgba{uint32_t(chosen.red()), uint32_t(chosen.green()), uint32_t(chosen.blue()), uint32_t(chosen.alpha())};
    return true;
}

void LiveView::on_MinColorBtn_clicked() {
    Rgba c = belowColor();
    if (pickColour(c)) {
        QMutexLocker lock(&imageMutex_);
        // Stored under the mutex; the mapper sees a different below colour and rebuilds its lookup
        // on the next map.
        below_ = c;
    }
}

void LiveView::on_MaxColorBtn_clicked() {
    Rgba c = aboveColor();
    if (pickColour(c)) {
        QMutexLocker lock(&imageMutex_);
        // Only the full-depth and ROI mappings use the above colour.
        above_ = c;
    }
}
