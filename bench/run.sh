#!/usr/bin/env bash
# Times kem against "cat temp.txt > out" and against kem_floor (kem's output
# written from the mapped input with none of kem's work) on generated
# drawings of about 10 MB, 100 MB and 1 GB, then on an input built against the
# ordering's median of three. Builds what it needs first. See bench/README.md
# for what each figure means.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/run.sh [options]
  --quick            skip the 1 GB size
  --sizes "A B ..."  input sizes (suffix k, M or G; default "10M 100M 1G");
                     10G on request (about 25 GB of free disk)
  --runs N           paired rounds per size (default 5; 3 at 1 GB, 1 at 10 GB)
  --sync             sync before every timed run, outside the clock
                     (default: no sync between runs)
  --baseline PATH    another kem (an older build): timed beside kem on every
                     input, and its outputs compared with kem's
  --floor-no-fsync   the floor does not flush its output to disk before the
                     rename (for a kem that does not either)
  --floor-copy-below N
                     kem_floor copies pieces shorter than N bytes into its
                     buffer (default 4096; 0: every piece a writev segment)
  --one-core         run every timed program on CPU 0 only
  --reread           drop the input from the page cache and read it back
                     before the runs: cached as a file read from disk is
                     (in large pieces), not as the generator wrote it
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
Exit status 1 when a run fails, when kem's output differs between its runs,
or when it differs from the baseline's.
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
SYNC=0
BASELINE=""
FLOOR_FSYNC=1
FLOOR_COPY_BELOW=4096
PIN=()
REREAD=0

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) SIZES="10M 100M" ;;
    --sizes) SIZES="$2"; shift ;;
    --runs) RUNS="$2"; shift ;;
    --sync) SYNC=1 ;;
    --baseline) BASELINE="$2"; shift ;;
    --floor-no-fsync) FLOOR_FSYNC=0 ;;
    --floor-copy-below) FLOOR_COPY_BELOW="$2"; shift ;;
    --one-core) PIN=(-c 0) ;;
    --reread) REREAD=1 ;;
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

BUILD=$(realpath -m -- "$BUILD")
SCRATCH=$(realpath -m -- "$SCRATCH")
[[ "$FLOOR_COPY_BELOW" =~ ^[0-9]+$ ]] || die "--floor-copy-below takes a number of bytes"
[ -z "$RUNS" ] || [[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || die "--runs takes a positive number"
if [ -n "$BASELINE" ]; then
  BASELINE=$(realpath -e -- "$BASELINE" 2>/dev/null) || die "--baseline: no such file"
  [ -f "$BASELINE" ] && [ -x "$BASELINE" ] || die "--baseline: $BASELINE is not an executable file"
fi

# ---- tools ---------------------------------------------------------------

build() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    say "configuring a Release build in $BUILD"
    cmake -S "$REPO" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKEM_BUILD_TESTS=OFF -DKEM_BUILD_BENCH=ON >/dev/null
  fi
  say "building kem and the bench tools"
  ninja -C "$BUILD" kem kem_generate_input kem_measure kem_floor kem_killer_check >/dev/null
  if [ "$SORT_BENCH" = 1 ]; then
    ninja -C "$BUILD" kem_sort_bench >/dev/null || die "kem_sort_bench needs Google Benchmark (libbenchmark-dev)"
  fi
  KEM="$BUILD/app/kem"
  GEN="$BUILD/bench/kem_generate_input"
  MEASURE="$BUILD/bench/kem_measure"
  FLOOR="$BUILD/bench/kem_floor"
  CHECK="$BUILD/bench/kem_killer_check"
}

# ---- disk ----------------------------------------------------------------

avail_bytes() { df -B1 --output=avail "$SCRATCH" | tail -1 | tr -d ' '; }

need_room() {  # bytes what
  local have
  have=$(avail_bytes)
  [ "$have" -ge "$1" ] ||
    die "$SCRATCH has $((have / 1000000)) MB free; $2 needs about $(($1 / 1000000)) MB. Free some room or choose another --scratch."
}

# ---- inputs --------------------------------------------------------------

GEN_STAMP=""
# Prints the cached input for name, generating it (and, for drawings, its
# piece list beside it, as NAME.pieces) when missing.
input_path() {  # name pieces(0|1) generator-args...
  local name=$1 pieces=$2; shift 2
  local path="$SCRATCH/inputs/$name-$GEN_STAMP.txt"
  local list="${path%.txt}.pieces"
  if [ ! -f "$path" ] || { [ "$pieces" = 1 ] && [ ! -f "$list" ]; }; then
    say "generating $name"
    if [ "$pieces" = 1 ]; then
      "$GEN" "$@" -o "$path.part" --pieces "$list.part"
      mv "$list.part" "$list"
    else
      "$GEN" "$@" -o "$path.part"
    fi
    mv "$path.part" "$path"
  fi
  echo "$path"
}

# ---- timing --------------------------------------------------------------

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit; if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -g | tail -1; }
checksum() { sha256sum "$1" | cut -c1-16; }

FAILED=0
# Runs the programs in turn in a folder holding the input as temp.txt, RUNS
# rounds, each round starting one program later than the one before, so that
# none always follows the same one. Leaves in $dir/times one line per run:
#   program round wall rss code user sys private
# and in $dir/sums: program round checksum bytes (every run of kem, the
# first of the others).
time_programs() {  # input pieces runs label programs...
  local input=$1 pieces=$2 runs=$3 label=$4; shift 4
  local programs=("$@") n=$#
  local dir="$SCRATCH/run-$label"
  rm -rf "$dir"
  mkdir -p "$dir"
  ln "$input" "$dir/temp.txt" 2>/dev/null || cp "$input" "$dir/temp.txt"
  [ -z "$pieces" ] || ln -s "$pieces" "$dir/pieces"
  (
    cd "$dir"
    # The input (and the floor's piece list) start in the page cache for all.
    [ "$REREAD" = 0 ] || dd if=temp.txt iflag=nocache count=0 status=none
    cat temp.txt >/dev/null
    [ -z "$pieces" ] || cat pieces >/dev/null
    local r k prog out line
    local floor_args=(--copy-below "$FLOOR_COPY_BELOW")
    [ "$FLOOR_FSYNC" = 1 ] || floor_args+=(--no-fsync)
    for ((r = 1; r <= runs; r++)); do
      local report=""
      for ((k = 0; k < n; k++)); do
        prog=${programs[$(((r - 1 + k) % n))]}
        rm -f out jwc_temp.txt .jwc_temp.txt.*
        [ "$SYNC" = 0 ] || sync
        out=jwc_temp.txt
        case "$prog" in
          cat) line=$("$MEASURE" "${PIN[@]}" -o out -- cat temp.txt); out=out ;;
          cat+fsync) line=$("$MEASURE" "${PIN[@]}" -o out -- sh -c 'cat temp.txt && sync out .'); out=out ;;
          floor) line=$("$MEASURE" "${PIN[@]}" -- "$FLOOR" "${floor_args[@]}" pieces) ;;
          kem) line=$("$MEASURE" "${PIN[@]}" -- "$KEM") ;;
          baseline) line=$("$MEASURE" "${PIN[@]}" -- "$BASELINE") ;;
        esac
        [ -n "$line" ] || { echo "could not time $prog" >&2; exit 1; }
        set -- $line
        [ "$3" = 0 ] || { echo "$prog ended with code $3" >&2; exit 1; }
        [ -s "$out" ] || { echo "$prog wrote no $out" >&2; exit 1; }
        echo "$prog $r $*" >>times
        if [ "$prog" = kem ] || [ "$r" = 1 ]; then
          echo "$prog $r $(checksum "$out") $(stat -c %s "$out")" >>sums
        fi
        rm -f "$out"
        report+=" $prog ${1}s"
      done
      echo "   round $r:$report" >&2
    done
  ) || die "run on $label failed"
}

# Adds to ROWS the table rows of one input, from its times and sums, and to
# NOTES what its outputs show; sets FAILED when kem's output varies between
# runs or differs from the baseline's.
report_rows() {  # label input-bytes
  local label=$1 bytes=$2
  local dir="$SCRATCH/run-$label"
  local cat_s floor_s prog
  cat_s=$(awk '$1 == "cat" { print $3 }' "$dir/times" | median)
  floor_s=$(awk '$1 == "floor" { print $3 }' "$dir/times" | median)
  for prog in cat cat+fsync floor kem baseline; do
    grep -q "^$prog " "$dir/times" || continue
    local wall user sys rss priv sum
    wall=$(awk -v p="$prog" '$1 == p { print $3 }' "$dir/times" | median)
    user=$(awk -v p="$prog" '$1 == p { print $6 }' "$dir/times" | median)
    sys=$(awk -v p="$prog" '$1 == p { print $7 }' "$dir/times" | median)
    rss=$(awk -v p="$prog" '$1 == p { print $4 }' "$dir/times" | maximum)
    priv=$(awk -v p="$prog" '$1 == p { print $8 }' "$dir/times" | maximum)
    sum=$(awk -v p="$prog" '$1 == p && $2 == 1 { print $3 }' "$dir/sums")
    ROWS+=("$(awk -v l="$label" -v p="$prog" -v b="$bytes" -v w="$wall" -v u="$user" -v s="$sys" \
      -v c="$cat_s" -v f="$floor_s" -v m="$rss" -v v="$priv" -v h="$sum" 'BEGIN {
      xf = f == "" ? "-" : sprintf("%.2f", w / f)
      printf "%-8s %-9s %8.3f %8.3f %8.3f %7.2f %7.2f %7s %9.1f %7.2f %9.1f %7.2f  %s",
        l, p, w, u, s, w / b * 1e9, w / c, xf, m / 1024, m * 1024 / b, v / 1024, v * 1024 / b, h }')")
  done
  local kem_sums
  kem_sums=$(awk '$1 == "kem" { print $3 }' "$dir/sums" | sort -u | wc -l)
  local kem_sum kem_bytes
  read -r kem_sum kem_bytes < <(awk '$1 == "kem" && $2 == 1 { print $3, $4 }' "$dir/sums")
  local note="kem wrote $kem_bytes bytes"
  if [ "$kem_sums" = 1 ]; then
    note+=", the same in every run"
  else
    note+=", DIFFERENT BYTES IN DIFFERENT RUNS"
    FAILED=1
  fi
  local other
  for other in floor baseline; do
    grep -q "^$other " "$dir/sums" || continue
    local s
    s=$(awk -v p="$other" '$1 == p && $2 == 1 { print $3 }' "$dir/sums")
    if [ "$s" = "$kem_sum" ]; then
      note+="; $other: identical"
    elif [ "$other" = baseline ]; then
      note+="; baseline: DIFFERENT"
      FAILED=1
    else
      note+="; floor: different (kem's output is not what the piece list expects)"
    fi
  done
  # kem flushes its output to disk before the rename; cat+fsync is cat with
  # the same flush (the file and its folder): both end with the input's
  # bytes safe on disk, so this ratio compares like with like.
  local flush_s kem_s
  flush_s=$(awk '$1 == "cat+fsync" { print $3 }' "$dir/times" | median)
  kem_s=$(awk '$1 == "kem" { print $3 }' "$dir/times" | median)
  if [ -n "$flush_s" ] && [ -n "$kem_s" ]; then
    note+="; kem / cat+fsync: $(awk -v k="$kem_s" -v f="$flush_s" 'BEGIN { printf "%.2f", k / f }')"
  fi
  NOTES+=("$label: $note")
}

header_row() {
  printf '%-8s %-9s %8s %8s %8s %7s %7s %7s %9s %7s %9s %7s  %s\n' \
    input program "wall s" "user s" "sys s" s/GB "x cat" "x floor" "peak MB" peak/in "priv MB" priv/in "sha256/16"
}

cleanup() {
  rm -rf "$SCRATCH"/run-* "$SCRATCH"/inputs/*.part 2>/dev/null || true
  if [ "$PURGE" = 1 ]; then
    rm -rf "$SCRATCH"
  elif [ "$KEEP" = 0 ]; then
    local f
    for f in "$SCRATCH"/inputs/*.txt; do
      [ -f "$f" ] || continue
      [ "$(stat -c %s "$f")" -lt 1000000000 ] || rm -f "$f" "${f%.txt}.pieces"
    done
  fi
}

# ---- main ----------------------------------------------------------------

unset DISPLAY WAYLAND_DISPLAY  # kem runs headless
# What the build needs, and Google Benchmark for kem_sort_bench.
"$REPO/scripts/setup.sh" libbenchmark-dev >/dev/null
build
mkdir -p "$SCRATCH/inputs"
trap cleanup EXIT
GEN_STAMP=$(cat "$REPO"/bench/generate_input.cpp "$REPO"/bench/killer_keys.h "$REPO"/bench/piece_list.* \
  "$REPO"/bench/piece_format.h | sha256sum | cut -c1-10)

echo "Kem benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "commit $(git -C "$REPO" rev-parse --short HEAD 2>/dev/null || echo unknown), Release build in $BUILD"
if [ -n "$(git -C "$REPO" status --porcelain --untracked-files=no -- engine framework app 2>/dev/null)" ]; then
  echo "note: engine/, framework/ or app/ had uncommitted changes when kem was built"
fi
[ -z "$BASELINE" ] || echo "baseline: $BASELINE ($(date -u -r "$BASELINE" '+%Y-%m-%d %H:%M UTC'))"
echo "$(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(awk '/MemTotal/ { printf "%.0f GB RAM", $2 / 1048576 }' /proc/meminfo)"
echo "scratch: $SCRATCH ($(df -h --output=fstype "$SCRATCH" | tail -1 | tr -d ' '))"
echo "runs: $([ "$SYNC" = 1 ] && echo "sync before each run" || echo "no sync between runs");" \
  "floor: $([ "$FLOOR_FSYNC" = 1 ] && echo "fsync before rename" || echo "no fsync"), copies pieces under $FLOOR_COPY_BELOW bytes;" \
  "$([ ${#PIN[@]} -gt 0 ] && echo "all programs on CPU 0" || echo "all CPUs");" \
  "input $([ "$REREAD" = 1 ] && echo "dropped and read back" || echo "cached as written")"
load_line() { echo "load average at $1: $(cut -d' ' -f1-3 /proc/loadavg)"; }
load_line start
awk '{ if ($1 > 0.5) print "note: the machine is busy; other work skews every figure below" }' /proc/loadavg
echo

PROGRAMS=(cat cat+fsync floor kem)
[ -z "$BASELINE" ] || PROGRAMS+=(baseline)
ROWS=()
NOTES=()
for size in $SIZES; do
  bytes=$(bytes_of "$size")
  if [ -n "$RUNS" ]; then
    runs=$RUNS
  elif [ "$bytes" -ge 10000000000 ]; then
    runs=1
  elif [ "$bytes" -ge 1000000000 ]; then
    runs=3
  else
    runs=5
  fi
  # The input and its piece list (unless cached), and one output at a time:
  # kem's is about 1.11 x the input (more attribute lines), every output is
  # removed as soon as its checksum is taken.
  need=$((bytes * 12 / 10 + 300000000))
  name="drawing-$size-seed$SEED"
  [ -f "$SCRATCH/inputs/$name-$GEN_STAMP.pieces" ] || need=$((need + bytes * 13 / 10))
  need_room "$need" "the $size size"
  avail_mem=$(awk '/MemAvailable/ { printf "%.0f", $2 * 1024 }' /proc/meminfo)
  if [ "$avail_mem" -lt $((bytes * 3)) ]; then
    echo "note: $((avail_mem / 1000000000)) GB of memory available for the $size size: the input, the output in the page cache and kem's memory may not all fit"
  fi
  input=$(input_path "$name" 1 "$size" "$SEED")
  actual=$(stat -c %s "$input")
  say "$size: $runs rounds of ${PROGRAMS[*]} on $actual bytes"
  time_programs "$input" "${input%.txt}.pieces" "$runs" "$size" "${PROGRAMS[@]}"
  report_rows "$size" "$actual"
  rm -rf "$SCRATCH/run-$size"
  if [ "$KEEP" = 0 ] && [ "$PURGE" = 0 ] && [ "$bytes" -ge 1000000000 ]; then
    rm -f "$input" "${input%.txt}.pieces"
  fi
done

if [ ${#ROWS[@]} -gt 0 ]; then
  echo "Generated drawings: medians of the runs (peak and priv: the largest of the runs)"
  header_row
  for row in "${ROWS[@]}"; do echo "$row"; done
  for note in "${NOTES[@]}"; do echo "$note"; done
  echo
fi

if [ "$ADVERSARIAL" = 1 ]; then
  runs=${RUNS:-5}
  need_room 400000000 "the adversarial input"
  killer=$(input_path "killer-$GROUPS_N" 0 --killer "$GROUPS_N")
  shuffled=$(input_path "shuffled-$GROUPS_N" 0 --shuffled "$GROUPS_N")
  ADV=(cat kem)
  [ -z "$BASELINE" ] || ADV+=(baseline)
  ROWS=()
  NOTES=()
  say "adversarial: $runs rounds each on $GROUPS_N groups built against the median of three"
  time_programs "$killer" "" "$runs" "killer" "${ADV[@]}"
  say "same shape, keys in random order: $runs rounds"
  time_programs "$shuffled" "" "$runs" "shuffled" "${ADV[@]}"
  echo "Adversarial input, $GROUPS_N groups of lg, ly and one body line: keys against the median"
  echo "of three (killer), and the same keys in random order (shuffled)"
  header_row
  report_rows killer "$(stat -c %s "$killer")"
  report_rows shuffled "$(stat -c %s "$shuffled")"
  for row in "${ROWS[@]}"; do echo "$row"; done
  for note in "${NOTES[@]}"; do echo "$note"; done
  k=$(awk '$1 == "kem" { print $3 }' "$SCRATCH/run-killer/times" | median)
  s=$(awk '$1 == "kem" { print $3 }' "$SCRATCH/run-shuffled/times" | median)
  awk -v k="$k" -v s="$s" 'BEGIN { printf "kem on the killer keys / kem on the shuffled keys: %.2f\n", k / s }'
  rm -rf "$SCRATCH/run-killer" "$SCRATCH/run-shuffled"
  echo
  echo "The ordering alone on that key sequence (kem_killer_check): plain = no accelerator"
  "$CHECK" 10000 20000 40000 80000
  small=$(input_path "killer-40000" 0 --killer 40000)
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
exit "$FAILED"
