/*
 * KOR3D_SDK: link library for the 3D910 time-of-flight camera (640 x 480, Ethernet).
 *
 * Plain C interface. Every function returns a one-byte result code (KOR3D_OK on success) and
 * writes its outputs only when it succeeds. Device handles are 0..3; KOR3D_NO_DEVICE (0x63)
 * means "no device". Callbacks run on the library's threads: copy what you need and return.
 *
 * Record layouts are fixed: every struct below is packed to 1-byte alignment (#pragma pack(1))
 * and uses fixed-width types, so C, C++ and other languages see the same bytes.
 */
#ifndef KOR3D_SDK_H
#define KOR3D_SDK_H

#include <stdint.h>

#if defined(KOR3D_BUILDING_SDK)
#define KOR3D_API __attribute__((visibility("default")))
#else
#define KOR3D_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes -------------------------------------------------------------------------- */
#define KOR3D_OK 1              /* success */
#define KOR3D_FAILED 2          /* bad argument, wrong event, refused reply, command failed */
#define KOR3D_CONNECT_FAILED 4  /* TCP connect refused or timed out */
#define KOR3D_THREAD_FAILED 5   /* a worker thread could not be created */
#define KOR3D_SOCKET_ERROR 6    /* no socket, or the socket refused a send */
#define KOR3D_TIMEOUT 7         /* no reply in time, or reply too long */
#define KOR3D_BAD_MARKERS 8     /* packet head or tail markers wrong */
#define KOR3D_BAD_CHECKSUM 9    /* packet checksum wrong */

/* What a failure returns. Every export writes its outputs only when it returns KOR3D_OK; after a
 * failure each output still holds what the caller put there.
 *   KOR3D_FAILED        a bad argument: handle above 3, a NULL pointer, a value out of range.
 *                       Exactly one line on the debug callback says which, and nothing is sent.
 *                       Also a reply the library refuses: another command's code, a broken
 *                       envelope or checksum, too short for its values, or a value it cannot
 *                       stand for (named at the export).
 *   KOR3D_SOCKET_ERROR  the handle is not connected (debug line "DeviceFd is invalid!"), or the
 *                       socket refused the request.
 *   KOR3D_TIMEOUT       no reply in time (500 ms unless the export says otherwise), or a reply
 *                       that announces more bytes than its buffer. The camera answers a request
 *                       it refuses (a value it does not take, another address) with nothing at
 *                       all, so a refused write ends here, not in KOR3D_FAILED.
 *   KOR3D_BAD_MARKERS   the bytes that came after the request do not start a packet.
 * "Camera result" below means: KOR3D_OK or any of these four. KOR3D_CONNECT_FAILED,
 * KOR3D_THREAD_FAILED and KOR3D_BAD_CHECKSUM name causes on the debug callback; no export returns
 * them (a failed connect returns KOR3D_FAILED). */

#define KOR3D_NO_DEVICE 0x63
#define KOR3D_MAX_DEVICES 4
#define KOR3D_IMAGE_WIDTH 640
#define KOR3D_IMAGE_HEIGHT 480
#define KOR3D_IMAGE_PIXELS (KOR3D_IMAGE_WIDTH * KOR3D_IMAGE_HEIGHT)
#define KOR3D_MAX_ROIS 8
#define KOR3D_INVALID_DISTANCE_MIN 65300 /* distances of 0 or >= this value are invalid */

/* ---- Output events --------------------------------------------------------------------------- */
enum KOR3D_Event {
    EVENT_NONE = 0,
    EVENT_DEVICE_LOST = 1,       /* five heartbeats without answer (heartbeat thread) */
    EVENT_SIMPLE_DEPTH = 2,
    EVENT_FULL_DEPTH = 3,
    EVENT_AMPLITUDE = 4,
    EVENT_DEPTH_POINT_CLOUD = 5,
    EVENT_ROI_POINT_CLOUD = 6,
    EVENT_FULL_ROI = 7,
    EVENT_SIMPLE_ROI = 8,
    EVENT_SOLID_ROI = 9
};

/* Enumerations as they travel through the functions below. */
enum KOR3D_RunMode { KOR3D_RUN_STANDBY = 0, KOR3D_RUN_SINGLE = 1, KOR3D_RUN_CONTINUOUS = 2 };
enum KOR3D_OutputDataType { KOR3D_OUTPUT_AMPLITUDE = 0, KOR3D_OUTPUT_FULL_DEPTH = 1, KOR3D_OUTPUT_SIMPLE_DEPTH = 2 };

/* ---- Callbacks ------------------------------------------------------------------------------- */
/* Frame and link events of one device; runs on the stream thread (events 2..9) or the heartbeat
 * thread (event 1). Inside it the _CB accessors read the frame that raised the event. */
typedef void (*KOR3D_OutputCallBack)(uint8_t deviceId, uint8_t event, void* user);
/* Diagnostic lines of the whole library (each ends in "\n", at most 255 characters). May be
 * called from several threads at once. */
typedef void (*KOR3D_DebugCallBack)(const char* message, void* user);

/* ---- Records --------------------------------------------------------------------------------- */
#pragma pack(push, 1)

/* One point of a point cloud, in metres. */
typedef struct KOR3D_Point3D {
    double x;
    double y;
    double z;
} KOR3D_Point3D;

/* One discovered camera address: zero-terminated dotted IPv4 text. */
typedef char KOR3D_IPText[82];
#define KOR3D_SCAN_MAX_DEVICES 10

/* Result of one solid ROI of the last solid-ROI frame. A solid ROI is a volume: its rectangle
 * (KOR3D_SetROIRegion) between range minimum and range maximum (KOR3D_SetRoiLimitRange); the
 * pixels in the volume are the rectangle's pixels whose distance lies in that range.
 * values[], the second to the eleventh value the camera sent for this solid ROI:
 *   [0] all-pixel average amplitude of the rectangle
 *   [1] average amplitude of the pixels in the volume
 *   [2] average distance of the pixels in the volume, mm (0 when there are none)
 *   [3] maximum distance of the pixels in the volume, mm
 *   [4] minimum distance of the pixels in the volume, mm
 *   [5] reference distance, mm, as configured (KOR3D_SetRoiReferenceRange)
 *   [6] range maximum, mm, as configured
 *   [7] range minimum, mm, as configured
 *   [8] alarm threshold, mm, as configured (KOR3D_SetRoiAlarmThresholde)
 *   [9] alarm state: 1 while the camera reports the ROI in alarm, else 0
 * (The first value the camera sends, 1 when any pixel is in the volume, is not passed on.) */
typedef struct KOR3D_SolidRoiParam {
    uint8_t group;
    uint8_t count;        /* number of solid ROIs in the frame (same in all eight records) */
    uint32_t pixelCount;  /* pixels of this id in the volume */
    uint16_t values[10];  /* the second to the eleventh value the camera sent for this solid ROI */
} KOR3D_SolidRoiParam;

/* Link health of one device since connect or KOR3D_ResetLinkStats (KOR3D_GetLinkStats).
 * Per-kind counts are indexed by enum KOR3D_FrameKind. */
enum KOR3D_FrameKind { KOR3D_KIND_SIMPLE_DEPTH = 0, KOR3D_KIND_FULL_DEPTH = 1, KOR3D_KIND_AMPLITUDE = 2,
                       KOR3D_KIND_FULL_ROI = 3, KOR3D_KIND_SIMPLE_ROI = 4, KOR3D_KIND_SOLID_ROI = 5,
                       KOR3D_FRAME_KIND_COUNT = 6 };
typedef struct KOR3D_LinkStats {
    uint64_t framesDecoded[KOR3D_FRAME_KIND_COUNT];   /* sound frames taken into the frame store */
    uint64_t framesAnnounced[KOR3D_FRAME_KIND_COUNT]; /* of those, raised as an output event (not in
                                                         standby, where frames are stored silently) */
    uint64_t framesLost;          /* gaps in the camera's frame counter (value 1 of the depth header,
                                     16 bits of it in amplitude frames): frames that never reached
                                     the frame store, the dropped ones below included */
    uint64_t droppedBadChecksum;  /* whole packets dropped for a wrong checksum */
    uint64_t droppedBadHead;      /* runs of bytes that started no packet, or a head with an
                                     impossible length */
    uint64_t droppedBadTail;      /* packets whose tail markers were wrong */
    uint64_t droppedMalformed;    /* sound packets whose fields do not fit (debug line says why) */
    uint64_t bytesReceived;       /* everything read from the socket */
    uint64_t heartbeatsSent;      /* heartbeats the socket accepted */
    uint64_t heartbeatsMissed;    /* heartbeat periods (2 s) in which the camera was not heard */
    uint32_t streamRingHighWater; /* most bytes waiting at once in the 16 MiB stream ring */
    uint32_t latencyLastUs;       /* last byte of a frame read from the socket -> output callback */
    uint32_t latencyMeanUs;       /*   returned, in microseconds: last, mean and largest over */
    uint32_t latencyMaxUs;        /*   latencySamples announced frames */
    uint64_t latencySamples;
} KOR3D_LinkStats;

#pragma pack(pop)

/* ---- Connection and discovery ---------------------------------------------------------------- */
/* KOR3D_FAILED (with *deviceId = KOR3D_NO_DEVICE when deviceId is not NULL): ip or deviceId NULL,
 * ip not a dotted IPv4 address, four devices already connected, two refused or timed-out TCP
 * connects (3 s each), a worker thread that could not start, or a camera that did not tell its
 * address byte or its intrinsics; the debug callback says which. Nothing is left open. */
KOR3D_API uint8_t KOR3D_ConnectByEthernet(const char* ip, uint16_t port, uint8_t* deviceId);
/* KOR3D_OK also for a handle that is not connected (nothing is sent). KOR3D_FAILED: handle above
 * 3, called from the device's own callback (its threads cannot join themselves: disconnect from
 * another thread), or the socket failed to close. */
KOR3D_API uint8_t KOR3D_DisConnect(uint8_t deviceId);
/* handles[4] receives the connected handles, then KOR3D_NO_DEVICE; count how many.
 * KOR3D_FAILED: a NULL pointer. */
KOR3D_API uint8_t KOR3D_ScanDeviceList(uint8_t* handles, uint8_t* count);
/* Listens 2 s for camera announcements on UDP port 12345; list must hold 10 entries.
 * KOR3D_OK with *count 0 when no camera announced itself. KOR3D_FAILED: a NULL pointer, or UDP
 * port 12345 could not be opened (in use by another listener). */
KOR3D_API uint8_t KOR3D_ScanDeviceIP(KOR3D_IPText* list, uint8_t* count);

/* ---- Callbacks and heartbeat ----------------------------------------------------------------- */
/* Always KOR3D_OK; NULL removes the callback. */
KOR3D_API uint8_t KOR3D_SetDebugCallBack(KOR3D_DebugCallBack callback, void* user);
/* Register after KOR3D_ConnectByEthernet: connecting clears it. KOR3D_FAILED: handle above 3
 * (any other handle is taken, connected or not). */
KOR3D_API uint8_t KOR3D_SetOutputCallBack(KOR3D_OutputCallBack callback, uint8_t deviceId, void* user);
/* Stop or resume the heartbeat (and with it event 1). KOR3D_FAILED: handle above 3. */
KOR3D_API uint8_t KOR3D_StopHeartbeat(uint8_t deviceId);
KOR3D_API uint8_t KOR3D_RecoverHeartbeat(uint8_t deviceId);

/* ---- Link health ----------------------------------------------------------------------------- */
/* Copies the device's link health (see KOR3D_LinkStats) into *stats. Any thread, any time while
 * connected, also inside the output callback. KOR3D_FAILED: handle above 3, stats NULL, or the
 * device is not connected (nothing written). */
KOR3D_API uint8_t KOR3D_GetLinkStats(uint8_t deviceId, KOR3D_LinkStats* stats);
/* Starts every count of KOR3D_GetLinkStats again from zero (connecting does so too). KOR3D_FAILED:
 * handle above 3 or the device is not connected. */
KOR3D_API uint8_t KOR3D_ResetLinkStats(uint8_t deviceId);

/* ---- Frame accessors: call inside the output callback for the event they serve --------------- */
/* The events each one serves follow it. KOR3D_FAILED: handle above 3, a NULL pointer, roiId
 * above 7, or the device's last event is not one it serves ("This access does not match the
 * notification event!"); the ROI accessors also when the last ROI frame did not carry roiId
 * ("The ROI has no data,Please check the ROI ID!"). Outside the callback they read whatever frame
 * came last, which the stream thread may be overwriting. */
KOR3D_API uint8_t KOR3D_GetAverageDistance_CB(uint8_t deviceId, uint16_t* value);       /* 2,3,5 */
KOR3D_API uint8_t KOR3D_GetMaxDistance_CB(uint8_t deviceId, uint16_t* value);           /* 2,3,5 */
KOR3D_API uint8_t KOR3D_GetMinDistance_CB(uint8_t deviceId, uint16_t* value);           /* 2,3,5 */
KOR3D_API uint8_t KOR3D_GetValidAverAmplitude_CB(uint8_t deviceId, uint16_t* value);    /* 2,3,4,5 */
KOR3D_API uint8_t KOR3D_GetAllAverAmplitude_CB(uint8_t deviceId, uint16_t* value);      /* 2,3,5 */
KOR3D_API uint8_t KOR3D_GetDistanceData_CB(uint8_t deviceId, uint16_t* data);           /* 3,5,9; 307,200 */
KOR3D_API uint8_t KOR3D_GetAmplitudeData_CB(uint8_t deviceId, uint16_t* data);          /* 4; 307,200 */
KOR3D_API uint8_t KOR3D_GetGrayscaleData_CB(uint8_t deviceId, uint8_t* data);           /* 4; 307,200 */
KOR3D_API uint8_t KOR3D_GetMaxAmplitudeData_CB(uint8_t deviceId, uint16_t* value);      /* 4 */
KOR3D_API uint8_t KOR3D_GetMinAmplitudeData_CB(uint8_t deviceId, uint16_t* value);      /* 4 */
/* points must hold 307,200 entries. */
KOR3D_API uint8_t KOR3D_GetPointCloudData_CB(uint8_t deviceId, KOR3D_Point3D* points, uint32_t* count); /* 5,6 */
/* ids must hold 8 entries. */
KOR3D_API uint8_t KOR3D_GetOutRoiParam_CB(uint8_t deviceId, uint8_t* group, uint8_t* count, uint8_t* ids); /* 6,7,8 */
/* records must hold 8 entries. */
KOR3D_API uint8_t KOR3D_GetOutSolidRoiParam_CB(uint8_t deviceId, KOR3D_SolidRoiParam* records); /* 5,9 */
KOR3D_API uint8_t KOR3D_GetOutRoiPointCloudData_CB(uint8_t deviceId, uint8_t roiId, KOR3D_Point3D* points,
                                                   uint32_t* count);                      /* 6 */
/* pixels must hold the ROI's pixel count (at most 307,200); rect receives left, top, right, bottom. */
KOR3D_API uint8_t KOR3D_GetOutRoiDistanceData_CB(uint8_t deviceId, uint8_t roiId, uint16_t* pixels,
                                                 uint16_t* rect);                         /* 6,7 */
KOR3D_API uint8_t KOR3D_GetOutRoiAverageDistance_CB(uint8_t deviceId, uint8_t roiId, uint16_t* value);     /* 6,7,8 */
KOR3D_API uint8_t KOR3D_GetOutRoiMaxDistance_CB(uint8_t deviceId, uint8_t roiId, uint16_t* value);         /* 6,7,8 */
KOR3D_API uint8_t KOR3D_GetOutRoiMinDistance_CB(uint8_t deviceId, uint8_t roiId, uint16_t* value);         /* 6,7,8 */
KOR3D_API uint8_t KOR3D_GetOutRoiAllAverAmplitude_CB(uint8_t deviceId, uint8_t roiId, uint16_t* value);    /* 6,7,8 */
KOR3D_API uint8_t KOR3D_GetOutRoiValidAverAmplitude_CB(uint8_t deviceId, uint8_t roiId, uint16_t* value);  /* 6,7,8 */

/* ---- Core device parameters ------------------------------------------------------------------ */
/* Unless noted, a function here that talks to the camera returns the camera result (see the top
 * of this file) and pauses a streaming camera around itself like the commands further below. */
/* version: 6 bytes, year-2000, month, day, major, minor, revision. KOR3D_FAILED: version NULL. */
KOR3D_API uint8_t KOR3D_GetSDKVersion(uint8_t* version);
/* Camera result; KOR3D_FAILED also for a reply shorter than six bytes. */
KOR3D_API uint8_t KOR3D_GetDeviceVersion(uint8_t deviceId, uint8_t* version);
/* sn must hold KOR3D_SN_BUFFER_SIZE bytes: the serial number and its terminating zero never take
 * more (the library bounds the copy to what one reply can carry). Camera result (1 s). */
#define KOR3D_SN_BUFFER_SIZE 2039
KOR3D_API uint8_t KOR3D_GetDeviceSN(uint8_t deviceId, char* sn);
/* The run mode is kept by the library and sent without waiting for an answer: KOR3D_OK whether
 * or not the camera heard it (a camera that did not stays silent, and the heartbeat reports it).
 * KOR3D_FAILED: handle above 3 or mode above 2. */
KOR3D_API uint8_t KOR3D_SetRunMode(uint8_t deviceId, uint8_t mode);
/* The mode last set through this library (nothing is sent). KOR3D_FAILED: handle, NULL. */
KOR3D_API uint8_t KOR3D_GetRunMode(uint8_t deviceId, uint8_t* mode);
/* Camera result of the first of its two writes that failed (amplitude needs one). KOR3D_FAILED:
 * type above 2. */
KOR3D_API uint8_t KOR3D_SetOutputDataType(uint8_t deviceId, uint8_t type);
/* Camera result; KOR3D_FAILED also when the camera reports an output kind or depth form that is
 * none of the three types: an unknown kind is reported, never passed off as success with *type
 * untouched. */
KOR3D_API uint8_t KOR3D_GetOutputDataType(uint8_t deviceId, uint8_t* type);
/* Camera result (5 s), failures included: a refused or unanswered measure-mode write or read is
 * reported like every other, and *mode is then left as the caller set it. */
KOR3D_API uint8_t KOR3D_SetMeasureMode(uint8_t deviceId, uint8_t mode);
KOR3D_API uint8_t KOR3D_GetMeasureMode(uint8_t deviceId, uint8_t* mode);
/* Camera result. */
KOR3D_API uint8_t KOR3D_SetIntegTime(uint8_t deviceId, uint32_t microseconds);
KOR3D_API uint8_t KOR3D_GetIntegTime(uint8_t deviceId, uint32_t* microseconds);
KOR3D_API uint8_t KOR3D_SetHDREnable(uint8_t deviceId, uint8_t enable);
KOR3D_API uint8_t KOR3D_GetHDREnable(uint8_t deviceId, uint8_t* enable);
/* Camera result (the write waits 5 s). */
KOR3D_API uint8_t KOR3D_SetFlipAndMirror(uint8_t deviceId, uint8_t mode);
KOR3D_API uint8_t KOR3D_GetFlipAndMirror(uint8_t deviceId, uint8_t* mode);
/* Held by the library, nothing is sent. KOR3D_FAILED: handle above 3, mode above 3 (Get: NULL). */
KOR3D_API uint8_t KOR3D_SetPointCloudMode(uint8_t deviceId, uint8_t enable, uint8_t mode);
KOR3D_API uint8_t KOR3D_GetPointCloudMode(uint8_t deviceId, uint8_t* enable, uint8_t* mode);
/* Camera result (100 ms). */
KOR3D_API uint8_t KOR3D_GetExternalSensorTemperature(uint8_t deviceId, double* celsius);
/* Camera result. */
KOR3D_API uint8_t KOR3D_SetOutputFpsDiv(uint8_t deviceId, uint8_t divider);
KOR3D_API uint8_t KOR3D_GetOutputFpsDiv(uint8_t deviceId, uint8_t* divider);
/* Camera result. On KOR3D_OK the library's heartbeat follows the watchdog (on with it, off with
 * it); after a failure the heartbeat is left as it was. */
KOR3D_API uint8_t KOR3D_SetWatchDogEnable(uint8_t deviceId, uint8_t enable);
KOR3D_API uint8_t KOR3D_GetWatchDogEnable(uint8_t deviceId, uint8_t* enable);
/* Camera result. */
KOR3D_API uint8_t KOR3D_SoftwareReset(uint8_t deviceId);

/* ---- ROI, filter, calibration, network, I/O, profile and firmware commands ------------------- */
/* Every command below that talks to the camera pauses a continuously measuring camera around
 * itself (standby and 400 ms, the command, continuous and 200 ms): about 600 ms more per call
 * while streaming. Bad arguments return KOR3D_FAILED with a line on the debug callback and send
 * nothing. Otherwise each returns the camera result (see the top of this file) unless its note
 * says more. */

enum KOR3D_MeasureMode { KOR3D_MEASURE_COMMON = 1, KOR3D_MEASURE_SHORT_RANGE = 2, KOR3D_MEASURE_DUAL_FREQUENCY = 3,
                         KOR3D_MEASURE_LONG_RANGE = 4 };
enum KOR3D_FlipMirror { KOR3D_FLIP_NONE = 1, KOR3D_FLIP_HORIZONTAL = 2, KOR3D_FLIP_VERTICAL = 3, KOR3D_FLIP_ROTATION = 4 };
enum KOR3D_SmoothFilter { KOR3D_SMOOTH_NONE = 0, KOR3D_SMOOTH_SLIDING_AVERAGE = 1, KOR3D_SMOOTH_GAUSSIAN = 2 };
/* Index of each value in the eight camera parameters (KOR3D_SetCameraParam / KOR3D_GetCameraParam). */
enum KOR3D_CameraParamIndex { KOR3D_PARAM_CX = 0, KOR3D_PARAM_CY = 1, KOR3D_PARAM_FX = 2, KOR3D_PARAM_FY = 3,
                              KOR3D_PARAM_K1 = 4, KOR3D_PARAM_K2 = 5, KOR3D_PARAM_P1 = 6, KOR3D_PARAM_P2 = 7 };
/* Digital ports as the camera numbers them, their functions and polarity. */
enum KOR3D_Port { KOR3D_PORT_IN1 = 1, KOR3D_PORT_IN2 = 2, KOR3D_PORT_IN3 = 3,
                  KOR3D_PORT_OUT1 = 10, KOR3D_PORT_OUT2 = 11, KOR3D_PORT_OUT3 = 12 };
enum KOR3D_OutputFunction { KOR3D_OUT_OFF = 0, KOR3D_OUT_THRESHOLD0_ALARM = 1, KOR3D_OUT_THRESHOLD1_ALARM = 2,
                            KOR3D_OUT_THRESHOLD2_ALARM = 3 };
enum KOR3D_Polarity { KOR3D_POLARITY_LOW = 0, KOR3D_POLARITY_HIGH = 1 };
/* Format byte of a firmware package (KOR3D_SetFirmwareInfo passes it unchecked). */
enum KOR3D_FirmwareFormat { KOR3D_FW_FIRMWARE = 0xAA, KOR3D_FW_DRIVER = 0xAB, KOR3D_FW_SCRIPT = 0xAD,
                            KOR3D_FW_DRIVER2 = 0xAE };

#define KOR3D_CAMERA_PARAM_COUNT 8
#define KOR3D_NONLINEAR_TABLE_SIZE 60
#define KOR3D_MISC_WRITE_COUNT 17 /* values of KOR3D_SetMiscParam */
#define KOR3D_MISC_READ_COUNT 5   /* values of KOR3D_GetMiscParam */
#define KOR3D_FW_FRAME_MAX 247    /* data bytes one firmware frame can carry */

#pragma pack(push, 1)

/* One ROI as the camera keeps it (KOR3D_GetROIConfById). 10 bytes, no padding. */
typedef struct KOR3D_RoiConf {
    uint16_t left;    /* image pixels, edges inclusive */
    uint16_t top;
    uint16_t right;
    uint16_t bottom;
    uint8_t first;    /* first byte of the camera's record, passed on unchanged */
    uint8_t enabled;  /* 1 enabled, 0 disabled */
} KOR3D_RoiConf;

/* One solid ROI (KOR3D_GetSolidROIConfById). 18 bytes, no padding. */
typedef struct KOR3D_SolidRoiConf {
    uint8_t first;    /* first byte of the camera's record, passed on unchanged */
    uint8_t enabled;  /* 1 enabled, 0 disabled */
    uint16_t left;    /* image pixels, edges inclusive */
    uint16_t top;
    uint16_t right;
    uint16_t bottom;
    uint16_t referenceDistance; /* mm */
    uint16_t rangeMax;          /* mm */
    uint16_t rangeMin;          /* mm */
    uint16_t alarmThreshold;    /* mm */
} KOR3D_SolidRoiConf;

/* The eight camera parameters. 64 bytes, the same layout as the double[8] that
 * KOR3D_SetCameraParam and KOR3D_GetCameraParam take (index order of KOR3D_CameraParamIndex). */
typedef struct KOR3D_CameraParams {
    double cx, cy; /* optical centre, pixels */
    double fx, fy; /* focal lengths, pixels */
    double k1, k2; /* radial distortion */
    double p1, p2; /* tangential distortion */
} KOR3D_CameraParams;

/* One digital port's configuration, as KOR3D_SetComInConf / KOR3D_SetComOutConf take it and the
 * Get functions return it. 3 bytes. */
typedef struct KOR3D_PortConf {
    uint8_t port;     /* KOR3D_Port */
    uint8_t function; /* inputs 0..2; outputs KOR3D_OutputFunction */
    uint8_t polarity; /* KOR3D_Polarity */
} KOR3D_PortConf;

/* The camera's Ethernet configuration, as KOR3D_ConfigEthernet takes it. 14 bytes. */
typedef struct KOR3D_EthernetConf {
    uint8_t address[4]; /* first octet of the dotted form first */
    uint8_t mask[4];
    uint8_t gateway[4];
    uint16_t port;      /* TCP port */
} KOR3D_EthernetConf;

#pragma pack(pop)

/* ROIs: ids 0..7 of the current group. Writes pass the id to the camera unchecked (an id the
 * camera refuses ends in KOR3D_TIMEOUT). The two read-backs by id refuse roiId above 7 and wait
 * 1 s. Camera results. */
KOR3D_API uint8_t KOR3D_SetROIGroup(uint8_t deviceId, uint8_t group);
KOR3D_API uint8_t KOR3D_GetROIGroup(uint8_t deviceId, uint8_t* group);
KOR3D_API uint8_t KOR3D_SetROIRegion(uint8_t deviceId, uint8_t roiId, uint16_t left, uint16_t top, uint16_t right,
                                     uint16_t bottom);
KOR3D_API uint8_t KOR3D_SetROIEnable(uint8_t deviceId, uint8_t roiId, uint8_t enable);
KOR3D_API uint8_t KOR3D_GetROIEnable(uint8_t deviceId, uint8_t roiId, uint8_t* enable);
KOR3D_API uint8_t KOR3D_SetSolidROIEnable(uint8_t deviceId, uint8_t roiId, uint8_t enable);
/* type 0..1 */
KOR3D_API uint8_t KOR3D_SetROIAlarmType(uint8_t deviceId, uint8_t roiId, uint8_t threshold, uint8_t type);
/* type 1..7 */
KOR3D_API uint8_t KOR3D_SetROIReferenceType(uint8_t deviceId, uint8_t roiId, uint8_t threshold, uint8_t type);
KOR3D_API uint8_t KOR3D_SetROIThresholdEnable(uint8_t deviceId, uint8_t roiId, uint8_t threshold, uint8_t enable);
KOR3D_API uint8_t KOR3D_SetROIThresholdConf(uint8_t deviceId, uint8_t roiId, uint8_t threshold, uint32_t first,
                                            uint32_t second, uint8_t flag);
KOR3D_API uint8_t KOR3D_SetRoiReferenceRange(uint8_t deviceId, uint8_t roiId, uint16_t referenceMm);
KOR3D_API uint8_t KOR3D_SetRoiLimitRange(uint8_t deviceId, uint8_t roiId, uint16_t maxMm, uint16_t minMm);
KOR3D_API uint8_t KOR3D_SetRoiAlarmThresholde(uint8_t deviceId, uint8_t roiId, uint16_t thresholdMm);
/* count: number of ROIs; second and third: the camera's two further values, as received. */
KOR3D_API uint8_t KOR3D_GetNumberOfROI(uint8_t deviceId, uint8_t* count, uint8_t* second, uint8_t* third);
KOR3D_API uint8_t KOR3D_GetROIConfById(uint8_t deviceId, uint8_t roiId, KOR3D_RoiConf* conf);
KOR3D_API uint8_t KOR3D_GetSolidROIConfById(uint8_t deviceId, uint8_t roiId, KOR3D_SolidRoiConf* conf);

/* Filters. type: KOR3D_SmoothFilter (above 2: KOR3D_FAILED); argument: the filter's frame count
 * (0..10 in the viewer). Camera results. */
KOR3D_API uint8_t KOR3D_SetSmoothFilter(uint8_t deviceId, uint8_t type, uint32_t argument);
KOR3D_API uint8_t KOR3D_GetSmoothFilter(uint8_t deviceId, uint8_t* type, uint32_t* argument);
/* k travels in thousandths (truncated); frames: frame count of the threshold check. Switching on
 * sends two requests (the switch, then the parameters); both always go out, and the result is
 * the first that failed: a refused switch is reported even when the parameters were taken.
 * KOR3D_FAILED: k x 1000 does not fit 32 bits while enable is not 0. */
KOR3D_API uint8_t KOR3D_SetSimpleKalmanFilter(uint8_t deviceId, uint8_t enable, double k, uint32_t frames,
                                              uint32_t noiseThreshold);
KOR3D_API uint8_t KOR3D_GetSimpleKalmanFilter(uint8_t deviceId, uint8_t* enable, double* k, uint32_t* frames,
                                              uint32_t* noiseThreshold);
/* Held by the library (per device, reset to on / 300 at every connect); disabling keeps the
 * threshold. Nothing is sent: KOR3D_FAILED only for a handle above 3 (Get: or NULL). */
KOR3D_API uint8_t KOR3D_SetEdgeFilter(uint8_t deviceId, uint8_t enable, uint32_t threshold);
KOR3D_API uint8_t KOR3D_GetEdgeFilter(uint8_t deviceId, uint8_t* enable, uint32_t* threshold);
/* Library-wide: 1 (default) leaves invalid pixels out of point clouds, 0 emits them at depth 0.
 * Nothing is sent, yet a streaming camera is paused around the switch. KOR3D_FAILED: handle. */
KOR3D_API uint8_t KOR3D_SetInvalidPointEnable(uint8_t deviceId, uint8_t enable);

/* Calibration and compensation: camera results. The Get...Enable reads report 1 only for a
 * reply byte of exactly 1; the nonlinear table waits 2 s, the camera parameters 5 s to write and
 * 1 s to read, the miscellaneous parameters 1 s to write and 100 ms to read. */
KOR3D_API uint8_t KOR3D_SetOffset(uint8_t deviceId, int16_t offsetMm);
KOR3D_API uint8_t KOR3D_GetOffset(uint8_t deviceId, int16_t* offsetMm);
KOR3D_API uint8_t KOR3D_SetOpticalEnable(uint8_t deviceId, uint8_t enable);
KOR3D_API uint8_t KOR3D_GetOpticalEnable(uint8_t deviceId, uint8_t* enable);
KOR3D_API uint8_t KOR3D_SetLensEnable(uint8_t deviceId, uint8_t enable);
KOR3D_API uint8_t KOR3D_GetLensEnable(uint8_t deviceId, uint8_t* enable);
/* params: KOR3D_CAMERA_PARAM_COUNT values (or a KOR3D_CameraParams), travelling in millionths
 * (truncated); a value whose millionths do not fit 32 bits is refused. */
KOR3D_API uint8_t KOR3D_SetCameraParam(uint8_t deviceId, const double* params);
KOR3D_API uint8_t KOR3D_GetCameraParam(uint8_t deviceId, double* params);
KOR3D_API uint8_t KOR3D_SetTemperEnable(uint8_t deviceId, uint8_t enable);
KOR3D_API uint8_t KOR3D_GetTemperEnable(uint8_t deviceId, uint8_t* enable);
KOR3D_API uint8_t KOR3D_SetNonlinerEnable(uint8_t deviceId, uint8_t enable);
KOR3D_API uint8_t KOR3D_GetNonlinerEnable(uint8_t deviceId, uint8_t* enable);
/* table: KOR3D_NONLINEAR_TABLE_SIZE entries. */
KOR3D_API uint8_t KOR3D_GetNonLinearDiffTable(uint8_t deviceId, int64_t* table);
KOR3D_API uint8_t KOR3D_SetStartPhaseConf(uint8_t deviceId, uint16_t firstPhase, uint8_t enable);
KOR3D_API uint8_t KOR3D_GetStartPhaseConf(uint8_t deviceId, uint16_t* firstPhase, uint8_t* enable);
/* values: KOR3D_MISC_WRITE_COUNT values (0 modulation frequency, 1 temperature coefficient F1,
 * 2 temperature reference point, 7 minimum amplitude, 12 temperature coefficient F2, ...). */
KOR3D_API uint8_t KOR3D_SetMiscParam(uint8_t deviceId, const double* values);
/* reserved: any non-null pointer (unused); values receives KOR3D_MISC_READ_COUNT values:
 * F1, F2, temperature reference point, modulation frequency, minimum amplitude. */
KOR3D_API uint8_t KOR3D_GetMiscParam(uint8_t deviceId, const void* reserved, double* values);
/* Laser driver (ISL58307). */
KOR3D_API uint8_t KOR3D_SetIsl58307Param(uint8_t deviceId, uint8_t level, uint8_t scale);

/* Network. The new address takes effect in the camera at once; KOR3D_SaveTransportConf keeps
 * it over a restart. KOR3D_ConfigEthernet returns KOR3D_OK once the request has left the host
 * (a camera that moves to its new address may never answer from the old one); only a request
 * that could not be sent fails (KOR3D_SOCKET_ERROR), besides NULL arguments. Saving waits 2 s. */
KOR3D_API uint8_t KOR3D_ConfigEthernet(uint8_t deviceId, const uint8_t* address, const uint8_t* mask,
                                       const uint8_t* gateway, uint16_t port);
KOR3D_API uint8_t KOR3D_SaveTransportConf(uint8_t deviceId);

/* Digital I/O. Inputs: port 1..3, function 0..2; outputs: port 10..12, function 0..3;
 * polarity 0..1; anything else KOR3D_FAILED. Setting an input is not answered by the camera: 1
 * once the request is sent, KOR3D_SOCKET_ERROR when it could not be. The rest: camera results. */
KOR3D_API uint8_t KOR3D_SetComInConf(uint8_t deviceId, uint8_t port, uint8_t function, uint8_t polarity);
KOR3D_API uint8_t KOR3D_GetComInConf(uint8_t deviceId, uint8_t port, uint8_t* function, uint8_t* polarity);
KOR3D_API uint8_t KOR3D_SetComOutConf(uint8_t deviceId, uint8_t port, uint8_t function, uint8_t polarity);
KOR3D_API uint8_t KOR3D_GetComOutConf(uint8_t deviceId, uint8_t port, uint8_t* function, uint8_t* polarity);

/* Profiles kept by the camera: camera results. Restoring the factory profile also sets the
 * smoothing filter to sliding average over 2 frames and saves the result as the user profile;
 * all three requests always go out and the result is the first that failed, so a restore the
 * camera refused is reported even when the final save went through. */
KOR3D_API uint8_t KOR3D_ProfileSaveToUser(uint8_t deviceId);
KOR3D_API uint8_t KOR3D_ProfileSaveToFactory(uint8_t deviceId);
KOR3D_API uint8_t KOR3D_ProfileClearUser(uint8_t deviceId);
KOR3D_API uint8_t KOR3D_ProfileClearFactory(uint8_t deviceId);
KOR3D_API uint8_t KOR3D_ProfileRestoreFactory(uint8_t deviceId);

/* Firmware transfer: announce once, write the body frame by frame in order (at most
 * KOR3D_FW_FRAME_MAX bytes each), then overwrite. Each call waits up to 5 s for the camera and
 * returns the camera result: every frame is acknowledged, and a frame the camera did not take is
 * reported (stop the transfer there), never passed over. KOR3D_FAILED: handle above 3, data NULL,
 * length below 0 or above KOR3D_FW_FRAME_MAX. */
KOR3D_API uint8_t KOR3D_SetFirmwareInfo(uint8_t deviceId, uint8_t format, uint32_t size);
KOR3D_API uint8_t KOR3D_FwFrameWrite(uint8_t deviceId, const uint8_t* data, int length);
KOR3D_API uint8_t KOR3D_FwFrameOverWrite(uint8_t deviceId);

#ifdef __cplusplus
}
#endif

#endif /* KOR3D_SDK_H */
