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
cd "${BUILD_DIR:-build}"
ctest -j "${CTEST_JOBS:-4}" --output-on-failure --timeout 900
