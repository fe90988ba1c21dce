#!/usr/bin/env bash
# Installs what is missing, configures, builds everything (tests and benchmarks) and
# runs every test. Extra arguments go to CMake, e.g. a sanitizer build:
#   BUILD_DIR=build-tsan ./test.sh -DPLYRA_TSAN=ON
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}

./scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja "$@"
cmake --build "$BUILD_DIR"
export QT_QPA_PLATFORM=offscreen
# The tests that did not run are listed with their reasons at the end, also when some failed.
status=0
rm -f "$BUILD_DIR/ctest-results.xml"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --output-junit ctest-results.xml || status=$?
if [ -f "$BUILD_DIR/ctest-results.xml" ]; then
  python3 scripts/list-skipped-tests.py "$BUILD_DIR/ctest-results.xml" || status=1
fi
exit $status
