#!/usr/bin/env bash
# The start-up cost of the windows: kem on a tiny temp.txt against
# kem-engine-only, the same conversion with no window layer at all.
#
#   bench/startup.sh [--runs N] [--build-dir DIR]
#
# Runs both programs in turn, N times each (default 31), in a folder holding
# examples/temp.txt, and prints the median and the fastest wall time of each
# and the difference of the medians. kem runs headless (Qt's offscreen
# platform); when Xvfb is installed it also runs on a virtual X display, the
# path a desktop takes. Both outputs are compared, so a broken build shows.
set -euo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$REPO/build/bench-release"
RUNS=31
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS="$2"; shift ;;
    --build-dir) BUILD="$2"; shift ;;
    -h|--help) sed -n 2,11p "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "startup.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
# The runs happen in a scratch folder: a relative build folder is taken from here.
BUILD=$(realpath -m "$BUILD")

"$REPO/scripts/setup.sh" >/dev/null
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$REPO" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEM_BUILD_TESTS=OFF -DKEM_BUILD_BENCH=ON >/dev/null
fi
ninja -C "$BUILD" kem kem-engine-only kem_measure >/dev/null
MEASURE="$BUILD/bench/kem_measure"

DIR=$(mktemp -d /tmp/kem-startup.XXXXXX)
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$DIR"
}
trap cleanup EXIT
cp "$REPO/examples/temp.txt" "$DIR/temp.txt"
mkdir -p "$DIR/config"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# time_runs LABEL COMMAND...: N timed runs; appends "LABEL seconds" to times.
time_runs() {
  local label=$1 line
  shift
  line=$(cd "$DIR" && "$MEASURE" -- "$@")
  set -- $line
  [ "$3" = 0 ] || { echo "$label ended with code $3" >&2; exit 1; }
  echo "$label $1" >>"$DIR/times"
}

check_output() {  # LABEL: the run's output equals the engine's
  if ! cmp -s "$DIR/jwc_temp.txt" "$DIR/expected"; then
    echo "$1 wrote another jwc_temp.txt than kem-engine-only" >&2
    exit 1
  fi
}

export XDG_CONFIG_HOME="$DIR/config"
unset DISPLAY WAYLAND_DISPLAY
(cd "$DIR" && "$BUILD/bench/kem-engine-only" && mv jwc_temp.txt expected)

labels=(engine-only kem-offscreen)
if command -v Xvfb >/dev/null; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  labels+=(kem-xvfb)
fi

# One warm-up run of each, then the programs in turn so that drifting load
# spreads over all of them.
for ((r = 0; r <= RUNS; r++)); do
  time_runs engine-only "$BUILD/bench/kem-engine-only"
  check_output engine-only
  time_runs kem-offscreen env QT_QPA_PLATFORM=offscreen "$BUILD/app/kem"
  check_output kem-offscreen
  if [ -n "$XVFB_PID" ]; then
    time_runs kem-xvfb env DISPLAY=":$n" "$BUILD/app/kem"
    check_output kem-xvfb
  fi
  [ "$r" = 0 ] && : >"$DIR/times"  # the warm-up does not count
done

echo "Start-up, $RUNS runs each on examples/temp.txt ($(stat -c %s "$DIR/temp.txt") bytes), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "commit $(git -C "$REPO" rev-parse --short HEAD 2>/dev/null || echo unknown), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-15s %10s %10s\n' program "median ms" "fastest ms"
base=""
for label in "${labels[@]}"; do
  med=$(awk -v l="$label" '$1 == l { print $2 * 1000 }' "$DIR/times" | median)
  low=$(awk -v l="$label" '$1 == l { print $2 * 1000 }' "$DIR/times" | sort -g | head -1)
  printf '%-15s %10.1f %10.1f\n' "$label" "$med" "$low"
  [ -z "$base" ] && base=$med
  [ "$label" = engine-only ] || awk -v l="$label" -v m="$med" -v b="$base" \
    'BEGIN { printf "  %s: the windows add %.1f ms\n", l, m - b }'
done
