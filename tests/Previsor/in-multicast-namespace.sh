#!/bin/bash
# Runs a command in a network namespace of its own: only lo, up, with multicast on and the
# administratively scoped groups (239.0.0.0/8) routed to it, so that probes to the Prelumen
# group reach the test's responders and nothing else. Exits with 77 (a skip) where no
# namespace can be made.
set -u
if [ "${PLYRA_IN_NAMESPACE:-}" != 1 ]; then
  flags="--net"
  if [ "$(id -u)" -ne 0 ]; then
    flags="--user --map-root-user --net"
  fi
  if ! unshare $flags true 2>/dev/null; then
    echo "[  SKIPPED ] no network namespace can be made here"
    exit 77
  fi
  PLYRA_IN_NAMESPACE=1 exec unshare $flags -- bash "$0" "$@"
fi
ip link set lo up || exit 1
ip link set lo multicast on || exit 1
ip route add 239.0.0.0/8 dev lo src 127.0.0.1 || exit 1
exec "$@"
