#!/usr/bin/env bash
# Times kem against "cat temp.txt > out" on generated drawings of about 10 MB,
# 100 MB and 1 GB, then on an input built against the ordering's median of
# three. Builds what it needs first. See bench/README.md for what each figure
# means.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/run.sh [options]
  --quick            skip the 1 GB size
  --sizes "A B ..."  input sizes (suffix k, M or G; default "10M 100M 1G")
  --runs N           timed runs of each command per size (default 5, 3 at 1 GB and up)
  --groups N         groups in the adversarial input (default 1000000)
  --no-adversarial   skip the adversarial input and the quadratic check
  --seed N           seed of the generated drawings (default 1)
  --scratch DIR      where inputs are cached and runs happen
                     (default $KEM_BENCH_DIR, else /tmp/kem-bench)
  --build-dir DIR    Release build used (default <repo>/build/bench-release)
  --keep             keep every generated input (default: inputs of 1 GB and
                     up are deleted at the end; smaller ones stay as a cache)
  --purge            delete the whole scratch folder at the end
  --sort-bench       also run kem_sort_bench (Google Benchmark) at the end
EOF
}

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SIZES="10M 100M 1G"
RUNS=""
GROUPS_N=1000000
ADVERSARIAL=1
SEED=1
SCRATCH=${KEM_BENCH_DIR:-/tmp/kem-bench}
BUILD="$REPO/build/bench-release"
KEEP=0
PURGE=0
SORT_BENCH=0

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) SIZES="10M 100M" ;;
    --sizes) SIZES="$2"; shift ;;
    --runs) RUNS="$2"; shift ;;
    --groups) GROUPS_N="$2"; shift ;;
    --no-adversarial) ADVERSARIAL=0 ;;
    --seed) SEED="$2"; shift ;;
    --scratch) SCRATCH="$2"; shift ;;
    --build-dir) BUILD="$2"; shift ;;
    --keep) KEEP=1 ;;
    --purge) PURGE=1 ;;
    --sort-bench) SORT_BENCH=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

say() { echo "== $*" >&2; }
die() { echo "run.sh: $*" >&2; exit 1; }

bytes_of() {  # 10M -> 10000000
  local s=$1 n mult=1
  case "$s" in
    *k|*K) mult=1000; n=${s%?} ;;
    *M) mult=1000000; n=${s%?} ;;
    *G) mult=1000000000; n=${s%?} ;;
    *) n=$s ;;
  esac
  [[ "$n" =~ ^[0-9]+$ ]] || die "bad size $s"
  echo $((n * mult))
}

# ---- tools ---------------------------------------------------------------

build() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    say "configuring a Release build in $BUILD"
    cmake -S "$REPO" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKEM_BUILD_TESTS=OFF -DKEM_BUILD_BENCH=ON >/dev/null
  fi
  say "building kem and the bench tools"
  ninja -C "$BUILD" kem kem_generate_input kem_measure kem_killer_check >/dev/null
  if [ "$SORT_BENCH" = 1 ]; then
    ninja -C "$BUILD" kem_sort_bench >/dev/null || die "kem_sort_bench needs Google Benchmark (libbenchmark-dev)"
  fi
  KEM="$BUILD/app/kem"
  GEN="$BUILD/bench/kem_generate_input"
  MEASURE="$BUILD/bench/kem_measure"
  CHECK="$BUILD/bench/kem_killer_check"
}

# ---- disk ----------------------------------------------------------------

avail_bytes() { df -B1 --output=avail "$SCRATCH" | tail -1 | tr -d ' '; }

need_room() {  # bytes
  local have
  have=$(avail_bytes)
  [ "$have" -ge "$1" ] || die "$SCRATCH has $((have / 1000000)) MB free, needs $(($1 / 1000000)) MB"
}

# ---- inputs --------------------------------------------------------------

GEN_STAMP=""
input_path() {  # name -> cached file, generated when missing
  local name=$1; shift
  local path="$SCRATCH/inputs/$name-$GEN_STAMP.txt"
  if [ ! -f "$path" ]; then
    say "generating $name"
    "$GEN" "$@" -o "$path.part"
    mv "$path.part" "$path"
  fi
  echo "$path"
}

# ---- timing --------------------------------------------------------------

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -g | tail -1; }

RESULT_CAT="" RESULT_KEM="" RESULT_RSS=""
# Runs cat and kem in turn in a folder holding the input as temp.txt, RUNS
# times each, and checks that every kem output equals the first.
time_pair() {  # input runs label
  local input=$1 runs=$2 label=$3
  local dir="$SCRATCH/run-$label"
  rm -rf "$dir"
  mkdir -p "$dir"
  ln "$input" "$dir/temp.txt" 2>/dev/null || cp "$input" "$dir/temp.txt"
  local r line
  (
    cd "$dir"
    cat temp.txt >/dev/null  # the input starts in the page cache for both
    for ((r = 1; r <= runs; r++)); do
      rm -f out
      sync
      line=$("$MEASURE" -o out -- cat temp.txt)
      set -- $line
      [ "$3" = 0 ] || { echo "cat failed with $3" >&2; exit 1; }
      echo "cat $1" >>times
      rm -f jwc_temp.txt
      sync
      line=$("$MEASURE" -- "$KEM")
      set -- $line
      [ "$3" = 0 ] || { echo "kem ended with code $3" >&2; exit 1; }
      [ -s jwc_temp.txt ] || { echo "kem wrote no jwc_temp.txt" >&2; exit 1; }
      echo "kem $1 $2" >>times
      if [ "$r" = 1 ]; then
        mv jwc_temp.txt first_output
      elif ! cmp -s first_output jwc_temp.txt; then
        echo "kem's output of run $r differs from run 1" >&2
        exit 1
      fi
      printf '   run %d: cat %ss, kem %ss\n' "$r" "$(awk '/^cat/ { v = $2 } END { print v }' times)" \
        "$(awk '/^kem/ { v = $2 } END { print v }' times)" >&2
    done
  ) || die "run on $label failed"
  RESULT_CAT=$(awk '/^cat/ { print $2 }' "$dir/times" | median)
  RESULT_KEM=$(awk '/^kem/ { print $2 }' "$dir/times" | median)
  RESULT_RSS=$(awk '/^kem/ { print $3 }' "$dir/times" | maximum)
  rm -f "$dir/out" "$dir/jwc_temp.txt" "$dir/first_output" "$dir/temp.txt"
}

cleanup() {
  rm -rf "$SCRATCH"/run-* "$SCRATCH"/inputs/*.part 2>/dev/null || true
  if [ "$PURGE" = 1 ]; then
    rm -rf "$SCRATCH"
  elif [ "$KEEP" = 0 ]; then
    local f
    for f in "$SCRATCH"/inputs/*.txt; do
      [ -f "$f" ] || continue
      [ "$(stat -c %s "$f")" -lt 1000000000 ] || rm -f "$f"
    done
  fi
}

# ---- main ----------------------------------------------------------------

unset DISPLAY WAYLAND_DISPLAY  # kem runs headless
# What the build needs, cmp for the outputs and Google Benchmark for kem_sort_bench.
"$REPO/scripts/setup.sh" diffutils libbenchmark-dev >/dev/null
build
mkdir -p "$SCRATCH/inputs"
trap cleanup EXIT
GEN_STAMP=$(cat "$REPO/bench/generate_input.cpp" "$REPO/bench/killer_keys.h" | sha256sum | cut -c1-10)

echo "Kem benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "commit $(git -C "$REPO" rev-parse --short HEAD 2>/dev/null || echo unknown), Release build in $BUILD"
if [ -n "$(git -C "$REPO" status --porcelain --untracked-files=no -- engine framework app 2>/dev/null)" ]; then
  echo "note: engine/, framework/ or app/ had uncommitted changes when kem was built"
fi
echo "$(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(awk '/MemTotal/ { printf "%.0f GB RAM", $2 / 1048576 }' /proc/meminfo)"
echo "scratch: $SCRATCH ($(df -h --output=fstype "$SCRATCH" | tail -1 | tr -d ' '))"
load_line() { echo "load average at $1: $(cut -d' ' -f1-3 /proc/loadavg)"; }
load_line start
awk '{ if ($1 > 0.5) print "note: the machine is busy; other work skews every figure below" }' /proc/loadavg
echo

rows=()
for size in $SIZES; do
  bytes=$(bytes_of "$size")
  runs=${RUNS:-$([ "$bytes" -ge 1000000000 ] && echo 3 || echo 5)}
  # input (unless cached), cat's copy, kem's first output kept for cmp and
  # the current one (a little larger than the input: CR LF and "#" lines)
  need=$((bytes * 45 / 10 + 200000000))
  [ -f "$SCRATCH/inputs/drawing-$size-seed$SEED-$GEN_STAMP.txt" ] && need=$((need - bytes))
  need_room "$need"
  input=$(input_path "drawing-$size-seed$SEED" "$size" "$SEED")
  actual=$(stat -c %s "$input")
  say "$size: $runs runs each of cat and kem on $actual bytes"
  time_pair "$input" "$runs" "$size"
  rows+=("$(awk -v s="$size" -v b="$actual" -v c="$RESULT_CAT" -v k="$RESULT_KEM" -v m="$RESULT_RSS" 'BEGIN {
    printf "%-6s %13d %9.3f %9.3f %7.2f %9.1f %10.2f %10.2f", s, b, c, k, k / c, m / 1024, m * 1024 / b, k / b * 1e9 }')")
  if [ "$KEEP" = 0 ] && [ "$PURGE" = 0 ] && [ "$bytes" -ge 1000000000 ]; then
    rm -f "$input"
  fi
done

echo "Generated drawings (median of the runs; kem peak = largest ru_maxrss):"
printf '%-6s %13s %9s %9s %7s %9s %10s %10s\n' size "input bytes" "cat s" "kem s" ratio "peak MB" peak/input "kem s/GB"
for row in "${rows[@]}"; do echo "$row"; done
echo

if [ "$ADVERSARIAL" = 1 ]; then
  runs=${RUNS:-5}
  need_room 400000000
  killer=$(input_path "killer-$GROUPS_N" --killer "$GROUPS_N")
  shuffled=$(input_path "shuffled-$GROUPS_N" --shuffled "$GROUPS_N")
  say "adversarial: $runs runs each on $GROUPS_N groups built against the median of three"
  time_pair "$killer" "$runs" "killer"
  kc=$RESULT_CAT kk=$RESULT_KEM km=$RESULT_RSS
  say "same shape, keys in random order: $runs runs each"
  time_pair "$shuffled" "$runs" "shuffled"
  echo "Adversarial input, $GROUPS_N groups of lg, ly and one body line:"
  printf '%-30s %11s %9s %9s %9s\n' input bytes "cat s" "kem s" "peak MB"
  printf '%-30s %11d %9.3f %9.3f %9.1f\n' "keys against median of three" "$(stat -c %s "$killer")" "$kc" "$kk" "$(awk -v m="$km" 'BEGIN { print m / 1024 }')"
  printf '%-30s %11d %9.3f %9.3f %9.1f\n' "same keys in random order" "$(stat -c %s "$shuffled")" "$RESULT_CAT" "$RESULT_KEM" "$(awk -v m="$RESULT_RSS" 'BEGIN { print m / 1024 }')"
  echo
  echo "The ordering alone on that key sequence (kem_killer_check): plain = no accelerator"
  "$CHECK" 10000 20000 40000 80000
  small=$(input_path "killer-40000" --killer 40000)
  echo "keys read back from a 40,000-group file written by kem_generate_input --killer:"
  "$CHECK" --file "$small" | tail -1
fi

if [ "$SORT_BENCH" = 1 ]; then
  echo
  echo "The ordering alone (kem_sort_bench):"
  "$BUILD/bench/kem_sort_bench"
fi
echo
load_line end
