#!/usr/bin/env bash
# The whole test suite again, built under AddressSanitizer and UndefinedBehaviorSanitizer in its
# own build folder (build-asan/ unless ASAN_BUILD_DIR says otherwise). Run by scripts/test.sh;
# ASAN_VIEWER=0 leaves the viewer and its tests out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
BUILD_DIR=${ASAN_BUILD_DIR:-build-asan}
JOBS=${JOBS:-2}
viewer=ON
[ "${ASAN_VIEWER:-1}" = 0 ] && viewer=OFF

# Leaks are errors; the suppressions name only leaks inside Qt's plugins and dbus with no frame
# of ours. The test programs are also run at build time (test discovery), so this is set first.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0}

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# -O1: sanitizer builds at -O0 run the frame kernels too slowly, higher levels compile slowly.
cmake -S . -B "$BUILD_DIR" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DKOR3D_ASAN_UBSAN=ON -DKOR3D_SANITIZER_TESTS=OFF -DKOR3D_BUILD_BENCH=OFF -DKOR3D_FUZZ=OFF \
  -DKOR3D_BUILD_VIEWER=$viewer >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
cd "$BUILD_DIR"
# Two at a time: the instrumented streams are several times slower than the release build's.
ctest -j "${ASAN_CTEST_JOBS:-2}" --output-on-failure --timeout 900
