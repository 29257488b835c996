"""Loading libKOR3D_SDK and declaring the functions the package calls."""

import ctypes
import os
import threading
from pathlib import Path

IMAGE_WIDTH = 640
IMAGE_HEIGHT = 480
IMAGE_PIXELS = IMAGE_WIDTH * IMAGE_HEIGHT
NO_DEVICE = 0x63
SN_BUFFER_SIZE = 2039
SCAN_MAX_DEVICES = 10

RESULT_NAMES = {
    1: "success",
    2: "failed",
    4: "connect failed",
    5: "thread not created",
    6: "socket error",
    7: "no reply in time",
    8: "bad packet markers",
    9: "bad checksum",
}


class Point3D(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double), ("z", ctypes.c_double)]


class RoiConf(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("left", ctypes.c_uint16),
        ("top", ctypes.c_uint16),
        ("right", ctypes.c_uint16),
        ("bottom", ctypes.c_uint16),
        ("first", ctypes.c_uint8),
        ("enabled", ctypes.c_uint8),
    ]


OutputCallBack = ctypes.CFUNCTYPE(None, ctypes.c_uint8, ctypes.c_uint8, ctypes.c_void_p)
DebugCallBack = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_void_p)


def _candidates():
    """Where the library may be, in the order tried."""
    env = os.environ.get("KOR3D_SDK_LIB")
    if env:
        yield Path(env)
        return
    here = Path(__file__).resolve().parent
    # Installed: <prefix>/<libdir>/python3/dist-packages/kor3d -> <prefix>/<libdir>
    for name in ("libKOR3D_SDK.so.1", "libKOR3D_SDK.so"):
        yield here.parents[2] / name
    # The checkout after scripts/build.sh: python/kor3d -> build/sdk
    yield here.parents[1] / "build" / "sdk" / "libKOR3D_SDK.so"
    # The loader's own search path (LD_LIBRARY_PATH, system folders).
    yield Path("libKOR3D_SDK.so.1")


def _load():
    tried = []
    for path in _candidates():
        if path.is_absolute() and not path.exists():
            tried.append(str(path))
            continue
        try:
            return ctypes.CDLL(str(path)), str(path)
        except OSError as error:
            tried.append(f"{path} ({error})")
    raise OSError(
        "libKOR3D_SDK not found; build it (scripts/build.sh), install it, or set KOR3D_SDK_LIB. Tried: "
        + "; ".join(tried)
    )


lib, path = _load()

u8, u16, u32, i16, dbl = ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32, ctypes.c_int16, ctypes.c_double
P = ctypes.POINTER

_PROTOTYPES = {
    "KOR3D_ConnectByEthernet": [ctypes.c_char_p, u16, P(u8)],
    "KOR3D_DisConnect": [u8],
    "KOR3D_ScanDeviceIP": [ctypes.c_void_p, P(u8)],
    "KOR3D_SetDebugCallBack": [DebugCallBack, ctypes.c_void_p],
    "KOR3D_SetOutputCallBack": [OutputCallBack, u8, ctypes.c_void_p],
    "KOR3D_GetAverageDistance_CB": [u8, P(u16)],
    "KOR3D_GetMaxDistance_CB": [u8, P(u16)],
    "KOR3D_GetMinDistance_CB": [u8, P(u16)],
    "KOR3D_GetValidAverAmplitude_CB": [u8, P(u16)],
    "KOR3D_GetAllAverAmplitude_CB": [u8, P(u16)],
    "KOR3D_GetDistanceData_CB": [u8, ctypes.c_void_p],
    "KOR3D_GetAmplitudeData_CB": [u8, ctypes.c_void_p],
    "KOR3D_GetGrayscaleData_CB": [u8, ctypes.c_void_p],
    "KOR3D_GetMaxAmplitudeData_CB": [u8, P(u16)],
    "KOR3D_GetMinAmplitudeData_CB": [u8, P(u16)],
    "KOR3D_GetPointCloudData_CB": [u8, ctypes.c_void_p, P(u32)],
    "KOR3D_GetSDKVersion": [ctypes.c_void_p],
    "KOR3D_GetDeviceVersion": [u8, ctypes.c_void_p],
    "KOR3D_GetDeviceSN": [u8, ctypes.c_char_p],
    "KOR3D_SetRunMode": [u8, u8],
    "KOR3D_GetRunMode": [u8, P(u8)],
    "KOR3D_SetOutputDataType": [u8, u8],
    "KOR3D_GetOutputDataType": [u8, P(u8)],
    "KOR3D_SetMeasureMode": [u8, u8],
    "KOR3D_GetMeasureMode": [u8, P(u8)],
    "KOR3D_SetIntegTime": [u8, u32],
    "KOR3D_GetIntegTime": [u8, P(u32)],
    "KOR3D_SetHDREnable": [u8, u8],
    "KOR3D_GetHDREnable": [u8, P(u8)],
    "KOR3D_SetFlipAndMirror": [u8, u8],
    "KOR3D_GetFlipAndMirror": [u8, P(u8)],
    "KOR3D_SetPointCloudMode": [u8, u8, u8],
    "KOR3D_GetPointCloudMode": [u8, P(u8), P(u8)],
    "KOR3D_GetExternalSensorTemperature": [u8, P(dbl)],
    "KOR3D_SetOutputFpsDiv": [u8, u8],
    "KOR3D_GetOutputFpsDiv": [u8, P(u8)],
    "KOR3D_SetROIGroup": [u8, u8],
    "KOR3D_GetROIGroup": [u8, P(u8)],
    "KOR3D_SetROIRegion": [u8, u8, u16, u16, u16, u16],
    "KOR3D_SetROIEnable": [u8, u8, u8],
    "KOR3D_GetROIConfById": [u8, u8, P(RoiConf)],
    "KOR3D_SetSmoothFilter": [u8, u8, u32],
    "KOR3D_GetSmoothFilter": [u8, P(u8), P(u32)],
    "KOR3D_SetSimpleKalmanFilter": [u8, u8, dbl, u32, u32],
    "KOR3D_GetSimpleKalmanFilter": [u8, P(u8), P(dbl), P(u32), P(u32)],
    "KOR3D_SetEdgeFilter": [u8, u8, u32],
    "KOR3D_GetEdgeFilter": [u8, P(u8), P(u32)],
    "KOR3D_SetInvalidPointEnable": [u8, u8],
    "KOR3D_SetOffset": [u8, i16],
    "KOR3D_GetOffset": [u8, P(i16)],
    "KOR3D_SetCameraParam": [u8, ctypes.c_void_p],
    "KOR3D_GetCameraParam": [u8, ctypes.c_void_p],
    "KOR3D_SetComInConf": [u8, u8, u8, u8],
    "KOR3D_GetComInConf": [u8, u8, P(u8), P(u8)],
    "KOR3D_SetComOutConf": [u8, u8, u8, u8],
    "KOR3D_GetComOutConf": [u8, u8, P(u8), P(u8)],
}

for _name, _args in _PROTOTYPES.items():
    _f = getattr(lib, _name)
    _f.argtypes = _args
    _f.restype = u8


# The library's diagnostic lines: the last one is kept for error messages.
_debug_lock = threading.Lock()
_last_debug_line = ""


@DebugCallBack
def _on_debug(message, _user):
    global _last_debug_line
    text = message.decode("utf-8", "replace").rstrip("\r\n") if message else ""
    with _debug_lock:
        _last_debug_line = text


lib.KOR3D_SetDebugCallBack(_on_debug, None)


def last_debug_line():
    with _debug_lock:
        return _last_debug_line


def clear_debug_line():
    global _last_debug_line
    with _debug_lock:
        _last_debug_line = ""
