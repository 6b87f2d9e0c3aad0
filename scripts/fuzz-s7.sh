#!/usr/bin/env bash
# Builds the libFuzzer targets of the S7 answer parsers (fuzz/S7AntwortFuzz.cpp) and of the MPI
# adapters' frame readers (fuzz/MpiAdapterFuzz.cpp) with clang, straight from their sources, and
# runs each for a while (default 30 s).
# Usage: scripts/fuzz-s7.sh [seconds]   Output folder: $ZANTRO_FUZZ_DIR (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
sekunden="${1:-30}"
aus="${ZANTRO_FUZZ_DIR:-build-fuzz}"

if ! command -v clang++ >/dev/null 2>&1 || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev
fi

mkdir -p "$aus/korpus" "$aus/korpus-mpi"
warnungen=(-Wall -Wextra)
[[ "${ZANTRO_WERROR:-}" =~ ^(ON|on|1|TRUE|true|YES|yes)$ ]] && warnungen+=(-Werror)
bauen() {
  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined "${warnungen[@]}" "$@"
}
bauen -I src/platform/s7tcp fuzz/S7AntwortFuzz.cpp src/platform/s7tcp/S7Protokoll.cpp -o "$aus/s7_antwort_fuzz"
bauen -I src/platform/komm -I src/platform/base fuzz/MpiAdapterFuzz.cpp src/platform/komm/TcpMpiPakete.cpp \
  src/platform/komm/PcAdapterRahmen.cpp -o "$aus/mpi_adapter_fuzz"

# A few well-formed answers as seeds: a read answer, a status-list answer, an upload slice.
printf '\x04\x03\x00\x00\x21\x02\xf0\x80\x32\x03\x00\x00\x00\x07\x00\x02\x00\x0c\x00\x00\x04\x02\xff\x04\x00\x10\x12\x34\xff\x03\x00\x01\x01' >"$aus/korpus/lesen"
printf '\x44\x03\x00\x00\x2a\x02\xf0\x80\x32\x07\x00\x00\x00\x05\x00\x0c\x00\x0f\x00\x01\x12\x08\x12\x84\x01\x01\x00\x00\x00\x00\xff\x09\x00\x0b\x04\x24\x00\x00\x00\x03\x00\x01\x43\x02\xff' >"$aus/korpus/szl"
printf '\x1e\x03\x00\x00\x1d\x02\xf0\x80\x32\x03\x00\x00\x00\x09\x00\x02\x00\x06\x00\x00\x1e\x00\x00\x02\x00\xfb\x70\x70' >"$aus/korpus/upload"

"$aus/s7_antwort_fuzz" -max_total_time="$sekunden" -max_len=4096 -print_final_stats=1 "$aus/korpus"

# Seeds of the adapters: a NetLink station list and data packet, a NetLink PRO station list, a
# PC adapter frame with a doubled DLE.
{
  printf '\xff\x07\x87\x01\x96\x00\x00\x00\x00\x00\x00\x00\x00\x7f\x0a\x02\x30\xff\x30'
  head -c 124 /dev/zero | tr '\0' '\377'
  printf '\xff\x07\x1d\x00\x00\x00\xc2\x02\x14\x14\x02\x00\x00\x22\x16\xf1\x00\x32\x03\x00\x00\x02\x00\x00\x08\x00\x00\x00\x00\xf0\x00\x00\x01\x00\x01\x00\xf0'
} >"$aus/korpus-mpi/netlink"
{
  printf '\x00\x85\x01\x07\x20\x00\x00\x00\x30\x10\x30'
  head -c 124 /dev/zero | tr '\0' '\020'
} >"$aus/korpus-mpi/netlinkpro"
printf '\x04\x82\x80\x0c\x03\x14\x10\x10\x01\x10\x03\x0f' >"$aus/korpus-mpi/pcadapter"

"$aus/mpi_adapter_fuzz" -max_total_time="$sekunden" -max_len=4096 -print_final_stats=1 "$aus/korpus-mpi"
