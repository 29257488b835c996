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

/* Result of one solid ROI of the last solid-ROI frame. */
typedef struct KOR3D_SolidRoiParam {
    uint8_t group;
    uint8_t count;        /* number of solid ROIs in the frame (same in all eight records) */
    uint32_t pixelCount;  /* pixels of this id */
    uint16_t values[10];  /* the second to the eleventh value the camera sent for this solid ROI */
} KOR3D_SolidRoiParam;

#pragma pack(pop)

/* ---- Connection and discovery ---------------------------------------------------------------- */
KOR3D_API uint8_t KOR3D_ConnectByEthernet(const char* ip, uint16_t port, uint8_t* deviceId);
KOR3D_API uint8_t KOR3D_DisConnect(uint8_t deviceId);
/* handles[4] receives the connected handles, then KOR3D_NO_DEVICE; count how many. */
KOR3D_API uint8_t KOR3D_ScanDeviceList(uint8_t* handles, uint8_t* count);
/* Listens 2 s for camera announcements on UDP port 12345; list must hold 10 entries. */
KOR3D_API uint8_t KOR3D_ScanDeviceIP(KOR3D_IPText* list, uint8_t* count);

/* ---- Callbacks and heartbeat ----------------------------------------------------------------- */
KOR3D_API uint8_t KOR3D_SetDebugCallBack(KOR3D_DebugCallBack callback, void* user);
/* Register after KOR3D_ConnectByEthernet: connecting clears it. */
KOR3D_API uint8_t KOR3D_SetOutputCallBack(KOR3D_OutputCallBack callback, uint8_t deviceId, void* user);
KOR3D_API uint8_t KOR3D_StopHeartbeat(uint8_t deviceId);
KOR3D_API uint8_t KOR3D_RecoverHeartbeat(uint8_t deviceId);

/* ---- Frame accessors: call inside the output callback for the event they serve --------------- */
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
/* version: 6 bytes, year-2000, month, day, major, minor, revision. */
KOR3D_API uint8_t KOR3D_GetSDKVersion(uint8_t* version);
KOR3D_API uint8_t KOR3D_GetDeviceVersion(uint8_t deviceId, uint8_t* version);
/* sn receives the serial number and a terminating zero: at most KOR3D_SN_BUFFER_SIZE bytes. */
#define KOR3D_SN_BUFFER_SIZE 2039
KOR3D_API uint8_t KOR3D_GetDeviceSN(uint8_t deviceId, char* sn);
KOR3D_API uint8_t KOR3D_SetRunMode(uint8_t deviceId, uint8_t mode);
KOR3D_API uint8_t KOR3D_GetRunMode(uint8_t deviceId, uint8_t* mode);
KOR3D_API uint8_t KOR3D_SetOutputDataType(uint8_t deviceId, uint8_t type);
KOR3D_API uint8_t KOR3D_GetOutputDataType(uint8_t deviceId, uint8_t* type);
KOR3D_API uint8_t KOR3D_SetMeasureMode(uint8_t deviceId, uint8_t mode);
KOR3D_API uint8_t KOR3D_GetMeasureMode(uint8_t deviceId, uint8_t* mode);
KOR3D_API uint8_t KOR3D_SetIntegTime(uint8_t deviceId, uint32_t microseconds);
KOR3D_API uint8_t KOR3D_GetIntegTime(uint8_t deviceId, uint32_t* microseconds);
KOR3D_API uint8_t KOR3D_SetHDREnable(uint8_t deviceId, uint8_t enable);
KOR3D_API uint8_t KOR3D_GetHDREnable(uint8_t deviceId, uint8_t* enable);
KOR3D_API uint8_t KOR3D_SetFlipAndMirror(uint8_t deviceId, uint8_t mode);
KOR3D_API uint8_t KOR3D_GetFlipAndMirror(uint8_t deviceId, uint8_t* mode);
KOR3D_API uint8_t KOR3D_SetPointCloudMode(uint8_t deviceId, uint8_t enable, uint8_t mode);
KOR3D_API uint8_t KOR3D_GetPointCloudMode(uint8_t deviceId, uint8_t* enable, uint8_t* mode);
KOR3D_API uint8_t KOR3D_GetExternalSensorTemperature(uint8_t deviceId, double* celsius);
KOR3D_API uint8_t KOR3D_SetOutputFpsDiv(uint8_t deviceId, uint8_t divider);
KOR3D_API uint8_t KOR3D_GetOutputFpsDiv(uint8_t deviceId, uint8_t* divider);
KOR3D_API uint8_t KOR3D_SetWatchDogEnable(uint8_t deviceId, uint8_t enable);
KOR3D_API uint8_t KOR3D_GetWatchDogEnable(uint8_t deviceId, uint8_t* enable);
KOR3D_API uint8_t KOR3D_SoftwareReset(uint8_t deviceId);

/* ---- ROI, filter, calibration, network, I/O, profile and firmware commands ------------------- */
/* (declared below by family) */

#ifdef __cplusplus
}
#endif

#endif /* KOR3D_SDK_H */
