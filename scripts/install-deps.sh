#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail
pakete=(cmake ninja-build g++ pkg-config qt6-base-dev libqt6serialport6-dev libzip-dev
        libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation socat poppler-utils
        libgl-dev dbus-daemon xvfb)
fehlend=()
for p in "${pakete[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || fehlend+=("$p")
done
if [ ${#fehlend[@]} -gt 0 ]; then
  als_root=()
  [ "$(id -u)" -eq 0 ] || als_root=(sudo)
  "${als_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${als_root[@]}" apt-get install -y -qq "${fehlend[@]}"
fi
