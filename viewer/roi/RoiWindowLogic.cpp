/*
 * Makes the ROI drawing window's decisions without touching any widget. The caller passes the
 * shared RoiTables in, and the code reads or changes it there. A press while drawing either ends
 * the drawing, when it lands on a ROI already drawn in the current group, or lets the rubber band
 * go on. The pixel-selection switch refuses to turn on while a drawing is in progress. The
 * remaining functions turn the current group's configuration and the last solid-ROI results into
 * display values, count frames to clear the refresh request, and build the help text in English or
 * Chinese.
 */
#include "RoiWindowLogic.h"

#include <QStringList>

namespace kor910::roi {
namespace {

// Only the exact code "EN" selects English; every other value, in any case, yields the Chinese
// text.
bool english(const QString& language) { return language == QLatin1String("EN"); }

QString pair(int a, int b) { return QStringLiteral("(%1,%2)").arg(a).arg(b); }

}  // namespace

PressOutcome pressOnImage(RoiTables& tables, const Point& widgetPoint, const Size& s) {
    PressOutcome out;
    // The widget point is mapped to image coordinates for the shown size first, so the drawn-ROI
    // hit test and the pixel readout both work in image pixels.
    const Point image = toImage(widgetPoint, s);
    if (tables.drawingInProgress()) {
        // A non-negative index means the point lies inside a ROI already drawn in the current
        // group. Setting drawMark to kNoDrawing ends the drawing instead of starting an
        // overlapping rectangle.
        if (drawnRoiAt(tables.currentDrawGroup(), image) >= 0) {
            out.refused = true;
            tables.drawMark = kNoDrawing;
        } else {
            out.rubberBand = true;
        }
    }
    // This is checked whatever the drawing branch decided, so a refused press still reports the
    // pixel when pixel selection is on.
    if (tables.pixelSelection) out.pixel = image;
    return out;
}

QString areaDrawnText(const QString& language) {
    return english(language) ? QStringLiteral("The area has been drawn, please try again!")
                             : QStringLiteral("该区域已被绘制，请重试!");
}

bool setPixelSelection(RoiTables& tables, bool on) {
    // Refusal forces the flag off instead of leaving its old value. Turning the switch off is
    // always granted.
    if (on && tables.drawingInProgress()) {
        tables.pixelSelection = false;
        return false;
    }
    tables.pixelSelection = on;
    return true;
}

QString finishDrawingFirstText(const QString& language) {
    return english(language) ? QStringLiteral("Please finish drawing the ROI area first!")
                             : QStringLiteral("请先完成ROI区域绘制!");
}

SelectedRoiValues selectedRoiValues(const RoiTables& tables, int roi) {
    SelectedRoiValues v;
    // An out-of-range index returns the zero-filled defaults.
    if (roi < 0 || roi >= kRoisPerGroup) return v;
    const KOR3D_SolidRoiConf& c = tables.currentSolid(roi);
    v.sliderMm = c.referenceDistance;
    // The configuration is kept in millimetres. The slider keeps the raw value while the three
    // fields get metres: a referenceDistance of 1500 gives sliderMm 1500 and referenceM 1.5.
    v.referenceM = c.referenceDistance / 1000.0;
    v.rangeMaxM = c.rangeMax / 1000.0;
    v.rangeMinM = c.rangeMin / 1000.0;
    return v;
}

std::optional<RoiInformation> roiInformation(const RoiTables& tables, int roi, FrameKind kind,
                                             const uint16_t* fullDistance, const QString& language) {
    if (roi < 0 || roi >= kRoisPerGroup) return std::nullopt;
    const KOR3D_SolidRoiConf& c = tables.currentSolid(roi);
    // A ROI whose enabled field is 0 has no information, even when its results hold numbers.
    if (c.enabled == 0) return std::nullopt;
    // Results are indexed by ROI number alone, not by group, so they belong to whatever group
    // produced the last results.
    const SolidResult& r = tables.solidResults[size_t(roi)];
    RoiInformation info;
    info.id = QString::number(roi);
    info.topLeft = pair(c.left, c.top);
    info.bottomRight = pair(c.right, c.bottom);
    info.pixelCount = QString::number(r.pixelCount);
    // The average is fixed to three decimals, so 1234.5 becomes "1234.500"; the maximum and
    // minimum keep integer formatting.
    info.average = QString::number(double(r.averageDistance), 'f', 3);
    info.maximum = QString::number(r.maxDistance);
    info.minimum = QString::number(r.minDistance);
    switch (kind) {
    case FrameKind::Roi: info.invalidCount = QStringLiteral("0"); break;
    case FrameKind::FullDepth:
        // Without a full-depth image pointer the count falls back to "0" rather than reading
        // memory.
        info.invalidCount = fullDistance != nullptr ? QString::number(invalidPixelCount(fullDistance, rectOf(c)))
                                                    : QStringLiteral("0");
        break;
    // Both Other and None land here.
    default: info.invalidCount = english(language) ? QStringLiteral("Unknown") : QStringLiteral("未知"); break;
    }
    return info;
}

// Trace after reset(): the first frame moves count 0→1 and the second 1→2. The third finds 2,
// clears the request, and moves to 3. While measurement is not continuous, each frame clears the
// request and leaves the count alone.
void RefreshFrames::onFrame(RoiTables& tables, bool continuousRunning) {
    if (!continuousRunning) {
        tables.refreshRequest = false;
        return;
    }
    if (count_ == 2) tables.refreshRequest = false;
    // The count saturates at 3. Once there, continuous frames no longer clear a new request until
    // reset() is called.
    if (count_ < 3) ++count_;
}

QString helpTitle(const QString& language) {
    return english(language) ? QStringLiteral(" Operating Instructions") : QStringLiteral("操作说明");
}

QString helpText(const QString& language) {
    const bool en = english(language);
    QString text;
    // Each entry is followed by a blank line (two newlines).
    auto line = [&](const QString& l) { text += l + QStringLiteral("\n\n"); };
    auto items = [&](const QStringList& list) {
        // Items are numbered from 1 with a tab indent and the "、" separator, for example
        // "\t1、Choose the current sensitive area group ID;".
        for (int i = 0; i < list.size(); ++i) line(QStringLiteral("\t%1、%2").arg(i + 1).arg(list[i]));
    };
    if (en) {
        line(QStringLiteral("Brief Description of Sensitive Areas: The software currently supports 16 groups of custom "
                            "sensitive area Settings,each group of sensitive areas supports 8 custom non-overlapping "
                            "sensitive areas。"));
        line(QStringLiteral("Simple Steps to Set a Sensitive Area:"));
        items({QStringLiteral("Choose the current sensitive area group ID;"), QStringLiteral("Choose the sensitive area ID;"),
               QStringLiteral("Click the draw button (if the area has already been drawn, click the draw button three "
                              "times in a row);"),
               QStringLiteral("Draw the sensitive rectangle in the display area;"),
               QStringLiteral("Double-click anywhere inside the drawn sensitive area to write it to the camera; it takes "
                              "effect at once;")});
        line(QStringLiteral("Parameters of the Sensitive Areas:"));
        line(QStringLiteral("Displayed Parameters:"));
        items({QStringLiteral("Group ID: number of the sensitive area group;"),
               QStringLiteral("Region ID: number of the sensitive area;"),
               QStringLiteral("Aver Range: average distance measured in the area;"),
               QStringLiteral("Max Range: maximum distance measured in the area;"),
               QStringLiteral("Min Range: minimum distance measured in the area;"),
               QStringLiteral("Pixels: number of pixels in the area"),
               QStringLiteral("Bad Pixel: number of pixels in the area whose signal is weak;")});
        line(QStringLiteral("Shortcut Keys:"));
    } else {
        line(QStringLiteral("敏感区域简单说明：本软件目前支持16组自定义敏感区域设定，每组敏感区域支持8个自定义不重叠的敏感区域。"));
        line(QStringLiteral("敏感区域设定简单步骤说明："));
        items({QStringLiteral("选择当前敏感区域组ID;"), QStringLiteral("选择敏感区域ID;"),
               QStringLiteral("单击绘制按钮（若该区域已经被绘制，则需要连续点击三次绘制按钮）;"),
               QStringLiteral("在显示区域内绘制敏感矩形区域;"),
               QStringLiteral("在绘制完成的敏感区域内任意位置双击进行敏感区域写入，即可生效;")});
        line(QStringLiteral("敏感区域相关参数解释："));
        line(QStringLiteral("显示参数："));
        items({QStringLiteral("组ID：敏感区域分组编号;"), QStringLiteral("区域ID: 敏感区域编号;"),
               QStringLiteral("平均距离:当前区域内测量平均距离值;"), QStringLiteral("最大距离:当前区域内测量最大距离值;"),
               QStringLiteral("最小距离:当前区域内测量最小距离值;"), QStringLiteral("像素点数:当前区域内存在的像素点数量"),
               QStringLiteral("无效点数:当前区域内信号较弱的点的数量;")});
        line(QStringLiteral("快捷键操作说明："));
    }
    // One line per key binding: plain arrows move, Shift amplifies, Ctrl lessens; with Alt all ROIs.
    const QString arrows[] = {QStringLiteral("↑"), QStringLiteral("↓"), QStringLiteral("←"), QStringLiteral("→")};
    const QString zhSides[] = {QStringLiteral("向上"), QStringLiteral("向下"), QStringLiteral("向左"), QStringLiteral("向右")};
    const QString enSides[] = {QStringLiteral("up"), QStringLiteral("down"), QStringLiteral("left"), QStringLiteral("right")};
    struct Binding {
        const char* keys;
        const char* zhVerb;
        const char* enVerb;
        bool all;
    };
    const Binding bindings[] = {{"", "平移", "Move", false},         {"Shift + ", "放大", "Enlarge", false},
                                {"Ctrl + ", "缩小", "Shrink", false}, {"Alt + ", "平移", "Move", true},
                                {"Shift + Alt + ", "放大", "Enlarge", true}, {"Ctrl + Alt + ", "缩小", "Shrink", true}};
    // Six bindings times four arrows give 24 lines, ordered by binding and then by up, down, left,
    // right.
    for (const Binding& b : bindings)
        for (int d = 0; d < 4; ++d) {
            // The key prefixes are ASCII, so QLatin1String is enough. "Shift + " plus the up arrow
            // gives "Shift + ↑".
            const QString keys = QLatin1String(b.keys) + arrows[d];
            if (en)
                line(QStringLiteral("\t%1 : %2 %3 %4;")
                         .arg(keys, QLatin1String(b.enVerb),
                              b.all ? QStringLiteral("all sensitive areas") : QStringLiteral("the selected sensitive area"),
                              enSides[d]));
            else
                line(QStringLiteral("\t%1 ：%2%3%4的敏感区域;")
                         .arg(keys, zhSides[d], QString::fromUtf8(b.zhVerb),
                              b.all ? QStringLiteral("所有") : QStringLiteral("指定")));
        }
    return text;
}

}  // namespace kor910::roi
