<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AboutDialog</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>名称：3D910 客户端</source>
        <translation>Name: 3D910 Client</translation>
    </message>
    <message>
        <source>版本：2021-06-09 V1.0.5</source>
        <translation>Version: 2021-06-09 V1.0.5</translation>
    </message>
    <message>
        <source>版权所有：KOR3D 开发组</source>
        <translation>Copyright: KOR3D development team</translation>
    </message>
    <message>
        <source>公司：KOR3D 视觉科技</source>
        <translation>Company: KOR3D Vision Technology</translation>
    </message>
    <message>
        <source>网址：https://www.kor3d.example</source>
        <translation>Website: https://www.kor3d.example</translation>
    </message>
</context>
<context>
    <name>CommunicationSettings</name>
    <message>
        <source>通信设置</source>
        <translation>Communications Equipment</translation>
    </message>
    <message>
        <source>IP地址:</source>
        <translation>IP Address:</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>端口:</source>
        <translation>Port :</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>设备信息获取失败，请重试!</source>
        <translation>Device information get failed!</translation>
    </message>
    <message>
        <source>请输入正确的ip格式!</source>
        <translation>Ip format error!</translation>
    </message>
    <message>
        <source>设备连接失败，请重试!</source>
        <translation>Device connection failed, please try again!</translation>
    </message>
</context>
<context>
    <name>GlobalParams</name>
    <message>
        <source>设备未连接!</source>
        <translation>Device not connected!</translation>
    </message>
    <message>
        <source>请先停止连续测量!</source>
        <translation>Stop continuous measure!</translation>
    </message>
    <message>
        <source>请先停止数据记录!</source>
        <translation>Stop data recording !</translation>
    </message>
    <message>
        <source>请先等待固件升级完成!</source>
        <translation>Wait for completing!</translation>
    </message>
    <message>
        <source>请先停止点云存储!</source>
        <translation>Stop pointcloud storage !</translation>
    </message>
    <message>
        <source>所需内存不足，请减少记录帧数!</source>
        <translation>Not enough memory required !</translation>
    </message>
    <message>
        <source>读取数据失败，请重试!</source>
        <translation>Read failed, please try again!</translation>
    </message>
    <message>
        <source>写入数据失败，请重试!</source>
        <translation>Write failed, please try again!</translation>
    </message>
    <message>
        <source>参数设置错误，请重试!</source>
        <translation>Parameter setting error !</translation>
    </message>
    <message>
        <source>设备信息获取失败，请重试!</source>
        <translation>Device information get failed!</translation>
    </message>
    <message>
        <source>计算机配置过低，请更换!</source>
        <translation>Computer configuration low!</translation>
    </message>
    <message>
        <source>设置成功!</source>
        <translation>Write Successfully!!</translation>
    </message>
    <message>
        <source>数据存储已完成!</source>
        <translation>Data storage is complete!!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Prompt</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>KOR3D910客户端</source>
        <translation>KOR3D910 Client</translation>
    </message>
    <message>
        <source> 连续测量</source>
        <translation> Continuous measure</translation>
    </message>
    <message>
        <source> 单次测量</source>
        <translation> Single measure</translation>
    </message>
    <message>
        <source>隐藏工具栏</source>
        <translation>Hide Toolbar</translation>
    </message>
    <message>
        <source>图像映射色域调整</source>
        <translation>Image Mapping Gamut Adjustment</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最小阈值颜色</source>
        <translation>Min threshold color</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>最大阈值颜色</source>
        <translation>Max threshold color</translation>
    </message>
    <message>
        <source>映射范围：</source>
        <translation>Mapped Range:</translation>
    </message>
    <message>
        <source>隐藏数据栏</source>
        <translation>Hide data bar</translation>
    </message>
    <message>
        <source>测量数据</source>
        <translation>Measured Data</translation>
    </message>
    <message>
        <source>平均距离：</source>
        <translation>Average Dist:</translation>
    </message>
    <message>
        <source>单位:mm</source>
        <translation>Unit:mm</translation>
    </message>
    <message>
        <source>最大距离：</source>
        <translation>Maximum Dist:</translation>
    </message>
    <message>
        <source>单位:mm
幅值模式下为最大幅值</source>
        <translation>Unit:mm
The max value in amplitude mode</translation>
    </message>
    <message>
        <source>最小距离：</source>
        <translation>Minimum Dist:</translation>
    </message>
    <message>
        <source>单位:mm
幅值模式下为最小幅值</source>
        <translation>Unit:mm
The min value in amplitude mode</translation>
    </message>
    <message>
        <source>平均幅值：</source>
        <translation>Average Ampli:</translation>
    </message>
    <message>
        <source>包括无效幅值</source>
        <translation>Including invalid amplitude</translation>
    </message>
    <message>
        <source>有效幅值：</source>
        <translation>Effect Ampli:</translation>
    </message>
    <message>
        <source>只计算有效振幅的平均值</source>
        <translation>Only the average of the effective amplitudes is calculated</translation>
    </message>
    <message>
        <source>实时帧率：</source>
        <translation>Frame Rate:</translation>
    </message>
    <message>
        <source>X,Y:像素点坐标，Value:幅值/深度值(MM)</source>
        <translation>X,Y:Pixel Coordinates，Value:Amplitude/Depth(MM)</translation>
    </message>
    <message>
        <source>其他视图</source>
        <translation>Other Views</translation>
    </message>
    <message>
        <source> 曲线图（1D)</source>
        <translation> Curve Graph(1D)</translation>
    </message>
    <message>
        <source>仅完深度模式下可用</source>
        <translation>Only available in depth mode</translation>
    </message>
    <message>
        <source> 点云图（3D)</source>
        <translation> Point Cloud (3D)</translation>
    </message>
    <message>
        <source>仅完整深度模式下可用</source>
        <translation>Available in full depth mode only</translation>
    </message>
    <message>
        <source>成像模式</source>
        <translation>Image Mode</translation>
    </message>
    <message>
        <source>幅值模式</source>
        <translation>Amplitude Mode</translation>
    </message>
    <message>
        <source>完整深度模式</source>
        <translation>Full Depth Mode</translation>
    </message>
    <message>
        <source>绘制图像</source>
        <translation>Draw Image</translation>
    </message>
    <message>
        <source>简单深度模式</source>
        <translation>Simple Depth Mode</translation>
    </message>
    <message>
        <source>不绘制图像</source>
        <translation>Don't draw an image</translation>
    </message>
    <message>
        <source>ROI状态：关闭</source>
        <translation>ROI State : Close</translation>
    </message>
    <message>
        <source>ROI状态通过敏感区域配置修改幅值模式下ROI功能不生效</source>
        <translation>ROI status modified by sensitive region configuration ROI function does not work in amplitude mode</translation>
    </message>
    <message>
        <source>数据记录</source>
        <translation>Data Recording</translation>
    </message>
    <message>
        <source>记录帧数：</source>
        <translation>Record Frames:</translation>
    </message>
    <message>
        <source>范围：1~10000</source>
        <translation>Rang : 1~10000</translation>
    </message>
    <message>
        <source>当前数据</source>
        <translation>Current Data</translation>
    </message>
    <message>
        <source>  开始</source>
        <translation>  Begin</translation>
    </message>
    <message>
        <source>状态：</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Unconneted</translation>
    </message>
    <message>
        <source>当前设备：</source>
        <translation>Current Device:</translation>
    </message>
    <message>
        <source>IP：</source>
        <translation>IP：</translation>
    </message>
    <message>
        <source>Port：</source>
        <translation>Port：</translation>
    </message>
    <message>
        <source>设备软件版本：</source>
        <translation>Device Software Version:</translation>
    </message>
    <message>
        <source>传感头序列号：</source>
        <translation>Sensor head serial number :</translation>
    </message>
    <message>
        <source>KOR3D910 客户端 V%1</source>
        <translation>KOR3D910 Client V%1</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>导出配置文件</source>
        <translation>Export configuration file</translation>
    </message>
    <message>
        <source>导入配置文件</source>
        <translation>Import configuration file</translation>
    </message>
    <message>
        <source>保存网络配置</source>
        <translation>Save network configuration</translation>
    </message>
    <message>
        <source>保存用户配置</source>
        <translation>Save user configuration</translation>
    </message>
    <message>
        <source>恢复出厂设置</source>
        <translation>Factory data reset</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <source>设备列表</source>
        <translation>Equipment List</translation>
    </message>
    <message>
        <source>添加设备</source>
        <translation>Add Device</translation>
    </message>
    <message>
        <source>配置</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>基础配置</source>
        <translation>Basic Config</translation>
    </message>
    <message>
        <source>I / O配置</source>
        <translation>I/O Config</translation>
    </message>
    <message>
        <source>滤波器配置</source>
        <translation>Filter Config</translation>
    </message>
    <message>
        <source>敏感区域配置</source>
        <translation>Sensitive Area</translation>
    </message>
    <message>
        <source>其他功能</source>
        <translation>Other Function</translation>
    </message>
    <message>
        <source>修改 I P</source>
        <translation>Mydify IP</translation>
    </message>
    <message>
        <source>自动搜索设备</source>
        <translation>Search Device</translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>Upgrade</translation>
    </message>
    <message>
        <source>修改本地IP</source>
        <translation>Change Local IP</translation>
    </message>
    <message>
        <source>已连接(Ethernet)</source>
        <translation>Connected(Ethernet)</translation>
    </message>
    <message>
        <source>已断开</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>最大幅值：</source>
        <translation>Maximum Ampli:</translation>
    </message>
    <message>
        <source>最小幅值：</source>
        <translation>Minimum Ampli:</translation>
    </message>
    <message>
        <source>单位：mm</source>
        <translation>Unit:mm</translation>
    </message>
    <message>
        <source>当前网络带宽小于1Gbps!</source>
        <translation>The current network bandwidth is less than 1Gbps!</translation>
    </message>
    <message>
        <source>设备连接已断开!</source>
        <translation>Device disconnected!</translation>
    </message>
    <message>
        <source>请连击3次，当前点击: </source>
        <translation>Please click 3 times, the current click: </translation>
    </message>
    <message>
        <source>设备切换成功!</source>
        <translation>Device switch successfully!</translation>
    </message>
    <message>
        <source>连续测量已停止!</source>
        <translation>Stop continuous measure!</translation>
    </message>
    <message>
        <source>展开工具栏</source>
        <translation>Expand toolbar</translation>
    </message>
    <message>
        <source>展开数据栏</source>
        <translation>Expand Data Bar</translation>
    </message>
    <message>
        <source>ROI状态：开启</source>
        <translation>ROI State : Open</translation>
    </message>
    <message>
        <source> 停止测量</source>
        <translation> Stop</translation>
    </message>
    <message>
        <source>请先关闭ROI模式!</source>
        <translation>Please close ROI mode first!</translation>
    </message>
    <message>
        <source>当前模式下无图像数据</source>
        <translation>No image data in current mode</translation>
    </message>
    <message>
        <source>请先关闭敏感区域配置!</source>
        <translation>Please close the sensitive area configuration first!</translation>
    </message>
</context>
<context>
    <name>MyMessageBox</name>
    <message>
        <source>提示</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MyTitleBar</name>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>MyColorDialog</name>
    <message>
        <source>调色板</source>
        <translation>Palette</translation>
    </message>
</context>
<context>
    <name>FileThread</name>
    <message>
        <source>配置文件导出成功!</source>
        <translation>Configuration file exported successfully!</translation>
    </message>
    <message>
        <source>配置参数丢失，导入失败!</source>
        <translation>Configuration parameters missing, import failed!</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>文件未选择!</source>
        <translation>File not selected!</translation>
    </message>
    <message>
        <source>文件不存在!</source>
        <translation>File does not exist!</translation>
    </message>
    <message>
        <source>请正确选择配置文件!</source>
        <translation>Please select the correct configuration file!</translation>
    </message>
</context>
<context>
    <name>DataFiles</name>
    <message>
        <source>请先关闭ROI模式!</source>
        <translation>Please close ROI mode first!</translation>
    </message>
    <message>
        <source>最大可记录</source>
        <translation>Up to </translation>
    </message>
    <message>
        <source>帧数据，是否继续?</source>
        <translation> frames can be recorded, continue?</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Insufficient disk space</translation>
    </message>
    <message>
        <source>当前窗口无数据</source>
        <translation>The current window has no data</translation>
    </message>
    <message>
        <source>请先停止连续测量</source>
        <translation>Stop continuous measurement</translation>
    </message>
    <message>
        <source>剩余内存不足</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>当前不存在完整深度数据</source>
        <translation>No full depth data at present</translation>
    </message>
    <message>
        <source>将在指定位置创建Distance文件夹</source>
        <translation>A Distance folder will be created at the chosen place</translation>
    </message>
    <message>
        <source>当前不存在振幅数据</source>
        <translation>No amplitude data at present</translation>
    </message>
    <message>
        <source>将在指定位置创建Amplitude文件夹</source>
        <translation>An Amplitude folder will be created at the chosen place</translation>
    </message>
    <message>
        <source>当前不存在简单深度数据</source>
        <translation>No simple depth data at present</translation>
    </message>
    <message>
        <source>导出文件</source>
        <translation>Export file</translation>
    </message>
    <message>
        <source>数据文件(*.csv)</source>
        <translation>Data file(*.csv)</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>请等待</source>
        <translation>Please Wait</translation>
    </message>
    <message>
        <source>存储完成，当前已存储帧数：</source>
        <translation>Storage completed, number of frames currently stored:</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Completed</translation>
    </message>
    <message>
        <source>已采集:</source>
        <translation>Collected:</translation>
    </message>
    <message>
        <source>已记录:</source>
        <translation>Recorded:</translation>
    </message>
    <message>
        <source>读取文件</source>
        <translation>Read file</translation>
    </message>
    <message>
        <source>配置文件(*.ini)</source>
        <translation>Configuration file(*.ini)</translation>
    </message>
    <message>
        <source>文件未选择!</source>
        <translation>File not selected!</translation>
    </message>
    <message>
        <source>配置文件,加载完成!</source>
        <translation>Configuration file, load complete!</translation>
    </message>
</context>
<context>
    <name>RoiSeting</name>
    <message>
        <source>敏感区域绘制</source>
        <translation>Sensitive Area Drawing</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>使用说明</source>
        <translation>Using Instructions</translation>
    </message>
    <message>
        <source>敏感区域设置</source>
        <translation>Sensitive Area Settings</translation>
    </message>
    <message>
        <source>配置表</source>
        <translation>Configuration Table</translation>
    </message>
    <message>
        <source>敏感区域信息</source>
        <translation>Sensitive Area Information</translation>
    </message>
    <message>
        <source>区域ID：</source>
        <translation>Region ID:</translation>
    </message>
    <message>
        <source>左上坐标：</source>
        <translation>Top Left:</translation>
    </message>
    <message>
        <source>右下坐标：</source>
        <translation>Down Right:</translation>
    </message>
    <message>
        <source>像素点数：</source>
        <translation>Pixels:</translation>
    </message>
    <message>
        <source>无效点数：</source>
        <translation>Bad Pixel :</translation>
    </message>
    <message>
        <source>最大距离：</source>
        <translation>Max Range:</translation>
    </message>
    <message>
        <source>最小距离：</source>
        <translation>Min Range:</translation>
    </message>
    <message>
        <source>平均距离：</source>
        <translation>Aver Range:</translation>
    </message>
    <message>
        <source>组ID：</source>
        <translation>Group ID:</translation>
    </message>
    <message>
        <source>参考距离:</source>
        <translation>Reference:</translation>
    </message>
    <message>
        <source>MAX:</source>
        <translation>MAX:</translation>
    </message>
    <message>
        <source>MIN:</source>
        <translation>MIN:</translation>
    </message>
    <message>
        <source>敏感区域调整</source>
        <translation>Sensitive Area Adjustment</translation>
    </message>
    <message>
        <source>调整像素：</source>
        <translation>Adjust :</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Parameter Setting</translation>
    </message>
    <message>
        <source>像素选择：</source>
        <translation>Pixel En:</translation>
    </message>
    <message>
        <source>敏感区域控制</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>单位，毫米</source>
        <translation>Unit,mm</translation>
    </message>
    <message>
        <source>绘制ROI</source>
        <translation>Draw ROI</translation>
    </message>
    <message>
        <source>清除ROI</source>
        <translation>Clear ROI</translation>
    </message>
    <message>
        <source>刷新图像</source>
        <translation>Refresh Image</translation>
    </message>
    <message>
        <source>清除所有敏感区域</source>
        <translation>Clear All Areas</translation>
    </message>
    <message>
        <source>范围：1~10</source>
        <translation>Range:1~10</translation>
    </message>
    <message>
        <source>平移</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Big</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Small</translation>
    </message>
    <message>
        <source>整体调整</source>
        <translation>Integra Regulation</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>当前位置无数据!</source>
        <translation>The current position has no data!</translation>
    </message>
</context>
<context>
    <name>RoiConfig</name>
    <message>
        <source>敏感区域配置</source>
        <translation> Sensitive Area Configuration</translation>
    </message>
    <message>
        <source>发送设定</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>从相机重新读取</source>
        <translation>Read again from the camera</translation>
    </message>
    <message>
        <source>区域ID</source>
        <translation>Region ID</translation>
    </message>
    <message>
        <source>参考距离</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>最大范围</source>
        <translation>Range Max</translation>
    </message>
    <message>
        <source>最小范围</source>
        <translation>Range Min</translation>
    </message>
    <message>
        <source>报警阈值</source>
        <translation>Alarm Threshold</translation>
    </message>
    <message>
        <source>显示区域</source>
        <translation>Display</translation>
    </message>
</context>
<context>
    <name>LinkHealth</name>
    <message>
        <source>链路：%1 帧/秒  丢失 %2  丢弃 %3</source>
        <translation>Link: %1 fps  lost %2  dropped %3</translation>
    </message>
    <message>
        <source>简单深度</source>
        <translation>Simple depth</translation>
    </message>
    <message>
        <source>全深度</source>
        <translation>Full depth</translation>
    </message>
    <message>
        <source>幅值</source>
        <translation>Amplitude</translation>
    </message>
    <message>
        <source>全ROI</source>
        <translation>Full ROI</translation>
    </message>
    <message>
        <source>简单ROI</source>
        <translation>Simple ROI</translation>
    </message>
    <message>
        <source>实体ROI</source>
        <translation>Solid ROI</translation>
    </message>
    <message>
        <source>%1帧：解码 %2，通知 %3</source>
        <translation>%1 frames: decoded %2, announced %3</translation>
    </message>
    <message>
        <source>丢失帧（帧计数）：%1</source>
        <translation>Frames lost (frame counter): %1</translation>
    </message>
    <message>
        <source>丢弃包：校验错 %1，包头错 %2，包尾错 %3，格式错 %4</source>
        <translation>Packets dropped: bad checksum %1, bad head %2, bad tail %3, malformed %4</translation>
    </message>
    <message>
        <source>接收字节：%1</source>
        <translation>Bytes received: %1</translation>
    </message>
    <message>
        <source>心跳：发送 %1，未应答 %2</source>
        <translation>Heartbeats: sent %1, missed %2</translation>
    </message>
    <message>
        <source>接收缓冲最高：%1 字节</source>
        <translation>Stream ring high-water mark: %1 bytes</translation>
    </message>
    <message>
        <source>延迟（毫秒）：最近 %1，平均 %2，最大 %3</source>
        <translation>Latency (ms): last %1, mean %2, max %3</translation>
    </message>
</context>
<context>
    <name>ScanIP</name>
    <message>
        <source>停止搜索</source>
        <translation>Stop Search</translation>
    </message>
    <message>
        <source>开始扫描</source>
        <translation>Start Scan</translation>
    </message>
    <message>
        <source>开始搜索</source>
        <translation>Start Search</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>搜索中</source>
        <translation>Searching</translation>
    </message>
    <message>
        <source>搜索中：%1%</source>
        <translation>Searching: %1%</translation>
    </message>
    <message>
        <source>搜索中：0%</source>
        <translation>Searching: 0%</translation>
    </message>
    <message>
        <source>搜索完成：100%</source>
        <translation>Search complete: 100%</translation>
    </message>
    <message>
        <source>搜索成功!</source>
        <translation>Search succeeded!</translation>
    </message>
    <message>
        <source>无法监听UDP端口%1：%2</source>
        <translation>Cannot listen on UDP port %1: %2</translation>
    </message>
    <message>
        <source>未搜索到有效设备，请重试!</source>
        <translation>No valid device found, please try again!</translation>
    </message>
    <message>
        <source>立即连接</source>
        <translation>Connect Now</translation>
    </message>
    <message>
        <source>自动搜索设备</source>
        <translation>Auto Search Equipment</translation>
    </message>
    <message>
        <source>设备连接失败，请重试!</source>
        <translation>Device connection failed, please try again!</translation>
    </message>
    <message>
        <source>该功能用于忘记设备IP后自动找回。</source>
        <translation>Finds the device's IP again when it has been forgotten.</translation>
    </message>
    <message>
        <source>请将设备重新上电后，点击确定</source>
        <translation>Power the device off and on again, then click OK</translation>
    </message>
</context>
<context>
    <name>ChangeIPConfig</name>
    <message>
        <source>修改IP</source>
        <translation>Modify IP</translation>
    </message>
    <message>
        <source>修改IP配置</source>
        <translation>Modify IP Configuration</translation>
    </message>
    <message>
        <source>只读</source>
        <translation>Only Read</translation>
    </message>
    <message>
        <source>子网掩码：</source>
        <translation>Network Mask:</translation>
    </message>
    <message>
        <source>成功修改ip，请重新上电连接!</source>
        <translation>IP changed, power the device off and on and connect again!</translation>
    </message>
    <message>
        <source>无法写入文件：%1</source>
        <translation>Cannot write the file: %1</translation>
    </message>
    <message>
        <source>是否修改当前IP?</source>
        <translation>Whether to modify the current IP ?</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Write</translation>
    </message>
</context>
<context>
    <name>ChangeLocalIP</name>
    <message>
        <source>ip设置成功!</source>
        <translation>Success!</translation>
    </message>
    <message>
        <source>修改本地IP</source>
        <translation>Change Local IP</translation>
    </message>
    <message>
        <source>暂不支持多台同时设备修改ip!</source>
        <translation>Multiple devices are not supported!</translation>
    </message>
    <message>
        <source>未找到nmcli：网卡地址改用ip命令设置（需要管理员权限，重启后失效）</source>
        <translation>nmcli not found: the adapter is changed with ip instead (needs administrator rights, lost at restart)</translation>
    </message>
    <message>
        <source>未找到网卡!</source>
        <translation>No network adapter found!</translation>
    </message>
    <message>
        <source>未搜寻到设备，请检查网线!</source>
        <translation>Device not found!</translation>
    </message>
    <message>
        <source>正在配置网卡</source>
        <translation>Configuring the adapter</translation>
    </message>
    <message>
        <source>网卡名称:</source>
        <translation>netWorkName</translation>
    </message>
    <message>
        <source>自动设置IP</source>
        <translation>AutoSetIP</translation>
    </message>
    <message>
        <source>自动配置将断开所有网卡，是否继续?</source>
        <translation>it will close all network.</translation>
    </message>
    <message>
        <source>设置失败,检查网线连接!</source>
        <translation>Set failed</translation>
    </message>
    <message>
        <source>设置成功!</source>
        <translation>Success!</translation>
    </message>
    <message>
        <source>设置静态IP</source>
        <translation>SetIP</translation>
    </message>
    <message>
        <source>请断开设备后再设置ip!</source>
        <translation>Please close the device!</translation>
    </message>
    <message>
        <source>请输入正确的ip格式!</source>
        <translation>Ip format error!</translation>
    </message>
</context>
<context>
    <name>UpdataFirmwareForm</name>
    <message>
        <source>升级</source>
        <translation>Upgrade</translation>
    </message>
    <message>
        <source>固件    </source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>Firmware Upgrade</translation>
    </message>
    <message>
        <source>固件版本：</source>
        <translation>Firmware version:</translation>
    </message>
    <message>
        <source>固件绝对路径：只读</source>
        <translation>Firmware path: read only</translation>
    </message>
    <message>
        <source>字节</source>
        <translation> bytes</translation>
    </message>
    <message>
        <source>文件名:  </source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>文件大小:</source>
        <translation>File size:</translation>
    </message>
    <message>
        <source>文件类型:</source>
        <translation>File type:</translation>
    </message>
    <message>
        <source>无法打开该文件!</source>
        <translation>Cannot open the file!</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>生成时间:</source>
        <translation>Created:</translation>
    </message>
    <message>
        <source>生成时间：</source>
        <translation>Build time:</translation>
    </message>
    <message>
        <source>算法    </source>
        <translation>Algorithm</translation>
    </message>
    <message>
        <source>脚本    </source>
        <translation>Script</translation>
    </message>
    <message>
        <source>设备未连接!</source>
        <translation>Device not connected!</translation>
    </message>
    <message>
        <source>请先等待固件升级完成!</source>
        <translation>Wait for completing!</translation>
    </message>
    <message>
        <source>请选择正确的固件包!</source>
        <translation>Please choose a correct firmware package!</translation>
    </message>
    <message>
        <source>读取数据失败，请重试!</source>
        <translation>Reading data failed, please retry!</translation>
    </message>
    <message>
        <source>读取文件</source>
        <translation>Read file</translation>
    </message>
    <message>
        <source>驱动程序</source>
        <translation>Driver</translation>
    </message>
    <message>
        <source>升级成功</source>
        <translation>Upgrade succeeded</translation>
    </message>
    <message>
        <source>升级失败</source>
        <translation>Upgrade failed</translation>
    </message>
    <message>
        <source>固件错误</source>
        <translation>Firmware error</translation>
    </message>
    <message>
        <source>未知代码</source>
        <translation>Unknown code</translation>
    </message>
    <message>
        <source>升级成功!</source>
        <translation>Upgrade succeeded!</translation>
    </message>
    <message>
        <source>升级失败，请重试!</source>
        <translation>Upgrade failed, please retry!</translation>
    </message>
    <message>
        <source>固件错误，请重试!</source>
        <translation>Firmware error, please retry!</translation>
    </message>
    <message>
        <source>未知错误，请重试!</source>
        <translation>Unknown error, please retry!</translation>
    </message>
    <message>
        <source>错误的固件类型!</source>
        <translation>Wrong firmware type!</translation>
    </message>
    <message>
        <source>文件已损坏!</source>
        <translation>The file is damaged!</translation>
    </message>
</context>
<context>
    <name>BasicSetting</name>
    <message>
        <source>基础配置</source>
        <translation>Basic Configuration</translation>
    </message>
    <message>
        <source>测量模式设置</source>
        <translation>Setting For Measure Mode</translation>
    </message>
    <message>
        <source>测量模式：</source>
        <translation>Measure Mode:</translation>
    </message>
    <message>
        <source>普通模式</source>
        <translation>Common Mode</translation>
    </message>
    <message>
        <source>近距离模式</source>
        <translation>Short - High</translation>
    </message>
    <message>
        <source>双频模式</source>
        <translation>Dual Frequency Mode</translation>
    </message>
    <message>
        <source>远距离模式</source>
        <translation>Long - Low</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>积分设置</source>
        <translation>Setting For Intergration</translation>
    </message>
    <message>
        <source>HDR模式：</source>
        <translation>HDR Mode :</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>积分时间(微秒)：</source>
        <translation>Inter Time(us) :</translation>
    </message>
    <message>
        <source>距离偏移设置</source>
        <translation>Setting For Distance Offset</translation>
    </message>
    <message>
        <source>偏移距离(毫米)：</source>
        <translation>Offset Dist (ms):</translation>
    </message>
    <message>
        <source>单位：毫米</source>
        <translation>Unit :mm</translation>
    </message>
    <message>
        <source>图像镜像设置</source>
        <translation>Setting For Image Mirror</translation>
    </message>
    <message>
        <source>图像镜像模式：</source>
        <translation>Mirror Mode:</translation>
    </message>
    <message>
        <source>不镜像</source>
        <translation>None</translation>
    </message>
    <message>
        <source>水平镜像</source>
        <translation>Horizontal Mirror</translation>
    </message>
    <message>
        <source>垂直镜像</source>
        <translation>Vertical Mirror</translation>
    </message>
    <message>
        <source>旋转镜像</source>
        <translation>Mirror Rotation</translation>
    </message>
</context>
<context>
    <name>FilterSetting</name>
    <message>
        <source>滤波器配置</source>
        <translation>Filter Configuration</translation>
    </message>
    <message>
        <source>边缘滤波器</source>
        <translation>Edge Filter</translation>
    </message>
    <message>
        <source>使能：</source>
        <translation>Enable:</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>阈值：</source>
        <translation>Threshold:</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>平滑数据滤波器</source>
        <translation>Smoothing Data Filter</translation>
    </message>
    <message>
        <source>平滑滤波模式：</source>
        <translation>Filter Mode:</translation>
    </message>
    <message>
        <source>不使用滤波器</source>
        <translation>None</translation>
    </message>
    <message>
        <source>滑动平均滤波器</source>
        <translation>Average filter</translation>
    </message>
    <message>
        <source>高斯滤波器</source>
        <translation>Gaussian Filter</translation>
    </message>
    <message>
        <source>滤波次数：</source>
        <translation>Number :</translation>
    </message>
    <message>
        <source>范围：0~10</source>
        <translation>Rang : 0~10</translation>
    </message>
    <message>
        <source>距离数据滤波器</source>
        <translation>Distance Data Filter</translation>
    </message>
    <message>
        <source>距离滤波模式：</source>
        <translation>Filter Mode:</translation>
    </message>
    <message>
        <source>卡尔曼滤波器</source>
        <translation>Kalman Filter</translation>
    </message>
    <message>
        <source>噪声阈值：</source>
        <translation>Noise Threshold:</translation>
    </message>
    <message>
        <source>比例系数K：</source>
        <translation>Coefficient K:</translation>
    </message>
    <message>
        <source>阈值检查帧数：</source>
        <translation>Threshold Count:</translation>
    </message>
</context>
<context>
    <name>IOSetting</name>
    <message>
        <source>I/O配置</source>
        <translation>I/O Configration</translation>
    </message>
    <message>
        <source>输入端口设定</source>
        <translation>Input Port Setting</translation>
    </message>
    <message>
        <source>端口功能</source>
        <translation>Port Function</translation>
    </message>
    <message>
        <source> 极性：</source>
        <translation> Polar:</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>开启测量</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>低电平</source>
        <translation>Low Level</translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>High Level</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>输出端口设定</source>
        <translation>Output Port Setting</translation>
    </message>
    <message>
        <source>阈值0报警</source>
        <translation>Threshold 0 Alarm</translation>
    </message>
    <message>
        <source>阈值1报警</source>
        <translation>Threshold 1 Alarm</translation>
    </message>
    <message>
        <source>阈值2报警</source>
        <translation>Threshold 2 Alarm</translation>
    </message>
</context>
<context>
    <name>DebugSetting</name>
    <message>
        <source>调试界面</source>
        <translation>Debug Interface</translation>
    </message>
    <message>
        <source>温补参数</source>
        <translation>Temperature Compensation</translation>
    </message>
    <message>
        <source>开启补偿</source>
        <translation>Enable Compensation</translation>
    </message>
    <message>
        <source>温度系数F1</source>
        <translation>Temp. Coefficient F1</translation>
    </message>
    <message>
        <source>温度系数F2</source>
        <translation>Temp. Coefficient F2</translation>
    </message>
    <message>
        <source>温度基准点</source>
        <translation>Reference Point</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>杂项参数</source>
        <translation>Miscellaneous</translation>
    </message>
    <message>
        <source>外部温度</source>
        <translation>External Temp.</translation>
    </message>
    <message>
        <source>调制频率</source>
        <translation>Modulation Freq.</translation>
    </message>
    <message>
        <source>最小幅值</source>
        <translation>Min Amplitude</translation>
    </message>
    <message>
        <source>最大幅值</source>
        <translation>Max Amplitude</translation>
    </message>
    <message>
        <source>畸变参数</source>
        <translation>Distortion</translation>
    </message>
    <message>
        <source>开启校正</source>
        <translation>Enable Correction</translation>
    </message>
    <message>
        <source>X轴光心坐标</source>
        <translation>Optical Center X</translation>
    </message>
    <message>
        <source>Y轴光心坐标</source>
        <translation>Optical Center Y</translation>
    </message>
    <message>
        <source>X轴焦距</source>
        <translation>Focal Length X</translation>
    </message>
    <message>
        <source>Y轴焦距</source>
        <translation>Focal Length Y</translation>
    </message>
    <message>
        <source>径向畸变系数K1</source>
        <translation>Radial Distortion K1</translation>
    </message>
    <message>
        <source>径向畸变系数K2</source>
        <translation>Radial Distortion K2</translation>
    </message>
    <message>
        <source>斜向畸变系数P1</source>
        <translation>Tangential Distortion P1</translation>
    </message>
    <message>
        <source>斜向畸变系数P2</source>
        <translation>Tangential Distortion P2</translation>
    </message>
    <message>
        <source>非线性参数</source>
        <translation>Nonlinear</translation>
    </message>
    <message>
        <source>获取所有非线性补偿表</source>
        <translation>Export Nonlinear Tables</translation>
    </message>
    <message>
        <source> 软件复位</source>
        <translation> Software Reset</translation>
    </message>
    <message>
        <source>初始相位参数</source>
        <translation>Initial Phase</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>初始相位</source>
        <translation>Initial Phase</translation>
    </message>
    <message>
        <source>获取所有数据</source>
        <translation>Get All Data</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>保存出厂配置</source>
        <translation>Save Factory Configuration</translation>
    </message>
    <message>
        <source>确定将当前配置保存为出厂配置吗?</source>
        <translation>Save the current configuration as the factory configuration?</translation>
    </message>
</context>
<context>
    <name>SuperUser</name>
    <message>
        <source>管理员登录</source>
        <translation>Administrator Login</translation>
    </message>
    <message>
        <source>请输入管理员密码：</source>
        <translation>Please enter the administrator password:</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>ProfileActions</name>
    <message>
        <source>确定保存当前网络配置吗?</source>
        <translation>Save the current network configuration?</translation>
    </message>
    <message>
        <source>确定将当前配置保存为用户配置吗?</source>
        <translation>Save the current configuration as the user configuration?</translation>
    </message>
    <message>
        <source>确定将当前配置保存为出厂配置吗?</source>
        <translation>Save the current configuration as the factory configuration?</translation>
    </message>
    <message>
        <source>确定清除用户配置吗?</source>
        <translation>Clear the user configuration?</translation>
    </message>
    <message>
        <source>确定恢复出厂设置吗?</source>
        <translation>Restore the factory settings?</translation>
    </message>
</context>
</TS>
