#!/usr/bin/env bash
# Builds the conversion fuzzer (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer; no window side) in build/fuzz and runs it on a
# copy of the seed corpus in fuzz/corpus for the given time.
# Usage: scripts/fuzz.sh [seconds] [extra cmake options...]   (default 60 s)
# Exits non-zero when the fuzzer finds something; the input that broke it is
# kept under build/fuzz/findings and its path printed. The full log of the
# last run is build/fuzz/last-run.log.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
case $seconds in
  '' | *[!0-9]*) echo "fuzz.sh: the time must be a whole number of seconds, not '$seconds'" >&2; exit 2 ;;
esac
build=$top/build/fuzz
findings=$build/findings

# The compiler first, then the runtime libraries of its own version (libFuzzer
# and the sanitizers; on Debian 12 libclang-rt-14-dev).
"$top/scripts/install-missing.sh" cmake ninja-build clang
major=$(clang -dumpversion | cut -d. -f1)
runtime="$(clang -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"
[ -f "$runtime" ] || "$top/scripts/install-missing.sh" "libclang-rt-$major-dev"
if [ ! -f "$runtime" ]; then
  echo "fuzz.sh: libFuzzer's runtime is still missing: $runtime" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKEM_BUILD_FUZZ=ON -DKEM_BUILD_SHELL=OFF -DKEM_BUILD_TESTS=OFF -DKEM_BUILD_BENCH=OFF -DKEM_BUILD_TOOLS=OFF "$@" > /dev/null
ninja -C "$build" -j 2 kem_conversion_fuzzer

# The fuzzer grows its corpus in a scratch copy; its private folder is made
# under TMPDIR. Every path it is given is absolute: it changes into its
# private folder before reading any of them.
work=$(mktemp -d "${TMPDIR:-/tmp}/kem-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$findings"
# Each conversion flushes its output to disk, and on a disk those flushes
# take most of the wall time of a small input: the private folder goes on a
# memory file system when there is one, where a flush costs nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  private=$(mktemp -d /dev/shm/kem-fuzz-XXXXXX)
  trap 'rm -rf "$work" "$private"' EXIT
else
  private=$work/tmp
  mkdir -p "$private"
fi
cp "$top"/fuzz/corpus/* "$work/corpus/"
touch "$work/start"
log=$build/last-run.log

echo "Fuzzing for $seconds s..."
status=0
TMPDIR=$private \
ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
  "$build/fuzz/kem_conversion_fuzzer" "$work/corpus" \
  -max_total_time="$seconds" -max_len=4096 -len_control=0 -timeout=10 -rss_limit_mb=2048 \
  -dict="$top/fuzz/kem.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
  > "$log" 2>&1 || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
# Slow units are kept as well but do not count as findings.
found=$(find "$findings" -type f -newer "$work/start" ! -name 'slow-unit-*' | sort)
slow=$(find "$findings" -type f -newer "$work/start" -name 'slow-unit-*' | sort)
if [ "$status" -ne 0 ] || [ -n "$found" ]; then
  # The log without the progress lines: the report of what broke.
  grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|RELOAD|INITED|DONE)' "$log" >&2 || true
  echo "fuzz.sh: the fuzzer found something (exit status $status) after ${executions:-?} executions" >&2
  [ -z "$found" ] || sed 's/^/fuzz.sh: input kept in /' <<< "$found" >&2
  echo "fuzz.sh: full log in $log" >&2
  [ "$status" -ne 0 ] || status=1
  exit "$status"
fi
grep -E '^(Done |stat::)' "$log" || true
[ -z "$slow" ] || sed 's/^/fuzz.sh: a slow input, kept in /' <<< "$slow"
echo "fuzz.sh: ${executions:-?} executions in $seconds s without a finding"
