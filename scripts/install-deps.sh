#!/usr/bin/env bash
# The one list of Debian packages that Plyra needs to build, test and run.
# Installs only what is missing; runs apt-get through sudo when not root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5websockets5-dev libqt5svg5-dev
  liblog4cxx-dev libxerces-c-dev libjsoncpp-dev libcurl4-openssl-dev
  libpng-dev zlib1g-dev libminizip-dev liblua5.1-0-dev libembree-dev
  libboost-filesystem-dev libstb-dev libimath-dev libsquish-dev libsnappy-dev
  libssl-dev libavahi-compat-libdnssd-dev libtbb-dev
  libgtest-dev libgmock-dev libbenchmark-dev libtinyobjloader-dev
  locales xvfb xauth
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
