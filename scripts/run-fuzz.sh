#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (a separate build, build-fuzz/ unless FUZZ_BUILD_DIR
# says otherwise) and runs each for SECONDS (default 60), starting from the seed corpus made at
# build time. Fails when a target finds a crash; the finding is left in the build directory.
#   scripts/run-fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-2}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzz: clang++ not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKOR3D_FUZZ=ON \
    -DKOR3D_BUILD_TESTS=OFF -DKOR3D_BUILD_BENCH=OFF -DKOR3D_BUILD_VIEWER=OFF -DKOR3D_SANITIZER_TESTS=OFF
fi
TARGETS=(stream reply announcement firmware_package)
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${TARGETS[@]/#/kor3d_fuzz_}" kor3d_fuzz_seeds

fuzz_dir="$BUILD_DIR/tests/fuzz"
status=0
for target in "${TARGETS[@]}"; do
  # New inputs go to a working corpus; the seeds stay as they were built.
  work="$fuzz_dir/corpus/$target"
  mkdir -p "$work" "$fuzz_dir/findings"
  log="$fuzz_dir/$target.log"
  echo "run-fuzz: kor3d_fuzz_$target for ${SECONDS_EACH}s"
  if "$fuzz_dir/kor3d_fuzz_$target" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
      -rss_limit_mb=4096 -timeout=30 -artifact_prefix="$fuzz_dir/findings/$target-" \
      "$work" "$fuzz_dir/seeds/$target" >"$log" 2>&1; then
    execs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "run-fuzz: kor3d_fuzz_$target: no finding, ${execs:-?} executions"
  else
    echo "run-fuzz: kor3d_fuzz_$target FAILED (log: $log)" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done
exit $status
