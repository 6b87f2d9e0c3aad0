#!/usr/bin/env bash
# Builds the libFuzzer target of the S7 answer parsers (fuzz/S7AntwortFuzz.cpp) with clang,
# straight from the parser sources, and runs it for a while (default 30 s).
# Usage: scripts/fuzz-s7.sh [seconds]   Output folder: $ZANTRO_FUZZ_DIR (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
sekunden="${1:-30}"
aus="${ZANTRO_FUZZ_DIR:-build-fuzz}"

if ! command -v clang++ >/dev/null 2>&1 || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev
fi

mkdir -p "$aus/korpus"
warnungen=(-Wall -Wextra)
[[ "${ZANTRO_WERROR:-}" =~ ^(ON|on|1|TRUE|true|YES|yes)$ ]] && warnungen+=(-Werror)
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined "${warnungen[@]}" \
  -I src/platform/s7tcp fuzz/S7AntwortFuzz.cpp src/platform/s7tcp/S7Protokoll.cpp -o "$aus/s7_antwort_fuzz"

# A few well-formed answers as seeds: a read answer, a status-list answer, an upload slice.
printf '\x04\x03\x00\x00\x21\x02\xf0\x80\x32\x03\x00\x00\x00\x07\x00\x02\x00\x0c\x00\x00\x04\x02\xff\x04\x00\x10\x12\x34\xff\x03\x00\x01\x01' >"$aus/korpus/lesen"
printf '\x44\x03\x00\x00\x2a\x02\xf0\x80\x32\x07\x00\x00\x00\x05\x00\x0c\x00\x0f\x00\x01\x12\x08\x12\x84\x01\x01\x00\x00\x00\x00\xff\x09\x00\x0b\x04\x24\x00\x00\x00\x03\x00\x01\x43\x02\xff' >"$aus/korpus/szl"
printf '\x1e\x03\x00\x00\x1d\x02\xf0\x80\x32\x03\x00\x00\x00\x09\x00\x02\x00\x06\x00\x00\x1e\x00\x00\x02\x00\xfb\x70\x70' >"$aus/korpus/upload"

"$aus/s7_antwort_fuzz" -max_total_time="$sekunden" -max_len=4096 -print_final_stats=1 "$aus/korpus"
