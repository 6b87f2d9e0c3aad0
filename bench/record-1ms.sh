#!/usr/bin/env bash
# Records 99 simulator signals every millisecond with the real program, started unattended with
# /SCRIPT, and prints from the first signal's value file how many samples are missing, the longest
# gap and the mean interval, beside a plain loop of absolute 1 ms deadlines that runs at the same
# time.
#
#   bench/record-1ms.sh [--offscreen | --xvfb] [--sekunden N] [--laeufe N] [--build DIR] [--ohne-bauen]
#                       [--bild DATEI] [--nur-schleifen]
#
# --offscreen (default): the main window on Qt's offscreen platform. --xvfb: the program's window
# shown on an Xvfb server with the openbox window manager (both installed from Debian when
# missing). The program counts down 10 s before it records; the recording then runs N seconds
# (30) and ends with SIGTERM, as a service manager ends it. --bild: a screenshot of the Xvfb screen
# halfway through the first run (scrot), to see that the window is shown. Each run also prints the
# processor time the hypervisor took from the machine meanwhile (steal): on a virtual machine a
# stall there shows as a gap in both the program and the loop.
#
# --nur-schleifen: no program; the plain loop runs on every processor at once, each pinned to its
# own, for N seconds per run. What the loops miss there is the floor this machine sets for any
# program: a processor the hypervisor holds up for a few milliseconds shows as a gap on that
# processor only, a stall of the whole machine on all of them at the same moment.
set -euo pipefail
cd "$(dirname "$0")/.."
quelle=$PWD

art=offscreen
sekunden=30
laeufe=1
build=build
bauen=1
bild=
nur_schleifen=0
while [ $# -gt 0 ]; do
  case "$1" in
    --offscreen) art=offscreen ;;
    --xvfb) art=xvfb ;;
    --sekunden) sekunden=$2; shift ;;
    --laeufe) laeufe=$2; shift ;;
    --build) build=$2; shift ;;
    --ohne-bauen) bauen=0 ;;
    --bild) bild=$2; shift ;;
    --nur-schleifen) nur_schleifen=1 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ "$bauen" = 1 ]; then
  if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" -j"${BENCH_JOBS:-3}" --target Zantro-Analyzer zantro_aufzeichnung_1ms >/dev/null
fi
bin=$(cd "$build/bin" && pwd)
helfer=$bin/zantro_aufzeichnung_1ms

if [ "$nur_schleifen" = 1 ]; then
  arbeit=$(mktemp -d /tmp/zantro-1ms.XXXXXX)
  trap 'rm -rf "$arbeit"' EXIT
  prozessoren=$(nproc)
  for lauf in $(seq "$laeufe"); do
    stehlen0=$(awk '/^cpu /{print $9}' /proc/stat)
    schleifen=()
    for c in $(seq 0 $((prozessoren - 1))); do
      taskset -c "$c" "$helfer" takt "$sekunden" "$arbeit/takt$c.txt" &
      schleifen+=($!)
    done
    for p in "${schleifen[@]}"; do wait "$p"; done
    stehlen1=$(awk '/^cpu /{print $9}' /proc/stat)
    echo "run $lauf (loops only, load $(cut -d' ' -f1-3 /proc/loadavg), steal $(( (stehlen1 - stehlen0) * 1000 / $(getconf CLK_TCK) )) ms over all processors):"
    for c in $(seq 0 $((prozessoren - 1))); do "$helfer" auswerten "cpu$c" "$arbeit/takt$c.txt"; done
  done
  exit 0
fi

if [ "$art" = xvfb ]; then
  if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
    als_root=()
    [ "$(id -u)" -eq 0 ] || als_root=(sudo)
    "${als_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${als_root[@]}" apt-get install -y -qq xvfb openbox >/dev/null
  fi
fi

arbeit=$(mktemp -d /tmp/zantro-1ms.XXXXXX)
pids=()
aufraeumen() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$arbeit"
}
trap aufraeumen EXIT

anzeige=
if [ "$art" = xvfb ]; then
  # A display number that no server holds.
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then anzeige=":$n"; break; fi
  done
  Xvfb "$anzeige" -screen 0 1920x1080x24 -nolisten tcp >"$arbeit/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${anzeige#:}" ] && break; sleep 0.1; done
  DISPLAY=$anzeige openbox >"$arbeit/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
fi

for lauf in $(seq "$laeufe"); do
  home=$arbeit/lauf$lauf
  mkdir -p "$home"
  cp -r "$bin/__SYSTEM" "$home/__SYSTEM"
  projekt=$(env -u DISPLAY "$helfer" projekt "$home")
  umgebung=(ZANTRO_HOME="$home/" XDG_CONFIG_HOME="$home/config" LC_ALL=C)
  if [ "$art" = xvfb ]; then
    umgebung+=(QT_QPA_PLATFORM=xcb DISPLAY="$anzeige")
  else
    umgebung+=(QT_QPA_PLATFORM=offscreen)
  fi
  env "${umgebung[@]}" "$bin/Zantro-Analyzer" /SCRIPT >"$home/programm.log" 2>&1 &
  programm=$!
  pids+=($programm)

  # The countdown, then the copy of INIT records.
  fenster=
  for _ in $(seq 600); do
    for crv in "$projekt"/*/Kurvenfenster.crv; do
      [ -f "$crv" ] || continue
      case "$crv" in */INIT/*) continue ;; esac
      if tr -d '\r' <"$crv" | awk '/^\[RECORDING\]/{s=1;next} /^\[/{s=0} s&&/^Aktiv=1$/{f=1} END{exit !f}'; then
        fenster=$(dirname "$crv")
      fi
    done
    [ -n "$fenster" ] && break
    sleep 0.1
  done
  if [ -z "$fenster" ]; then
    echo "run $lauf: the program did not start recording" >&2
    cat "$home/Error-protocol.txt" 2>/dev/null | tail -20 >&2 || true
    exit 1
  fi
  # Time the hypervisor gave none of the machine's processors (steal, /proc/stat), in clock ticks:
  # a stall there holds up every thread, the plain loop's as well.
  stehlen0=$(awk '/^cpu /{print $9}' /proc/stat)
  "$helfer" takt "$sekunden" "$home/takt.txt" &
  takt=$!
  if [ -n "$bild" ] && [ "$art" = xvfb ] && [ "$lauf" = 1 ]; then
    sleep "$((sekunden / 2))"
    DISPLAY=$anzeige scrot -o "$bild" || true
  fi
  wait "$takt"
  kill -TERM "$programm"
  wait "$programm" || true
  stehlen1=$(awk '/^cpu /{print $9}' /proc/stat)
  echo "run $lauf ($art, load $(cut -d' ' -f1-3 /proc/loadavg), steal $(( (stehlen1 - stehlen0) * 1000 / $(getconf CLK_TCK) )) ms over all processors):"
  "$helfer" auswerten program "$fenster/MW2.GRA"
  "$helfer" auswerten loop "$home/takt.txt"
done
