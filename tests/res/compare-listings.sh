#!/usr/bin/env bash
# Compares, byte for byte, the listing of the resources compiled into a
# Windows program (tests/res/win32/list_exe_resources.cpp, run under the
# emulator) with the listing of the tables the Linux build reads
# (res/list_resources.cpp). On a difference it shows both in UTF-8.
# Usage: tests/res/compare-listings.sh <list_exe_resources.exe> <program.exe> <listing of the tables> [emulator...]
set -euo pipefail
lister=$1 program=$2 expected=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
"$@" "$lister" "$program" >"$work/program.txt" || status=$?
if [ "$status" = 0 ] && cmp -s "$expected" "$work/program.txt"; then
  echo "compare-listings: the resources of $(basename "$program") are the tables' ($(wc -l <"$expected") lines)"
  exit 0
fi
[ "$status" = 0 ] || echo "compare-listings: the lister ended with $status" >&2
if ! cmp -s "$expected" "$work/program.txt"; then
  echo "compare-listings: the resources of $program differ from the tables (- tables, + program):" >&2
  diff -u --label tables --label program <(iconv -c -f CP932 -t UTF-8 "$expected") \
    <(iconv -c -f CP932 -t UTF-8 "$work/program.txt") >&2 || true
fi
exit 1
