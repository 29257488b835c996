"""The camera: connection, settings, continuous measurement and frames as numpy arrays."""

import atexit
import collections
import ctypes
import ipaddress
import threading
import time
import weakref

import numpy as np

from . import _lib
from ._lib import lib, u8, u16, u32, i16, dbl

DEFAULT_PORT = 12345

EVENTS = {
    0: "none",
    1: "device_lost",
    2: "simple_depth",
    3: "full_depth",
    4: "amplitude",
    5: "depth_point_cloud",
    6: "roi_point_cloud",
    7: "full_roi",
    8: "simple_roi",
    9: "solid_roi",
}
MODES = {"amplitude": 0, "full": 1, "simple": 2}
MEASURE_MODES = {"common": 1, "short": 2, "dual": 3, "long": 4}
SMOOTH_FILTERS = {"none": 0, "sliding": 1, "gaussian": 2}


class KOR3DError(RuntimeError):
    """A library call that did not succeed: its result code and the library's last debug line."""

    def __init__(self, function, code, debug_line=""):
        self.function = function
        self.code = code
        self.debug_line = debug_line
        text = f"{function} failed: result {code} ({_lib.RESULT_NAMES.get(code, 'unknown result')})"
        if debug_line:
            text += f": {debug_line}"
        super().__init__(text)


class FrameTimeout(KOR3DError, TimeoutError):
    """No frame arrived within the time asked for."""

    def __init__(self, timeout):
        RuntimeError.__init__(self, f"no frame within {timeout} s")
        self.function = "wait_for_frame"
        self.code = 7
        self.debug_line = ""


def _check(function, code):
    if code != 1:
        raise KOR3DError(function, code, _lib.last_debug_line())


def parse_address(address):
    """'HOST' or 'HOST:PORT' -> (host, port); the port is 12345 when left out."""
    host, sep, port_text = address.rpartition(":")
    if not sep:
        host, port_text = address, ""
    try:
        ipaddress.IPv4Address(host)
    except ValueError:
        raise ValueError(f"camera {address!r}: expected HOST[:PORT] with a dotted IPv4 address") from None
    if not port_text:
        return host, DEFAULT_PORT
    if not port_text.isdigit() or not 1 <= int(port_text) <= 65535:
        raise ValueError(f"camera {address!r}: the port must be a number 1..65535")
    return host, int(port_text)


def sdk_version():
    """The library's version as (year, month, day, major, minor, revision)."""
    v = (ctypes.c_uint8 * 6)()
    _check("KOR3D_GetSDKVersion", lib.KOR3D_GetSDKVersion(v))
    return (2000 + v[0], v[1], v[2], v[3], v[4], v[5])


def scan():
    """Addresses of the cameras heard announcing themselves within 2 s (UDP port 12345)."""
    entries = (ctypes.c_char * 82 * _lib.SCAN_MAX_DEVICES)()
    count = u8(0)
    _check("KOR3D_ScanDeviceIP", lib.KOR3D_ScanDeviceIP(entries, ctypes.byref(count)))
    return [bytes(entries[i]).split(b"\0", 1)[0].decode() for i in range(min(count.value, _lib.SCAN_MAX_DEVICES))]


class Frame:
    """One frame copied out of the library: numpy arrays (None where the frame has none),
    statistics and the event."""

    __slots__ = ("event", "kind", "index", "time", "distance", "amplitude", "grayscale", "points", "statistics")

    def __init__(self, event, index, arrived):
        self.event = event
        self.kind = EVENTS.get(event, "unknown")
        self.index = index
        self.time = arrived
        self.distance = None
        self.amplitude = None
        self.grayscale = None
        self.points = None
        self.statistics = {}

    def __repr__(self):
        return f"<kor3d.Frame {self.index} {self.kind}>"


_open_cameras = weakref.WeakSet()


@atexit.register
def _close_all():
    # Library threads must not call into Python while the interpreter shuts down.
    for camera in list(_open_cameras):
        camera.close()


class Camera:
    """A connected 3D910 camera.

    >>> with kor3d.Camera("127.0.0.1:12345") as cam:
    ...     cam.start("full")
    ...     frame = cam.wait_for_frame(2.0)
    """

    def __init__(self, address, queue_size=8):
        self.address = address
        host, port = parse_address(address)
        self._queue = collections.deque()
        self._queue_size = max(1, int(queue_size))
        self._cond = threading.Condition()  # guards _queue, _received, _dropped, _lost
        self._received = 0
        self._dropped = 0
        self._lost = False
        # Scratch values of the callback thread (the library's stream thread only).
        self._stat = u16(0)
        self._count = u32(0)
        _lib.clear_debug_line()
        handle = u8(_lib.NO_DEVICE)
        _check("KOR3D_ConnectByEthernet", lib.KOR3D_ConnectByEthernet(host.encode(), port, ctypes.byref(handle)))
        self._handle = handle.value
        # Kept referenced for as long as the library may call it.
        self._callback = _lib.OutputCallBack(self._on_output)
        try:
            _check("KOR3D_SetOutputCallBack", lib.KOR3D_SetOutputCallBack(self._callback, self._handle, None))
        except KOR3DError:
            lib.KOR3D_DisConnect(self._handle)
            raise
        _open_cameras.add(self)

    # ---- lifetime -------------------------------------------------------------------------------
    def close(self):
        """Standby and disconnect; the output callback has returned for good afterwards."""
        handle, self._handle = getattr(self, "_handle", None), None
        if handle is None:
            return
        mode = u8(0)
        if lib.KOR3D_GetRunMode(handle, ctypes.byref(mode)) == 1 and mode.value != 0:
            lib.KOR3D_SetRunMode(handle, 0)
        # Disconnecting joins the stream thread; ctypes releases the GIL meanwhile, so a callback
        # in progress can finish.
        lib.KOR3D_DisConnect(handle)
        _open_cameras.discard(self)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    @property
    def handle(self):
        if self._handle is None:
            raise KOR3DError("camera", 2, "the camera is closed")
        return self._handle

    # ---- frames ---------------------------------------------------------------------------------
    def _on_output(self, device, event, _user):
        # Runs on the library's stream (or heartbeat) thread: copy, queue, never call a command.
        try:
            if event == 1:
                with self._cond:
                    self._lost = True
                    self._cond.notify_all()
                return
            frame = self._copy_frame(device, event)
            with self._cond:
                self._received += 1
                frame.index = self._received - 1
                if len(self._queue) >= self._queue_size:
                    self._queue.popleft()
                    self._dropped += 1
                self._queue.append(frame)
                self._cond.notify()
        except BaseException:  # an exception must not cross into the library's thread
            pass

    def _copy_frame(self, device, event):
        frame = Frame(event, 0, time.monotonic())
        stat = self._stat
        ref = ctypes.byref(stat)
        stats = frame.statistics

        def read(name, key):
            if getattr(lib, name)(device, ref) == 1:
                stats[key] = stat.value

        if event in (2, 3, 5):
            read("KOR3D_GetAverageDistance_CB", "mean_distance")
            read("KOR3D_GetMaxDistance_CB", "max_distance")
            read("KOR3D_GetMinDistance_CB", "min_distance")
            read("KOR3D_GetAllAverAmplitude_CB", "mean_amplitude")
        if event in (2, 3, 4, 5):
            read("KOR3D_GetValidAverAmplitude_CB", "valid_amplitude")
        if event in (3, 5, 9):
            d = np.empty((_lib.IMAGE_HEIGHT, _lib.IMAGE_WIDTH), dtype=np.uint16)
            if lib.KOR3D_GetDistanceData_CB(device, d.ctypes.data) == 1:
                frame.distance = d
        if event == 4:
            a = np.empty((_lib.IMAGE_HEIGHT, _lib.IMAGE_WIDTH), dtype=np.uint16)
            if lib.KOR3D_GetAmplitudeData_CB(device, a.ctypes.data) == 1:
                frame.amplitude = a
            g = np.empty((_lib.IMAGE_HEIGHT, _lib.IMAGE_WIDTH), dtype=np.uint8)
            if lib.KOR3D_GetGrayscaleData_CB(device, g.ctypes.data) == 1:
                frame.grayscale = g
            read("KOR3D_GetMaxAmplitudeData_CB", "max_amplitude")
            read("KOR3D_GetMinAmplitudeData_CB", "min_amplitude")
        if event == 5:
            # Filled in place: a fresh array per frame, cut to the points the frame has (the
            # tail of at most a few per cent stays allocated behind the view).
            count = self._count
            points = np.empty((_lib.IMAGE_PIXELS, 3), dtype=np.float64)
            if lib.KOR3D_GetPointCloudData_CB(device, points.ctypes.data, ctypes.byref(count)) == 1:
                frame.points = points[: count.value]
        return frame

    def wait_for_frame(self, timeout=2.0):
        """The oldest frame not yet taken; FrameTimeout when none arrives within timeout seconds."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while not self._queue:
                if self._lost:
                    raise KOR3DError("wait_for_frame", 2, "the camera stopped answering heartbeats")
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise FrameTimeout(timeout)
                self._cond.wait(remaining)
            return self._queue.popleft()

    def frames(self, count=None, timeout=2.0):
        """Iterates over the next frames (count of them, or until stopped)."""
        n = 0
        while count is None or n < count:
            yield self.wait_for_frame(timeout)
            n += 1

    def __iter__(self):
        return self.frames()

    @property
    def frames_received(self):
        with self._cond:
            return self._received

    @property
    def frames_dropped(self):
        """Frames dropped because the queue was full (the oldest goes)."""
        with self._cond:
            return self._dropped

    def clear_frames(self):
        with self._cond:
            self._queue.clear()

    # ---- measurement ----------------------------------------------------------------------------
    def start(self, mode="full", point_cloud=None):
        """Continuous measurement of "full" depth, "amplitude" or "simple" depth frames.
        point_cloud: True/False switches point clouds of full-depth frames on or off."""
        if mode not in MODES:
            raise ValueError(f"mode must be one of {', '.join(MODES)}, not {mode!r}")
        _check("KOR3D_SetOutputDataType", lib.KOR3D_SetOutputDataType(self.handle, MODES[mode]))
        if point_cloud is not None:
            _, orientation = self.point_cloud_mode
            self.point_cloud_mode = (bool(point_cloud), orientation)
        self.clear_frames()
        _check("KOR3D_SetRunMode", lib.KOR3D_SetRunMode(self.handle, 2))

    def single(self, mode=None):
        """One measurement (of the current or the given mode)."""
        if mode is not None:
            if mode not in MODES:
                raise ValueError(f"mode must be one of {', '.join(MODES)}, not {mode!r}")
            _check("KOR3D_SetOutputDataType", lib.KOR3D_SetOutputDataType(self.handle, MODES[mode]))
        _check("KOR3D_SetRunMode", lib.KOR3D_SetRunMode(self.handle, 1))

    def stop(self):
        _check("KOR3D_SetRunMode", lib.KOR3D_SetRunMode(self.handle, 0))

    # ---- settings -------------------------------------------------------------------------------
    def _get(self, name, ctype):
        v = ctype()
        _check(name, getattr(lib, name)(self.handle, ctypes.byref(v)))
        return v.value

    def _set(self, name, *args):
        _check(name, getattr(lib, name)(self.handle, *args))

    @property
    def version(self):
        v = (ctypes.c_uint8 * 6)()
        _check("KOR3D_GetDeviceVersion", lib.KOR3D_GetDeviceVersion(self.handle, v))
        return (2000 + v[0], v[1], v[2], v[3], v[4], v[5])

    @property
    def serial_number(self):
        buf = ctypes.create_string_buffer(_lib.SN_BUFFER_SIZE)
        _check("KOR3D_GetDeviceSN", lib.KOR3D_GetDeviceSN(self.handle, buf))
        return buf.value.decode("utf-8", "replace")

    @property
    def run_mode(self):
        return self._get("KOR3D_GetRunMode", u8)

    @property
    def output_type(self):
        """"amplitude", "full" or "simple"."""
        value = self._get("KOR3D_GetOutputDataType", u8)
        return {v: k for k, v in MODES.items()}.get(value, value)

    @output_type.setter
    def output_type(self, mode):
        self._set("KOR3D_SetOutputDataType", MODES[mode] if isinstance(mode, str) else int(mode))

    @property
    def measure_mode(self):
        value = self._get("KOR3D_GetMeasureMode", u8)
        return {v: k for k, v in MEASURE_MODES.items()}.get(value, value)

    @measure_mode.setter
    def measure_mode(self, mode):
        self._set("KOR3D_SetMeasureMode", MEASURE_MODES[mode] if isinstance(mode, str) else int(mode))

    @property
    def integration_time(self):
        """Microseconds."""
        return self._get("KOR3D_GetIntegTime", u32)

    @integration_time.setter
    def integration_time(self, microseconds):
        self._set("KOR3D_SetIntegTime", int(microseconds))

    @property
    def hdr(self):
        return bool(self._get("KOR3D_GetHDREnable", u8))

    @hdr.setter
    def hdr(self, enable):
        self._set("KOR3D_SetHDREnable", 1 if enable else 0)

    @property
    def flip_mirror(self):
        """1 none, 2 horizontal, 3 vertical, 4 rotation."""
        return self._get("KOR3D_GetFlipAndMirror", u8)

    @flip_mirror.setter
    def flip_mirror(self, mode):
        self._set("KOR3D_SetFlipAndMirror", int(mode))

    @property
    def fps_divider(self):
        return self._get("KOR3D_GetOutputFpsDiv", u8)

    @fps_divider.setter
    def fps_divider(self, divider):
        self._set("KOR3D_SetOutputFpsDiv", int(divider))

    @property
    def offset(self):
        """Millimetres."""
        return self._get("KOR3D_GetOffset", i16)

    @offset.setter
    def offset(self, millimetres):
        self._set("KOR3D_SetOffset", int(millimetres))

    @property
    def temperature(self):
        return self._get("KOR3D_GetExternalSensorTemperature", dbl)

    @property
    def point_cloud_mode(self):
        """(enabled, orientation 0..3)."""
        enable, mode = u8(), u8()
        _check("KOR3D_GetPointCloudMode", lib.KOR3D_GetPointCloudMode(self.handle, ctypes.byref(enable), ctypes.byref(mode)))
        return bool(enable.value), mode.value

    @point_cloud_mode.setter
    def point_cloud_mode(self, value):
        enable, mode = value
        self._set("KOR3D_SetPointCloudMode", 1 if enable else 0, int(mode))

    @property
    def smooth_filter(self):
        """(type "none"/"sliding"/"gaussian", frame count)."""
        kind, times = u8(), u32()
        _check("KOR3D_GetSmoothFilter", lib.KOR3D_GetSmoothFilter(self.handle, ctypes.byref(kind), ctypes.byref(times)))
        return {v: k for k, v in SMOOTH_FILTERS.items()}.get(kind.value, kind.value), times.value

    @smooth_filter.setter
    def smooth_filter(self, value):
        kind, times = value
        self._set("KOR3D_SetSmoothFilter", SMOOTH_FILTERS[kind] if isinstance(kind, str) else int(kind), int(times))

    @property
    def kalman_filter(self):
        """(enabled, K, frame count, noise threshold)."""
        e, k, n, t = u8(), dbl(), u32(), u32()
        _check(
            "KOR3D_GetSimpleKalmanFilter",
            lib.KOR3D_GetSimpleKalmanFilter(self.handle, ctypes.byref(e), ctypes.byref(k), ctypes.byref(n), ctypes.byref(t)),
        )
        return bool(e.value), k.value, n.value, t.value

    @kalman_filter.setter
    def kalman_filter(self, value):
        enable, k, frames, threshold = value
        self._set("KOR3D_SetSimpleKalmanFilter", 1 if enable else 0, float(k), int(frames), int(threshold))

    @property
    def edge_filter(self):
        """(enabled, threshold); kept by the library for this connection."""
        e, t = u8(), u32()
        _check("KOR3D_GetEdgeFilter", lib.KOR3D_GetEdgeFilter(self.handle, ctypes.byref(e), ctypes.byref(t)))
        return bool(e.value), t.value

    @edge_filter.setter
    def edge_filter(self, value):
        enable, threshold = value
        self._set("KOR3D_SetEdgeFilter", 1 if enable else 0, int(threshold))

    @property
    def camera_params(self):
        """Dict of cx, cy, fx, fy, k1, k2, p1, p2."""
        p = (ctypes.c_double * 8)()
        _check("KOR3D_GetCameraParam", lib.KOR3D_GetCameraParam(self.handle, p))
        return dict(zip(("cx", "cy", "fx", "fy", "k1", "k2", "p1", "p2"), list(p)))

    @camera_params.setter
    def camera_params(self, params):
        current = self.camera_params
        current.update(params)
        p = (ctypes.c_double * 8)(*(current[k] for k in ("cx", "cy", "fx", "fy", "k1", "k2", "p1", "p2")))
        self._set("KOR3D_SetCameraParam", p)

    @property
    def roi_group(self):
        return self._get("KOR3D_GetROIGroup", u8)

    @roi_group.setter
    def roi_group(self, group):
        self._set("KOR3D_SetROIGroup", int(group))

    def roi(self, roi_id):
        """(left, top, right, bottom, enabled) of ROI roi_id of the current group."""
        c = _lib.RoiConf()
        _check("KOR3D_GetROIConfById", lib.KOR3D_GetROIConfById(self.handle, int(roi_id), ctypes.byref(c)))
        return c.left, c.top, c.right, c.bottom, bool(c.enabled)

    def set_roi(self, roi_id, left, top, right, bottom, enabled=True):
        self._set("KOR3D_SetROIRegion", int(roi_id), int(left), int(top), int(right), int(bottom))
        self._set("KOR3D_SetROIEnable", int(roi_id), 1 if enabled else 0)

    def port(self, port):
        """(function, polarity) of digital port 1..3 (inputs) or 10..12 (outputs)."""
        f, p = u8(), u8()
        name = "KOR3D_GetComOutConf" if port >= 10 else "KOR3D_GetComInConf"
        _check(name, getattr(lib, name)(self.handle, int(port), ctypes.byref(f), ctypes.byref(p)))
        return f.value, p.value

    def set_port(self, port, function, polarity):
        name = "KOR3D_SetComOutConf" if port >= 10 else "KOR3D_SetComInConf"
        self._set(name, int(port), int(function), int(polarity))
