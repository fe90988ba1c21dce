#!/usr/bin/env bash
# Installs what is missing, builds (incrementally) and runs Plyra with the given arguments:
#   ./run.sh examples/two-projector-wall.plyrax -export warp blend mask
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}

./scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} cmake --build "$BUILD_DIR" --target Plyra

exec "$BUILD_DIR/bin/Plyra" "$@"
