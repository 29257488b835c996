/*
 * Builds the point-cloud window's display strings from fixed tables and plain numbers. helpText
 * joins a heading and per-language section tables, readoutText formats a coordinate, markerScale
 * turns a size item's text into a scale, and recordingStatus writes the two counters. Each
 * language choice is an exact, case-sensitive comparison with "EN", and any other code falls back
 * to the Chinese tables. The functions keep no state and share only the read-only tables below.
 */
#include "PointCloudTexts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace kor910::pointcloud {
namespace {

// One help section: a title line and the items that helpText numbers from 1 in table order.
struct Section {
    const char* title;
    std::initializer_list<const char*> items;
};

const char* const kHeadingZh = "三维点云操作简单说明：";
const char* const kHeadingEn = "Simple description of 3D point cloud operation：";

// Chinese tables, used for every code other than "EN": three sections in display order.
const Section kSectionsZh[] = {
    {"点云手动上色操作说明：",
     {"打开点云颜色;", "选择颜色轴;", "将上色方式调整为手动;", "分别输入最小值和最大值后按下“Enter”键;",
      "系统将依据手动设定的最大最小值进行上色"}},
    {"点捕获操作说明：",
     {"点捕获选择开启（默认开启）;", "按住ctrl键 同时使用鼠标右键点击需要捕获的点;", "捕获完成后将自动显示该点的坐标值;",
      "通过修改标志大小，能够调整显示点的图像大小;"}},
    {"其他功能操作说明：",
     {"图像旋转 ：按住鼠标“左键”拖拉;", "图像平移 ：按住鼠标“中键”拖拉  或者 按住 shift + 鼠标“左键”拖拉;",
      "图像缩放 ：滑动鼠标“中键” 或者 按住鼠标“右键”拖拉;", "按键f：飞到鼠标指向的位置（需要指向点云数据）;",
      "按键p：整体框选鼠标指向的点云图像;", "按键r：沿当前视图方向自动调整设像机高度;", "按键i：开关参考坐标系;"}},
};

// English tables, used only for the exact code "EN": the same three sections with the same item
// counts as the Chinese ones.
const Section kSectionsEn[] = {
    {"Manual coloring instructions for point cloud：",
     {"Turn on point cloud color;", "Color selection axis;", "Change the coloring mode to manual;",
      "Enter the minimum and maximum values respectively and press the “Enter” key;",
      "The system will color according to the maximum and minimum values set manually"}},
    {"Click to capture instructions",
     {"Click capture and select on (default on);",
      "Hold down the Ctrl key while using the right mouse button to click on the point you want to capture;",
      "The coordinate value of the point is automatically displayed when the capture is complete;",
      "By changing the size of the flag, you can adjust the image size of the display point;"}},
    {"Instructions for other functions：",
     {"Image Rotation: Hold down the left mouse button and drag;",
      "Image panning: hold down “middle” mouse button to drag or hold down “left” mouse button to drag;",
      "Image zoom: Slide the “middle button” of the mouse or hold the “right button” of the mouse to drag;",
      "Press F: Fly to the position pointed by the mouse (point cloud data is needed);",
      "Press P: Select the point cloud image pointed by the mouse in the overall box;",
      "Press R: Automatically adjust the height of the imager along the current view direction;",
      "Key I: Switch reference coordinate system;"}},
};

}  // namespace

std::string helpText(const std::string& language) {
    const bool english = language == "EN";
    std::string text = std::string(english ? kHeadingEn : kHeadingZh) + "\n\n";
    // The conditional yields a whole array of one language, so the loop walks all three sections
    // of that language only.
    for (const Section& s : english ? kSectionsEn : kSectionsZh) {
        text += std::string(s.title) + "\n\n";
        int number = 0;
        // Numbering restarts at 1 for each section, so the second section's items go from "\t1、"
        // to "\t4、", each followed by a blank line.
        for (const char* item : s.items) text += "\t" + std::to_string(++number) + "、" + item + "\n\n";
    }
    return text;
}

std::string readoutText(double x, double y, double z) {
    char buf[128];
    // For example, (1.5, -2, 0.25) gives "X:1.500 Y:-2.000 Z:0.250"; for an extremely large
    // coordinate, snprintf cuts the text at the buffer size rather than writing past it.
    std::snprintf(buf, sizeof buf, "X:%.3f Y:%.3f Z:%.3f", x, y, z);
    return buf;
}

double markerScale(const std::string& item) {
    char* end = nullptr;
    // strtod reads a leading number and stops at the first character it cannot use, so "50 mm"
    // parses as 50.
    const double v = std::strtod(item.c_str(), &end);
    // Falls back to 0.01 when nothing parses (end stays at the start), when the value is zero or
    // negative, when it is NaN (!(v > 0) is true for NaN), and when it is infinite; "abc", "-5"
    // and "0" all give 0.01.
    if (end == item.c_str() || !(v > 0.0) || !std::isfinite(v)) return 0.01;
    // "50" gives 0.5 and "1.5" gives 0.015.
    return v * 0.01;
}

std::string recordingStatus(uint32_t collected, uint32_t written, const std::string& language) {
    const bool english = language == "EN";
    // Counters print as plain decimals: 12 and 10 in Chinese give "已采集:12 已记录:10".
    return std::string(english ? "Collected:" : "已采集:") + std::to_string(collected) + " " +
           (english ? "Recoeded:" : "已记录:") + std::to_string(written);
}

}  // namespace kor910::pointcloud
