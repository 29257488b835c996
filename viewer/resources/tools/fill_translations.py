#!/usr/bin/env python3
"""Writes the English texts into the viewer's translation file.

Workflow when texts change: run lupdate over the viewer sources, then this script:
    lupdate -locations none -no-obsolete -source-language zh_CN -target-language en_US \
        viewer/core viewer/chrome viewer/settings -ts viewer/resources/KOR3D910_zh_CN.ts
    python3 viewer/resources/tools/fill_translations.py viewer/resources/KOR3D910_zh_CN.ts
A source text without an English entry here is reported and left unfinished.
"""
import sys
import xml.etree.ElementTree as ET

ENGLISH = {
    # Window and title bar
    "KOR3D910客户端": "KOR3D910 Client",
    "KOR3D910 客户端 V%1": "KOR3D910 Client V%1",
    "最小化": "Minimize",
    "还原": "Restore",
    "最大化": "Maximize",
    "关闭": "Close",
    # Menus
    "文件": "File",
    "导出配置文件": "Export configuration file",
    "导入配置文件": "Import configuration file",
    "保存网络配置": "Save network configuration",
    "保存用户配置": "Save user configuration",
    "恢复出厂设置": "Factory data reset",
    "关于": "About",
    "语言": "Language",
    "中文": "Chinese",
    "英文": "English",
    # Device tree
    "设备列表": "Equipment List",
    "添加设备": "Add Device",
    "配置": "Configuration",
    "基础配置": "Basic Config",
    "I / O配置": "I/O Config",
    "滤波器配置": "Filter Config",
    "敏感区域配置": "Sensitive Area",
    "其他功能": "Other Function",
    "修改 I P": "Mydify IP",
    "自动搜索设备": "Search Device",
    "固件升级": "Upgrade",
    "修改本地IP": "Change Local IP",
    # Tool panel and colour controls
    "隐藏工具栏": "Hide Toolbar",
    "展开工具栏": "Expand toolbar",
    " 连续测量": " Continuous measure",
    " 单次测量": " Single measure",
    " 停止测量": " Stop",
    "图像映射色域调整": "Image Mapping Gamut Adjustment",
    "最小阈值颜色": "Min threshold color",
    "最大阈值颜色": "Max threshold color",
    "映射范围：": "Mapped Range:",
    "Min": "Min",
    "Max": "Max",
    # Data panel
    "隐藏数据栏": "Hide data bar",
    "展开数据栏": "Expand Data Bar",
    "测量数据": "Measured Data",
    "平均距离：": "Average Dist:",
    "最大距离：": "Maximum Dist:",
    "最小距离：": "Minimum Dist:",
    "平均幅值：": "Average Ampli:",
    "最大幅值：": "Maximum Ampli:",
    "最小幅值：": "Minimum Ampli:",
    "有效幅值：": "Effect Ampli:",
    "实时帧率：": "Frame Rate:",
    "单位:mm": "Unit:mm",
    "单位：mm": "Unit:mm",
    "单位:mm\n幅值模式下为最大幅值": "Unit:mm\nThe max value in amplitude mode",
    "单位:mm\n幅值模式下为最小幅值": "Unit:mm\nThe min value in amplitude mode",
    "包括无效幅值": "Including invalid amplitude",
    "只计算有效振幅的平均值": "Only the average of the effective amplitudes is calculated",
    "X,Y:像素点坐标，Value:幅值/深度值(MM)": "X,Y:Pixel Coordinates，Value:Amplitude/Depth(MM)",
    "其他视图": "Other Views",
    " 曲线图（1D)": " Curve Graph(1D)",
    " 点云图（3D)": " Point Cloud (3D)",
    "仅完深度模式下可用": "Only available in depth mode",
    "仅完整深度模式下可用": "Available in full depth mode only",
    "成像模式": "Image Mode",
    "幅值模式": "Amplitude Mode",
    "完整深度模式": "Full Depth Mode",
    "简单深度模式": "Simple Depth Mode",
    "绘制图像": "Draw Image",
    "不绘制图像": "Don't draw an image",
    "ROI状态：关闭": "ROI State : Close",
    "ROI状态：开启": "ROI State : Open",
    "ROI状态通过敏感区域配置修改幅值模式下ROI功能不生效":
        "ROI status modified by sensitive region configuration ROI function does not work in amplitude mode",
    "数据记录": "Data Recording",
    "记录帧数：": "Record Frames:",
    "范围：1~10000": "Rang : 1~10000",
    "当前数据": "Current Data",
    "  开始": "  Begin",
    # Status bar
    "状态：": "State:",
    "未连接": "Unconneted",
    "已连接(Ethernet)": "Connected(Ethernet)",
    "已断开": "Disconnected",
    "当前设备：": "Current Device:",
    "IP：": "IP：",
    "Port：": "Port：",
    "设备软件版本：": "Device Software Version:",
    "传感头序列号：": "Sensor head serial number :",
    # Connection
    "通信设置": "Communications Equipment",
    "IP地址:": "IP Address:",
    "端口:": "Port :",
    "连接": "Connect",
    "刷新": "Refresh",
    "请输入正确的ip格式!": "Ip format error!",
    "设备连接失败，请重试!": "Device connection failed, please try again!",
    "设备连接已断开!": "Device disconnected!",
    "当前网络带宽小于1Gbps!": "The current network bandwidth is less than 1Gbps!",
    "请连击3次，当前点击: ": "Please click 3 times, the current click: ",
    "设备切换成功!": "Device switch successfully!",
    "连续测量已停止!": "Stop continuous measure!",
    # Message table
    "设备未连接!": "Device not connected!",
    "请先停止连续测量!": "Stop continuous measure!",
    "请先停止数据记录!": "Stop data recording !",
    "请先等待固件升级完成!": "Wait for completing!",
    "请先停止点云存储!": "Stop pointcloud storage !",
    "所需内存不足，请减少记录帧数!": "Not enough memory required !",
    "读取数据失败，请重试!": "Read failed, please try again!",
    "写入数据失败，请重试!": "Write failed, please try again!",
    "参数设置错误，请重试!": "Parameter setting error !",
    "设备信息获取失败，请重试!": "Device information get failed!",
    "计算机配置过低，请更换!": "Computer configuration low!",
    "设置成功!": "Write Successfully!!",
    "数据存储已完成!": "Data storage is complete!!",
    "警告": "Warning",
    "提示": "Prompt",
    # Message box and about dialog
    "确定": "OK",
    "取消": "Cancel",
    "名称：3D910 客户端": "Name: 3D910 Client",
    "版本：2021-06-09 V1.0.5": "Version: 2021-06-09 V1.0.5",
    "版权所有：KOR3D 开发组": "Copyright: KOR3D development team",
    "公司：KOR3D 视觉科技": "Company: KOR3D Vision Technology",
    "网址：https://www.kor3d.example": "Website: https://www.kor3d.example",
}


def main(path):
    tree = ET.parse(path)
    missing = []
    for message in tree.getroot().iter("message"):
        source = message.findtext("source")
        translation = message.find("translation")
        english = ENGLISH.get(source)
        if english is None:
            missing.append(source)
            continue
        translation.text = english
        translation.attrib.pop("type", None)
    with open(path, "wb") as out:
        out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        tree.write(out, encoding="utf-8", xml_declaration=False)
        out.write(b"\n")
    for source in missing:
        print(f"no English text for: {source!r}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
