#!/usr/bin/env bash
# Our S7 client next to Snap7's own client (node-snap7's S7Client), both reading the same 20
# variables from the same Snap7 server at the same negotiated PDU, in one run: prints each
# median and their ratio (ours / Snap7's; the target is 1.0 or less). Also prints the ratio of our
# client against the in-process server to a bare loopback TCP round trip (target 1.5 or less).
# Then one read cycle of 99 operands against one direct read of them (target 1.05 or less).
# Usage: scripts/bench-s7-snap7.sh [build folder, default build-bench] [PDU, default 960]
set -euo pipefail
cd "$(dirname "$0")/.."
bau="${1:-build-bench}"
pdu="${2:-960}"

[ -f tests/peers/node_modules/node-snap7/build/Release/node_snap7.node ] || bash scripts/peers-install.sh
if [ ! -x "$bau/bin/zantro_bench" ]; then
  cmake -S . -B "$bau" -G Ninja -DZANTRO_GUI=OFF -DZANTRO_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$bau" --target zantro_bench >/dev/null

ip="127.0.$((60 + $$ % 150)).$((1 + $$ % 250))"
port=$((20000 + $$ % 20000))
eingang="$(mktemp -u)"
mkfifo "$eingang"
node tests/peers/snap7-server.js --ip "$ip" --port "$port" <"$eingang" >"$eingang.out" &
server=$!
exec 9>"$eingang"  # holds the server's input open; closing it stops the server
trap 'exec 9>&-; wait $server 2>/dev/null || true; rm -f "$eingang" "$eingang.out"' EXIT
for _ in $(seq 100); do grep -q READY "$eingang.out" 2>/dev/null && break; sleep 0.1; done
grep -q READY "$eingang.out" || { echo "Snap7 server did not start"; exit 1; }

# The two clients take turns in blocks, so that a change in the machine's load meets both alike;
# each side's figure is the median of its block medians. No process is bound to a CPU here:
# Snap7's client waits for an answer by sleeping 1 ms at a time, which a shared CPU would
# stretch unfairly.
snap7=()
unser=()
for _ in 1 2 3 4 5; do
  zeile=$(node tests/peers/snap7-bench.js --ip "$ip" --port "$port" --pdu "$pdu" --runden 1000) || true
  [[ "$zeile" == median_us* ]] || { echo "Snap7 client: $zeile"; exit 1; }
  snap7+=("$zeile")
  unser+=("$(ZANTRO_S7_PEER="$ip:$port" ZANTRO_S7_PDU="$pdu" "$bau/bin/zantro_bench" \
    --benchmark_filter='BM_S7Lesen20Peer' --benchmark_min_time=0.3 --benchmark_format=json 2>/dev/null)")
done
verhaeltnis=$("$bau/bin/zantro_bench" --benchmark_filter='BM_S7ZuTcpVerhaeltnis' --benchmark_min_time=3 \
  --benchmark_format=json 2>/dev/null)
python3 - "$verhaeltnis" "${snap7[@]}" "${unser[@]}" <<'PY'
import json, statistics, sys
verh = json.loads(sys.argv[1])["benchmarks"][0]
bloecke = (len(sys.argv) - 2) // 2
snap7 = [line.split() for line in sys.argv[2:2 + bloecke]]
unser = [json.loads(j)["benchmarks"][0] for j in sys.argv[2 + bloecke:]]
ihr_median = statistics.median(float(z[1]) for z in snap7)
unser_median = statistics.median(b["median_us"] for b in unser)
print(f"Snap7's client: median {ihr_median:.1f} us per 20-variable read, PDU {snap7[0][3]} (blocks: {', '.join(z[1] for z in snap7)})")
bloecke_unser = ", ".join("%.2f" % b["median_us"] for b in unser)
print(f"our client:     median {unser_median:.1f} us per 20-variable read, PDU {int(unser[0]['pdu'])} (blocks: {bloecke_unser})")
print(f"ratio ours / Snap7's client: {unser_median / ihr_median:.2f} (target <= 1.0)")
print(f"in-process server: {verh['s7_median_us']:.1f} us per request, bare TCP round trip {verh['tcp_median_us']:.1f} us, "
      f"ratio {verh['verhaeltnis']:.2f} (target <= 1.5)")
PY

# One read cycle of 99 operands through the connection object against one direct read of the
# same items through our client, from the same server (target 1.05 or less).
zyklus=$(ZANTRO_S7_PEER="$ip:$port" "$bau/bin/zantro_bench" --benchmark_filter='BM_LesezyklusGegenDirekt99Peer' \
  --benchmark_min_time=1 --benchmark_format=json 2>/dev/null)
python3 - "$zyklus" <<'PY'
import json, sys
b = json.loads(sys.argv[1])["benchmarks"][0]
z, d, n, r = b["zyklus_median_us"], b["direkt_median_us"], int(b["anfragen"]), b["verhaeltnis"]
print(f"read cycle of 99 operands: median {z:.1f} us in {n} requests, direct read {d:.1f} us, ratio {r:.3f} (target <= 1.05)")
PY
