"""kor3d: the 3D910 time-of-flight camera from Python, with frames as numpy arrays.

    import kor3d
    with kor3d.Camera("127.0.0.1:12345") as cam:
        cam.start("full")
        frame = cam.wait_for_frame(timeout=2.0)
        print(frame.distance.shape, frame.statistics)

The C library is found through KOR3D_SDK_LIB, next to an installed package, in build/sdk of a
checkout, or on the loader's search path.
"""

from ._lib import IMAGE_HEIGHT, IMAGE_WIDTH, IMAGE_PIXELS
from ._lib import path as library_path
from .camera import (
    Camera,
    EVENTS,
    Frame,
    FrameTimeout,
    KOR3DError,
    MEASURE_MODES,
    MODES,
    SMOOTH_FILTERS,
    parse_address,
    scan,
    sdk_version,
)

__all__ = [
    "Camera",
    "EVENTS",
    "Frame",
    "FrameTimeout",
    "IMAGE_HEIGHT",
    "IMAGE_PIXELS",
    "IMAGE_WIDTH",
    "KOR3DError",
    "MEASURE_MODES",
    "MODES",
    "SMOOTH_FILTERS",
    "library_path",
    "parse_address",
    "scan",
    "sdk_version",
]
__version__ = "1.1.2"
