#!/usr/bin/env bash
# Installs what is missing, builds (incrementally) and runs Plyra with the given arguments:
#   ./run.sh examples/TwoProjectors.plyrax -export warp blend mask
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}

./scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
cmake --build "$BUILD_DIR"

if [ ! -x "$BUILD_DIR/bin/Plyra" ]; then
  echo "The launcher Plyra is not built yet in this tree." >&2
  exit 2
fi
exec "$BUILD_DIR/bin/Plyra" "$@"
