#!/usr/bin/env bash
# Starts the camera simulator on 127.0.0.1 and the KOR910 viewer connected to it, measuring
# continuously in full-depth mode.
#
#   scripts/run-viewer.sh [--build-dir DIR] [--no-build] [--screenshot FILE] [--delay MS] [-- VIEWER ARGS]
#
# With a display the viewer opens normally and the simulator stops when the viewer exits. Without
# one (no DISPLAY) the viewer runs under xvfb-run, writes a screenshot of its main window (default
# DIR/kor910-screenshot.png), says where, and exits.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(cd "$here/.." && pwd)"
build_dir="$source_dir/build"
build=1
screenshot=""
delay_ms=2500
viewer_args=()

while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    --screenshot) screenshot="$2"; shift 2 ;;
    --delay) delay_ms="$2"; shift 2 ;;
    --) shift; viewer_args=("$@"); break ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "run-viewer: unknown argument: $1" >&2; exit 2 ;;
  esac
done

# The viewer runs in a folder of its own below: paths must not depend on the caller's.
build_dir="$(realpath -m "$build_dir")"

if [ "$build" -eq 1 ]; then
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build_dir" -j2 --target kor3d-sim KOR910
fi

sim="$build_dir/sim/kor3d-sim"
viewer="$build_dir/viewer/KOR910"
for program in "$sim" "$viewer"; do
  if [ ! -x "$program" ]; then
    echo "run-viewer: $program is missing; build it first (or leave out --no-build)" >&2
    exit 1
  fi
done

# The simulator picks a free port on 127.0.0.1 and says which.
work="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" --host 127.0.0.1 --port 0 --no-announce >"$work/sim.out" 2>&1 &
sim_pid=$!
port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's/^kor3d-sim: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sim.out")"
  [ -n "$port" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "run-viewer: the simulator stopped:" >&2
    cat "$work/sim.out" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "run-viewer: the simulator did not report its port" >&2
  exit 1
fi
echo "run-viewer: simulator listening on 127.0.0.1:$port"

if [ -n "${DISPLAY:-}" ]; then
  args=(--connect "127.0.0.1:$port" --measure full)
  if [ -n "$screenshot" ]; then
    args+=(--screenshot "$screenshot" --screenshot-delay "$delay_ms")
  fi
  "$viewer" "${args[@]}" "${viewer_args[@]}"
else
  if ! command -v xvfb-run >/dev/null; then
    echo "run-viewer: no DISPLAY and no xvfb-run (install xvfb)" >&2
    exit 1
  fi
  if [ -z "$screenshot" ]; then
    screenshot="$build_dir/kor910-screenshot.png"
  fi
  screenshot="$(realpath -m "$screenshot")"
  echo "run-viewer: no display; running under Xvfb, the screenshot goes to $screenshot"
  # The viewer runs in its own folder so its connection log does not land in the caller's.
  (cd "$work" && xvfb-run -a -s "-screen 0 1600x1000x24" "$viewer" --connect "127.0.0.1:$port" --measure full \
      --screenshot "$screenshot" --screenshot-delay "$delay_ms" --quit-after-shot "${viewer_args[@]}")
fi
