"""examples/python/grab_depth_png.py against kor3d-sim: it writes a PNG of the depth image."""

import os
import struct
import subprocess
import sys
import zlib
from pathlib import Path

import numpy as np

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "python" / "grab_depth_png.py"


def read_png_gray(path):
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, size = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == struct.unpack(">I", data[pos + 8 + length : pos + 12 + length])[0]
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height = size
    rows = np.frombuffer(zlib.decompress(idat), dtype=np.uint8).reshape(height, width + 1)
    assert (rows[:, 0] == 0).all()
    return rows[:, 1:]


def test_grab_depth_png(simulator, tmp_path):
    out = tmp_path / "depth.png"
    result = subprocess.run(
        [sys.executable, str(EXAMPLE), simulator.address, str(out), "--frames", "3"],
        capture_output=True, text=True, timeout=60, env=dict(os.environ),
    )
    assert result.returncode == 0, result.stderr
    assert "wrote" in result.stdout
    image = read_png_gray(out)
    assert image.shape == (480, 640)
    assert (image == 0).any() and (image > 128).any()  # invalid pixels black, the near ball bright
