#!/usr/bin/env python3
"""Benchmark of the Python frame path: frames/s through Camera.wait_for_frame with kor3d-sim
streaming as fast as it is read (--fps 0) on 127.0.0.1, the cost of copying a frame out of the
library into numpy arrays (measured inside the output callback), and the hand-over time from the
callback to the caller.

    PYTHONPATH=python /usr/bin/python3 bench/python/frame_path_bench.py [--seconds 5] [--sim build/sim/kor3d-sim]

Goal: >= 300 frames/s of full-depth frames, copy <= 0.3 ms per frame.
"""

import argparse
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

import kor3d


def start_sim(program):
    sim = subprocess.Popen(
        [program, "--host", "127.0.0.1", "--port", "0", "--fps", "0", "--no-announce"],
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
        text=True,
    )
    match = re.match(r"kor3d-sim: listening on 127\.0\.0\.1:(\d+)", sim.stdout.readline())
    if not match:
        sim.kill()
        sys.exit("kor3d-sim did not start")
    return sim, f"127.0.0.1:{match.group(1)}"


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))] if values else 0.0


def run(address, mode, point_cloud, seconds):
    copies = []
    with kor3d.Camera(address, queue_size=64) as cam:
        original = cam._copy_frame

        def timed_copy(device, event):
            t0 = time.perf_counter()
            frame = original(device, event)
            copies.append(time.perf_counter() - t0)
            return frame

        cam._copy_frame = timed_copy
        cam.edge_filter = (True, 300)
        cam.start(mode, point_cloud=point_cloud)
        for _ in range(20):  # warm-up
            cam.wait_for_frame(2.0)
        copies.clear()
        handover = []
        n = 0
        start = time.monotonic()
        while time.monotonic() - start < seconds:
            frame = cam.wait_for_frame(2.0)
            handover.append(time.monotonic() - frame.time)
            n += 1
        elapsed = time.monotonic() - start
        dropped = cam.frames_dropped
        cam.stop()
    return {
        "mode": mode + ("+points" if point_cloud else ""),
        "frames_per_second": n / elapsed,
        "copy_ms_median": statistics.median(copies) * 1e3,
        "copy_ms_p95": percentile(copies, 95) * 1e3,
        "arrival_to_caller_ms_median": statistics.median(handover) * 1e3,
        "dropped": dropped,
    }


def main():
    root = Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--sim", default=os.environ.get("KOR3D_SIM", str(root / "build" / "sim" / "kor3d-sim")))
    parser.add_argument("--json", action="store_true")
    args = parser.parse_args()
    sim, address = start_sim(args.sim)
    try:
        results = [run(address, "full", False, args.seconds), run(address, "amplitude", False, args.seconds),
                   run(address, "full", True, args.seconds)]
    finally:
        sim.send_signal(signal.SIGTERM)
        sim.wait(10)
    if args.json:
        print(json.dumps(results, indent=2))
        return
    print(f"{'frames':<16}{'frames/s':>10}{'copy ms':>10}{'copy p95':>10}{'to caller ms':>14}{'dropped':>9}")
    for r in results:
        print(f"{r['mode']:<16}{r['frames_per_second']:>10.0f}{r['copy_ms_median']:>10.3f}{r['copy_ms_p95']:>10.3f}"
              f"{r['arrival_to_caller_ms_median']:>14.3f}{r['dropped']:>9}")


if __name__ == "__main__":
    main()
