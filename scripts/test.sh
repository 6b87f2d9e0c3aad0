#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Besides the Debian packages
# (dbus-daemon among them) the tests need the S7 test peers in tests/peers/node_modules, port 102
# of loopback addresses, and a temporary folder whose file system takes sparse files beyond 4 GiB;
# this script provides them. With the environment variable CI set a test that cannot run fails
# instead of being skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/peers-install.sh
scripts/build.sh

# Connection records carry no port: some tests listen on port 102, which needs root or a lowered
# net.ipv4.ip_unprivileged_port_start.
if [ "$(id -u)" -ne 0 ] && [ "$(cat /proc/sys/net/ipv4/ip_unprivileged_port_start 2>/dev/null || echo 1024)" -gt 102 ]; then
  if [ -n "${CI:-}" ] && sudo -n sysctl -q -w net.ipv4.ip_unprivileged_port_start=102 2>/dev/null; then
    echo "Port 102 opened to this user (net.ipv4.ip_unprivileged_port_start=102)"
  else
    echo "Note: the tests that listen on port 102 need root or" \
         "'sudo sysctl -w net.ipv4.ip_unprivileged_port_start=102'; they are skipped (failed under CI)."
  fi
fi

# The lock tests lend a waiting real-time thread's priority (SCHED_FIFO 10) to the holder: the
# tests need real-time threads, which root has and other users get through their real-time limit
# (raised here as far as the hard limit allows, or by sudo under CI).
if ! chrt -f 10 true 2>/dev/null; then
  ulimit -r "$(ulimit -H -r)" 2>/dev/null || true
  if ! chrt -f 10 true 2>/dev/null && [ -n "${CI:-}" ]; then
    sudo -n prlimit --pid $$ --rtprio=10 2>/dev/null || true
  fi
  if chrt -f 10 true 2>/dev/null; then
    echo "Real-time threads allowed to this run (limit $(ulimit -r))"
  else
    echo "Note: the lock tests need real-time threads: root, or a real-time limit of at least 10" \
         "('rtprio 10' in /etc/security/limits.conf); they are skipped (failed under CI)."
  fi
fi

# The value-file scanner is tested on a sparse file beyond 4 GiB in the temporary folder; where
# that file system takes no such file, the tests get a folder in the build tree instead.
probe() {
  local datei
  datei="$(mktemp -p "$1" zantro-gross.XXXXXX)" || return 1
  local ok=0
  truncate -s 50G "$datei" 2>/dev/null || ok=1
  rm -f "$datei"
  return $ok
}
if ! probe "${TMPDIR:-/tmp}"; then
  mkdir -p build/testtmp
  if probe build/testtmp; then
    export TMPDIR="$PWD/build/testtmp"
    echo "Temporary folder of the tests: $TMPDIR"
  fi
fi

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
