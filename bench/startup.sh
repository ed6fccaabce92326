#!/usr/bin/env bash
# The start-up cost of the windows: kem on a tiny temp.txt against
# kem-engine-only, the same conversion with no window layer at all.
#
#   bench/startup.sh [--runs N] [--build-dir DIR] [--baseline KEM]
#
# Runs the programs in turn, N times each (default 31), in a folder holding
# examples/temp.txt, and prints the median and the fastest wall time of each,
# each median against the engine's, and the difference of the medians. kem
# runs headless (no display: the built-in window system, no toolkit loaded)
# and, when Xvfb is installed, on a virtual X display, the path a desktop
# takes (Qt, loaded from its module). With --baseline, the kem program KEM of
# another build (an older commit's) runs the same two ways in the same turns,
# on the same display, and the ratios of each way to the baseline's follow.
# Every output is compared with the engine's, so a broken build shows.
set -euo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$REPO/build/bench-release"
RUNS=31
BASELINE=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS="$2"; shift ;;
    --build-dir) BUILD="$2"; shift ;;
    --baseline) BASELINE="$2"; shift ;;
    -h|--help) sed -n 2,15p "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "startup.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
# The runs happen in a scratch folder: relative paths are taken from here.
BUILD=$(realpath -m "$BUILD")
[ -z "$BASELINE" ] || BASELINE=$(realpath "$BASELINE")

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

# time_runs LABEL COMMAND...: one timed run; appends "LABEL seconds" to times.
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
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
(cd "$DIR" && "$BUILD/bench/kem-engine-only" && mv jwc_temp.txt expected)

# The programs, each with its label and how it runs.
labels=(engine-only kem-headless)
commands=("$BUILD/bench/kem-engine-only" "$BUILD/app/kem")
if [ -n "$BASELINE" ]; then
  labels+=(baseline-headless)
  commands+=("$BASELINE")
fi
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$DIR/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$DIR/display" ] && break; sleep 0.1; done
  display=":$(head -n 1 "$DIR/display")"
  labels+=(kem-xvfb)
  commands+=("env DISPLAY=$display $BUILD/app/kem")
  if [ -n "$BASELINE" ]; then
    labels+=(baseline-xvfb)
    commands+=("env DISPLAY=$display $BASELINE")
  fi
fi

# One warm-up run of each, then the programs in turn so that drifting load
# spreads over all of them.
for ((r = 0; r <= RUNS; r++)); do
  for i in "${!labels[@]}"; do
    # shellcheck disable=SC2086  # a command with its environment, split at spaces
    time_runs "${labels[$i]}" ${commands[$i]}
    check_output "${labels[$i]}"
  done
  [ "$r" = 0 ] && : >"$DIR/times"  # the warm-up does not count
done

echo "Start-up, $RUNS runs each on examples/temp.txt ($(stat -c %s "$DIR/temp.txt") bytes), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "commit $(git -C "$REPO" rev-parse --short HEAD 2>/dev/null || echo unknown), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
[ -z "$BASELINE" ] || echo "baseline: $BASELINE"
printf '%-18s %10s %10s %12s\n' program "median ms" "fastest ms" "x engine"
declare -A medians
for label in "${labels[@]}"; do
  med=$(awk -v l="$label" '$1 == l { print $2 * 1000 }' "$DIR/times" | median)
  low=$(awk -v l="$label" '$1 == l { print $2 * 1000 }' "$DIR/times" | sort -g | head -1)
  medians[$label]=$med
  printf '%-18s %10.1f %10.1f %12.2f\n' "$label" "$med" "$low" "$(awk -v m="$med" -v b="${medians[engine-only]}" 'BEGIN { print m / b }')"
done
for label in "${labels[@]}"; do
  [ "$label" = engine-only ] && continue
  awk -v l="$label" -v m="${medians[$label]}" -v b="${medians[engine-only]}" \
    'BEGIN { printf "  %s: the windows add %.1f ms\n", l, m - b }'
done
for way in headless xvfb; do
  if [ -n "${medians[kem-$way]:-}" ] && [ -n "${medians[baseline-$way]:-}" ]; then
    awk -v w="$way" -v m="${medians[kem-$way]}" -v b="${medians[baseline-$way]}" \
      'BEGIN { printf "  kem-%s against baseline-%s: %.2f\n", w, w, m / b }'
  fi
done
