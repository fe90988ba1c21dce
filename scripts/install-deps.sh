#!/usr/bin/env bash
# The one list of Debian packages that Plyra needs to build, test and run: what the build
# links, the tools of the test run (Python for the include check, clang-format 14 for the
# format check, locales for the decimal-comma tests, unzip to list the diagnostic bundles) and
# the X server that window tests and screenshots run under. Installs only what is missing;
# runs apt-get through sudo when not root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  liblog4cxx-dev libxerces-c-dev libtbb-dev libembree-dev libssl-dev libpng-dev
  qtbase5-dev libqt5websockets5-dev libminizip-dev libimath-dev libavahi-compat-libdnssd-dev
  libjsoncpp-dev zlib1g-dev liblua5.1-0-dev
  libgtest-dev libgmock-dev libbenchmark-dev libtinyobjloader-dev libopenblas-dev liblapacke-dev
  python3 clang-format-14 locales xvfb xauth unzip openssl avahi-daemon avahi-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
