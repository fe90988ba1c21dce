#!/usr/bin/env bash
# A private network for the live DNS-SD test: a network namespace with nothing but a loopback
# interface (up, multicast on, 224.0.0.0/4 routed to it), its own D-Bus system bus and an
# avahi-daemon bound to lo, so that nothing the test publishes or asks leaves the namespace.
#
#   dnssd-network.sh start STATE   makes the namespace and starts the daemons (ctest setup)
#   dnssd-network.sh run STATE -- COMMAND...
#                                  runs COMMAND inside the namespace, reaching the private bus
#                                  through DBUS_SYSTEM_BUS_ADDRESS
#   dnssd-network.sh stop STATE    stops the daemons and ends the namespace (ctest cleanup)
#
# STATE is a folder of the build tree where start writes what the other two need. As root the
# namespace is a plain network and mount namespace; otherwise a user namespace holds them,
# where the kernel allows one. Where none can be made, start writes the reason and `run` exits
# with 77, which ctest counts as a skip; under CI (CI=true) that is a failure instead, since
# CI runs as root and must run the test.
#
# One supervisor process lives in the namespace and keeps it: it starts dbus-daemon and
# avahi-daemon as its children and stops them when it gets SIGTERM, or by itself after
# PLYRA_DNSSD_LIFETIME seconds (1800), so an interrupted test run leaves nothing behind for
# long. avahi-daemon keeps its pid file and socket in /run/avahi-daemon, which a daemon of the
# host may use: the supervisor's private mount namespace has a tmpfs of its own on /run.
set -euo pipefail

SKIP_CODE=77
self=$(readlink -f "$0")

die() {
  echo "dnssd-network: $*" >&2
  exit 1
}

# Records why the private network cannot be had: a skip, except under CI.
unavailable() {
  if [ "${CI:-}" = true ]; then
    die "$1 (CI must run the live DNS-SD test)"
  fi
  echo "$1" >"$state/skip"
  echo "dnssd-network: the live DNS-SD test will be skipped: $1"
  exit 0
}

# Whether process $1 runs: an ended process that its parent (here init, which may be slow to
# reap) has not yet reaped counts as ended.
alive() {
  local stat
  [ -n "$1" ] && stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

stop_supervisor() {
  local pid
  pid=$(cat "$state/pid" 2>/dev/null || true)
  if alive "$pid" && grep -q "dnssd-network.sh" "/proc/$pid/cmdline" 2>/dev/null; then
    kill -TERM "$pid"
    # The supervisor stops both daemons and waits for them before it exits.
    for _ in $(seq 200); do
      alive "$pid" || break
      sleep 0.05
    done
    alive "$pid" && die "the supervisor $pid did not stop"
  fi
  rm -f "$state/pid"
}

write_configs() {
  local dir=$1
  cat >"$dir/dbus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="*"/>
  </policy>
</busconfig>
EOF
  # Only lo, only IPv4, no wide-area lookups and no records of the machine beyond its address.
  cat >"$dir/avahi-daemon.conf" <<EOF
[server]
host-name=plyra-dnssd-test
domain-name=local
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
publish-domain=no
publish-resolv-conf-dns-servers=no
[reflector]
enable-reflector=no
EOF
}

# Runs inside the namespace (started by `start` through unshare).
supervise() {
  local dir=$1 lifetime=${PLYRA_DNSSD_LIFETIME:-1800}
  local bus=0 avahi=0 timer=0
  finish() {
    set +e
    trap - TERM INT EXIT
    [ "$timer" != 0 ] && kill "$timer" 2>/dev/null
    [ "$avahi" != 0 ] && kill -TERM "$avahi" 2>/dev/null && wait "$avahi" 2>/dev/null
    [ "$bus" != 0 ] && kill -TERM "$bus" 2>/dev/null && wait "$bus" 2>/dev/null
    rm -rf "$dir"
    echo "supervisor: stopped"
    exit 0
  }
  fail() {
    echo "supervisor: $*"
    finish
  }
  # Whatever ends the supervisor, a failed step included, stops the daemons.
  trap finish TERM INT EXIT
  echo $$ >"$state/pid.new"

  ip link set lo up
  ip link set lo multicast on
  ip route add 224.0.0.0/4 dev lo
  mount -t tmpfs -o mode=0755 plyra-run /run
  mkdir -p /run/avahi-daemon
  if [ -f "$state/userns" ]; then
    # avahi-daemon insists that its runtime folder belongs to its own user, whom a user
    # namespace that maps only the caller cannot hold: in this mount namespace that user is
    # the namespace's root.
    grep -v '^avahi:' /etc/passwd >"$dir/passwd"
    echo 'avahi:x:0:0:avahi:/run/avahi-daemon:/usr/sbin/nologin' >>"$dir/passwd"
    grep -v '^avahi:' /etc/group >"$dir/group"
    echo 'avahi:x:0:' >>"$dir/group"
    mount --bind "$dir/passwd" /etc/passwd
    mount --bind "$dir/group" /etc/group
  fi
  echo "supervisor: network"
  ip -brief link
  ip route

  dbus-daemon --config-file="$dir/dbus.conf" --nofork --nopidfile &
  bus=$!
  for _ in $(seq 200); do
    [ -S "$dir/system_bus_socket" ] && break
    alive "$bus" || fail "dbus-daemon ended"
    sleep 0.05
  done
  [ -S "$dir/system_bus_socket" ] || fail "dbus-daemon opened no socket"
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system_bus_socket"

  avahi-daemon -f "$dir/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title \
    >"$dir/avahi.log" 2>&1 &
  avahi=$!
  # Ready once it has claimed its host name on lo.
  for _ in $(seq 400); do
    grep -q "Server startup complete" "$dir/avahi.log" && break
    alive "$avahi" || break
    sleep 0.05
  done
  cat "$dir/avahi.log"
  grep -q "Server startup complete" "$dir/avahi.log" || fail "avahi-daemon did not start"
  echo "$DBUS_SYSTEM_BUS_ADDRESS" >"$state/bus"
  mv "$state/pid.new" "$state/pid"

  sleep "$lifetime" &
  timer=$!
  wait "$timer" || true
  timer=0
  echo "supervisor: lifetime of $lifetime s is over"
  finish
}

start() {
  stop_supervisor
  rm -rf "$state"
  mkdir -p "$state"

  local tool
  for tool in unshare nsenter ip mount dbus-daemon avahi-daemon avahi-publish-service; do
    command -v "$tool" >/dev/null || unavailable "$tool is not installed (scripts/install-deps.sh installs it)"
  done

  local flags
  if [ "$(id -u)" -eq 0 ] && unshare --net --mount true 2>"$state/unshare.err"; then
    flags="--net --mount"
  elif unshare --user --map-root-user --net --mount true 2>>"$state/unshare.err"; then
    flags="--user --map-root-user --net --mount"
    touch "$state/userns"
  else
    unavailable "no network namespace can be made here (not root, and no user namespace): $(tr '\n' ' ' <"$state/unshare.err")"
  fi

  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/plyra-dnssd.XXXXXX")
  chmod 755 "$dir"
  write_configs "$dir"
  echo "$dir" >"$state/dir"

  # Detached from the setup test's output and session, so ctest does not wait for it.
  # shellcheck disable=SC2086
  setsid unshare $flags -- bash "$self" supervise "$state" "$dir" </dev/null >"$state/supervisor.log" 2>&1 &
  local launcher=$!
  for _ in $(seq 600); do
    [ -f "$state/pid" ] && break
    if ! alive "$launcher" && [ ! -f "$state/pid.new" ]; then
      break
    fi
    if [ -f "$state/pid.new" ] && ! alive "$(cat "$state/pid.new" 2>/dev/null)"; then
      break
    fi
    sleep 0.05
  done
  cat "$state/supervisor.log"
  [ -f "$state/pid" ] || {
    stop_supervisor
    die "the private network did not come up"
  }
  echo "dnssd-network: avahi-daemon and dbus-daemon run in the namespace of process $(cat "$state/pid")"
}

run() {
  [ "${1:-}" = -- ] && shift
  [ $# -gt 0 ] || die "run needs a command"
  if [ -f "$state/skip" ]; then
    echo "SKIPPED: $(cat "$state/skip")"
    exit $SKIP_CODE
  fi
  local pid
  pid=$(cat "$state/pid" 2>/dev/null) || die "no private network: its setup test did not run or failed"
  alive "$pid" || die "the private network's supervisor $pid has ended"
  local enter=(--net="/proc/$pid/ns/net")
  [ -f "$state/userns" ] && enter=(--user="/proc/$pid/ns/user" --preserve-credentials "${enter[@]}")
  exec nsenter "${enter[@]}" -- env DBUS_SYSTEM_BUS_ADDRESS="$(cat "$state/bus")" PLYRA_DNSSD_PRIVATE_NETWORK=1 "$@"
}

[ $# -ge 2 ] || die "usage: $0 start|run|stop STATE [-- COMMAND...]"
command=$1
state=$(readlink -f "$2")
shift 2
case $command in
  start) start ;;
  run) run "$@" ;;
  stop)
    stop_supervisor
    echo "dnssd-network: stopped"
    ;;
  supervise) supervise "$1" ;;
  *) die "unknown command $command" ;;
esac
