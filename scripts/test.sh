#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# The parsers' fuzz targets get a short run of their own (a separate clang build).
if [ -x scripts/run-fuzz.sh ]; then
  bash scripts/run-fuzz.sh "${FUZZ_SECONDS:-60}"
fi
(cd "${BUILD_DIR:-build}" && ctest -j "${CTEST_JOBS:-4}" --output-on-failure --timeout 900)
# The whole suite once more under AddressSanitizer + UndefinedBehaviorSanitizer (its own build
# folder; about 8 minutes of building on two cores). ASAN=0 skips it.
if [ "${ASAN:-1}" != 0 ]; then
  bash scripts/test-sanitizers.sh
fi
