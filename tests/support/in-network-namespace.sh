#!/bin/bash
# Runs a command in a network namespace of its own, where the only interface is lo, up: what
# the command listens on or sends to meets no other program's, so test programs that need
# fixed ports or multicast can run beside each other and beside copies of themselves.
#
#   in-network-namespace.sh [--multicast] [--or-as-is] COMMAND...
#
#   --multicast  multicast on lo, with the administratively scoped groups (239.0.0.0/8) routed
#                to it, so that probes to such a group reach the command's own responders and
#                nothing else
#   --or-as-is   where no namespace can be made, run COMMAND as it is (saying so on stderr)
#                instead of exiting with 77
#
# As root the namespace is a plain network namespace, otherwise a user namespace holds it. Where
# none can be made the script exits with 77 (a skip for ctest), unless --or-as-is.
set -u
multicast=0
asIs=0
options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --multicast) multicast=1 ;;
    --or-as-is) asIs=1 ;;
    *) break ;;
  esac
  options+=("$1")
  shift
done
if [ $# -eq 0 ]; then
  echo "usage: $0 [--multicast] [--or-as-is] COMMAND..." >&2
  exit 2
fi
if [ "${PLYRA_IN_NAMESPACE:-}" != 1 ]; then
  flags="--net"
  if [ "$(id -u)" -ne 0 ]; then
    flags="--user --map-root-user --net"
  fi
  if ! unshare $flags true 2>/dev/null; then
    if [ "$asIs" = 1 ]; then
      echo "in-network-namespace: no network namespace can be made here; running without one" >&2
      exec "$@"
    fi
    echo "[  SKIPPED ] no network namespace can be made here"
    exit 77
  fi
  PLYRA_IN_NAMESPACE=1 exec unshare $flags -- bash "$0" "${options[@]}" "$@"
fi
ip link set lo up || exit 1
if [ "$multicast" = 1 ]; then
  ip link set lo multicast on || exit 1
  ip route add 239.0.0.0/8 dev lo src 127.0.0.1 || exit 1
fi
exec "$@"
