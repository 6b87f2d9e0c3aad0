#!/usr/bin/env bash
# Configures and builds into build/ (extra arguments go to the build, e.g. a target name).
# ZANTRO_WERROR=ON in the environment (CI sets it) turns warnings into errors, also in a build/
# configured before.
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
optionen=()
[ -n "${ZANTRO_WERROR:-}" ] && optionen+=(-DZANTRO_WERROR="$ZANTRO_WERROR")
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${optionen[@]}"
elif [ ${#optionen[@]} -gt 0 ]; then
  cmake -S . -B build "${optionen[@]}"
fi
cmake --build build -j"$(nproc)" "$@"
