#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts the simulated camera on 127.0.0.1 and
# opens the viewer on it (or, without the viewer, runs the link demo against it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
PORT=${KOR3D_SIM_PORT:-12345}

if [ -x scripts/run-viewer.sh ] && [ -x "$BUILD_DIR/viewer/KOR910" ]; then
  exec bash scripts/run-viewer.sh --no-build --build-dir "$BUILD_DIR" "$@"
fi

sim_log=$(mktemp)
"$BUILD_DIR/sim/kor3d-sim" --host 127.0.0.1 --port "$PORT" >"$sim_log" 2>&1 &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -f "$sim_log"' EXIT
for _ in $(seq 100); do
  grep -q listening "$sim_log" && break
  kill -0 $sim_pid 2>/dev/null || { cat "$sim_log"; exit 1; }
  sleep 0.1
done
cat "$sim_log"
"$BUILD_DIR/examples/link_demo" 127.0.0.1 "$PORT"
