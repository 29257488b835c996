#!/usr/bin/env bash
# Soak run (not part of CI): four simulated cameras on 127.0.0.1 stream full depth frames with
# point clouds at 30 frames/s each through the library for MINUTES minutes. Prints per camera
# frames, lost, dropped and latency p50/p99, and the resident memory of the library's process at
# start and end; exits non-zero on any loss or drop or a memory growth above 5 %.
#   scripts/soak.sh MINUTES        (BUILD_DIR: the build folder, default build; SOAK_SECONDS
#                                   replaces the minutes for a short trial)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 1 ]; then
  echo "usage: scripts/soak.sh MINUTES" >&2
  exit 2
fi
BUILD_DIR=${BUILD_DIR:-build}
[ -f "$BUILD_DIR/CMakeCache.txt" ] || bash scripts/build.sh >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-2}" --target kor3d-sim kor3d_soak >/dev/null

sim_out=$(mktemp)
"$BUILD_DIR/sim/kor3d-sim" --cameras 4 --port 0 --no-announce --fps 30 >"$sim_out" 2>/dev/null &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; rm -f "$sim_out"' EXIT
for _ in $(seq 100); do
  [ "$(grep -c 'listening on' "$sim_out")" -ge 4 ] && break
  sleep 0.1
done
ports=()
while read -r port; do ports+=(--port "$port"); done < <(sed -n 's/^kor3d-sim: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$sim_out")
if [ "${#ports[@]}" -ne 8 ]; then
  echo "soak: the simulator did not start four cameras" >&2
  exit 1
fi
"$BUILD_DIR/bench/kor3d_soak" --seconds ${SOAK_SECONDS:-$((minutes * 60))} "${ports[@]}"
