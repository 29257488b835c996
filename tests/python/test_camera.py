"""The kor3d package against kor3d-sim on 127.0.0.1."""

import threading
import time

import numpy as np
import pytest

import kor3d


def matching_step(image, steps):
    """Index of the scene step equal to image pixel for pixel, or None."""
    for i, step in enumerate(steps):
        if np.array_equal(image, step):
            return i
    return None


def test_full_depth_frame_equals_the_scene_pixel_for_pixel(simulator, scene):
    with kor3d.Camera(simulator.address) as cam:
        cam.edge_filter = (False, 300)  # the library's edge filter would change edge pixels
        cam.start("full")
        frames = [cam.wait_for_frame(2.0) for _ in range(3)]
        cam.stop()
    for frame in frames:
        assert frame.event == 3 and frame.kind == "full_depth"
        assert frame.distance.dtype == np.uint16 and frame.distance.shape == (480, 640)
        assert frame.amplitude is None and frame.points is None
        step = matching_step(frame.distance, scene[:, 0])
        assert step is not None
        valid = frame.distance[(frame.distance > 0) & (frame.distance < 65300)]
        assert frame.statistics["max_distance"] == valid.max()
        assert frame.statistics["min_distance"] == valid.min()
        assert frame.statistics["mean_distance"] == int(np.floor(valid.mean() + 0.5))


def test_amplitude_frame_with_grayscale(simulator, scene):
    with kor3d.Camera(simulator.address) as cam:
        cam.start("amplitude")
        frame = cam.wait_for_frame(2.0)
        cam.stop()
    assert frame.kind == "amplitude" and frame.distance is None
    assert frame.amplitude.dtype == np.uint16 and frame.amplitude.shape == (480, 640)
    assert matching_step(frame.amplitude, scene[:, 1]) is not None
    assert frame.grayscale.dtype == np.uint8 and frame.grayscale.shape == (480, 640)
    assert frame.statistics["max_amplitude"] == frame.amplitude.max()
    assert frame.statistics["min_amplitude"] == frame.amplitude.min()


def test_point_cloud_has_one_point_per_valid_pixel(simulator):
    with kor3d.Camera(simulator.address) as cam:
        cam.edge_filter = (False, 300)
        cam.start("full", point_cloud=True)
        frame = cam.wait_for_frame(2.0)
        later = cam.wait_for_frame(2.0)
        cam.stop()
    assert frame.kind == "depth_point_cloud"
    valid = (frame.distance > 0) & (frame.distance < 65300)
    assert frame.points.dtype == np.float64
    assert frame.points.shape == (int(valid.sum()), 3)
    assert frame.points.flags["C_CONTIGUOUS"]
    assert not np.shares_memory(frame.points, later.points)  # each frame keeps its own copy
    # Depth along the optical axis, in metres.
    z_mm = np.sort(np.rint(np.abs(frame.points[:, 2]) * 1000))
    assert np.array_equal(z_mm, np.sort(frame.distance[valid]).astype(np.float64))


def test_simple_depth_frames_carry_statistics_only(simulator):
    with kor3d.Camera(simulator.address) as cam:
        cam.start("simple")
        frames = list(cam.frames(5, timeout=2.0))
        cam.stop()
    assert [f.kind for f in frames] == ["simple_depth"] * 5
    assert [f.index for f in frames] == sorted(f.index for f in frames)
    for f in frames:
        assert f.distance is None and f.points is None
        assert set(f.statistics) == {"mean_distance", "max_distance", "min_distance", "mean_amplitude", "valid_amplitude"}
        assert 0 < f.statistics["min_distance"] <= f.statistics["mean_distance"] <= f.statistics["max_distance"]


def test_wait_for_frame_times_out(simulator):
    with kor3d.Camera(simulator.address) as cam:
        start = time.monotonic()
        with pytest.raises(kor3d.FrameTimeout) as caught:
            cam.wait_for_frame(0.2)
        assert time.monotonic() - start >= 0.2
    assert isinstance(caught.value, TimeoutError) and isinstance(caught.value, kor3d.KOR3DError)


@pytest.mark.parametrize(
    "attribute, value, expected",
    [
        ("integration_time", 2500, 2500),
        ("output_type", "amplitude", "amplitude"),
        ("measure_mode", "long", "long"),
        ("hdr", True, True),
        ("flip_mirror", 3, 3),
        ("offset", -25, -25),
        ("fps_divider", 2, 2),
        ("point_cloud_mode", (True, 2), (True, 2)),
        ("smooth_filter", ("gaussian", 5), ("gaussian", 5)),
        ("kalman_filter", (True, 0.25, 4, 30), (True, 0.25, 4, 30)),
        ("edge_filter", (True, 450), (True, 450)),
        ("roi_group", 1, 1),
    ],
)
def test_settings_round_trip(simulator, attribute, value, expected):
    with kor3d.Camera(simulator.address) as cam:
        setattr(cam, attribute, value)
        assert getattr(cam, attribute) == expected
    # What the camera keeps survives a new connection.
    if attribute not in ("edge_filter", "point_cloud_mode"):  # kept by the library, not the camera
        with kor3d.Camera(simulator.address) as cam:
            assert getattr(cam, attribute) == expected


def test_methods_for_rois_ports_and_intrinsics(simulator):
    with kor3d.Camera(simulator.address) as cam:
        cam.set_roi(3, 10, 20, 300, 200, enabled=True)
        assert cam.roi(3) == (10, 20, 300, 200, True)
        cam.set_port(11, 2, 1)
        assert cam.port(11) == (2, 1)
        cam.camera_params = {"fx": 531.25}
        params = cam.camera_params
        assert params["fx"] == 531.25 and params["cx"] == 320.0
        assert cam.serial_number == "KOR3D910SIM00001"
        assert cam.version == (2023, 6, 12, 1, 3, 2)


def test_errors_carry_the_result_code_and_the_library_line(simulator, closed_port):
    with pytest.raises(kor3d.KOR3DError) as caught:
        kor3d.Camera(f"127.0.0.1:{closed_port}")
    assert caught.value.code != 1 and caught.value.function == "KOR3D_ConnectByEthernet"
    assert caught.value.debug_line
    with kor3d.Camera(simulator.address) as cam:
        with pytest.raises(kor3d.KOR3DError) as caught:
            cam.point_cloud_mode = (True, 7)
    assert caught.value.code == 2
    assert caught.value.debug_line == "The second parameter is out of bounds!"
    assert "result 2" in str(caught.value)


@pytest.mark.parametrize(
    "text, expected",
    [("127.0.0.1", ("127.0.0.1", 12345)), ("127.0.0.1:4000", ("127.0.0.1", 4000))],
)
def test_address_parsing(text, expected):
    assert kor3d.parse_address(text) == expected


@pytest.mark.parametrize("text", ["camera", "127.0.0.1:0", "127.0.0.1:x", "127.0.0.1:70000", ""])
def test_bad_addresses_are_refused(text):
    with pytest.raises(ValueError):
        kor3d.parse_address(text)


def test_closing_while_streaming_and_waiting_does_not_hang(simulator):
    cam = kor3d.Camera(simulator.address, queue_size=2)
    cam.start("full")
    cam.wait_for_frame(2.0)
    time.sleep(0.3)
    assert cam.frames_dropped > 0  # nobody took them: the queue keeps only the newest two
    errors = []

    def consumer():
        try:
            while True:
                cam.wait_for_frame(0.5)
        except kor3d.KOR3DError as e:  # time-out once the camera is closed
            errors.append(e)

    thread = threading.Thread(target=consumer)
    thread.start()
    time.sleep(0.2)
    start = time.monotonic()
    cam.close()
    assert time.monotonic() - start < 5
    thread.join(5)
    assert not thread.is_alive() and errors
    with pytest.raises(kor3d.KOR3DError):
        cam.integration_time
