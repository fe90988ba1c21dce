#!/usr/bin/env bash
# The one list of Debian packages that Plyra needs to build, test and run: what the build
# links, the tools of the test run (Python for the include check, clang-format 14 for the
# format check, locales for the decimal-comma tests, unzip to list the diagnostic bundles,
# clang 14 and its run-time libraries for the fuzz targets), the DejaVu fonts that stand in
# for the fonts the widgets name, and the X server that window tests and screenshots run
# under. Installs only what is missing; runs apt-get through sudo when not root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  liblog4cxx-dev libxerces-c-dev libtbb-dev libembree-dev libssl-dev libpng-dev
  libsquish-dev libsnappy-dev
  qtbase5-dev libqt5websockets5-dev libqt5svg5-dev libminizip-dev libimath-dev libavahi-compat-libdnssd-dev
  libjsoncpp-dev libxcb1-dev zlib1g-dev liblua5.1-0-dev libcurl4-openssl-dev libgif-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev libtinyobjloader-dev libopenblas-dev liblapacke-dev libjpeg62-turbo-dev
  libpixman-1-dev
  python3 clang-format-14 locales fonts-dejavu-core xvfb xauth unzip openssl avahi-daemon avahi-utils dbus-daemon iproute2
  clang-14 libclang-rt-14-dev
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

# Another package manager (or a second set-up started beside this one) may hold one of apt's
# locks: wait for it, up to ten minutes, instead of failing at once. dpkg's own lock is waited
# for by apt itself; the lists and archive locks are not, so a refusal for a held lock is
# tried again.
WAITED=0
APT_LOG=$(mktemp)
trap 'rm -f "$APT_LOG"' EXIT
apt_waiting() {
  while true; do
    if $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" 2>&1 | tee "$APT_LOG" \
       && [ "${PIPESTATUS[0]}" -eq 0 ]; then
      return 0
    fi
    if ! grep -q 'Could not get lock' "$APT_LOG" || [ "$WAITED" -ge 600 ]; then
      return 1
    fi
    [ "$WAITED" -eq 0 ] && echo "Another package manager holds apt's lock; waiting for it (up to 10 minutes)..."
    sleep 5
    WAITED=$((WAITED + 5))
  done
}

echo "Installing: ${missing[*]}"
apt_waiting update
apt_waiting install -y --no-install-recommends "${missing[@]}"
