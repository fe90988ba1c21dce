#!/usr/bin/env bash
# Installs what is missing, builds (incrementally) and runs Plyra with the given arguments:
#   ./run.sh examples/two-projector-wall.plyrax -export warp blend mask
# The build happens in the checkout; Plyra runs in the caller's folder, so that a relative
# document is found there and the PGM files land there. BUILD_DIR is relative to the checkout.
set -euo pipefail
CHECKOUT=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in
  /*) ;;
  *) BUILD_DIR=$CHECKOUT/$BUILD_DIR ;;
esac

(
  cd "$CHECKOUT"
  ./scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
  CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} cmake --build "$BUILD_DIR" --target Plyra
)

exec "$BUILD_DIR/bin/Plyra" "$@"
