#!/usr/bin/env python3
"""Grabs full-depth frames from a camera (or kor3d-sim) and saves the last one as a PNG.

    PYTHONPATH=python /usr/bin/python3 examples/python/grab_depth_png.py 127.0.0.1:12345 depth.png

Near is bright, far is dark; invalid pixels (0 and 65,300 or more) are black.
"""

import argparse
import struct
import zlib

import numpy as np

import kor3d


def write_png(path, image):
    """A grayscale 8-bit PNG, written with zlib alone."""
    height, width = image.shape
    raw = b"".join(b"\x00" + image[y].tobytes() for y in range(height))  # filter type 0 per row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def depth_to_gray(distance, near_mm, far_mm):
    valid = (distance > 0) & (distance < 65300)
    scaled = (far_mm - np.clip(distance.astype(np.float32), near_mm, far_mm)) / (far_mm - near_mm)
    gray = (scaled * 254 + 1).astype(np.uint8)
    gray[~valid] = 0
    return gray


def main():
    parser = argparse.ArgumentParser(description="Save a depth frame as a PNG.")
    parser.add_argument("camera", help="HOST[:PORT]")
    parser.add_argument("png", help="output file")
    parser.add_argument("--frames", type=int, default=10, help="frames to grab (the last is saved)")
    parser.add_argument("--near", type=int, default=500, help="mm shown brightest")
    parser.add_argument("--far", type=int, default=4000, help="mm shown darkest")
    args = parser.parse_args()

    with kor3d.Camera(args.camera) as cam:
        print(f"connected to {cam.serial_number}, integration time {cam.integration_time} us")
        cam.start("full")
        for frame in cam.frames(args.frames, timeout=2.0):
            pass
        cam.stop()
    s = frame.statistics
    print(f"frame {frame.index}: mean {s['mean_distance']} mm, min {s['min_distance']} mm, max {s['max_distance']} mm")
    write_png(args.png, depth_to_gray(frame.distance, args.near, args.far))
    print(f"wrote {args.png} ({frame.distance.shape[1]} x {frame.distance.shape[0]})")


if __name__ == "__main__":
    main()
