#!/usr/bin/env bash
# Runs the Linux build of kem and kem.exe (under Wine) on the same inputs and
# checks that they write the same bytes: the sample folder examples/ and
# inputs of the bench's generator (drawings with CR LF and LF line ends,
# inputs built against the ordering's pivot choice, shuffled keys).
# Usage: scripts/compare-windows.sh [kem.exe]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$top/build/windows/app/kem.exe}
linux=$top/build/compare-linux

"$top/scripts/setup.sh"
cmake -S "$top" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEM_BUILD_TESTS=OFF -DKEM_BUILD_BENCH=ON > /dev/null
ninja -C "$linux" kem kem_generate_input > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inputs=("$top/examples/temp.txt")
gen=$linux/bench/kem_generate_input
"$gen" 2M 1 crlf -o "$work/drawing-crlf.txt"
"$gen" 2M 2 lf -o "$work/drawing-lf.txt"
"$gen" --killer 20000 crlf -o "$work/killer.txt"
"$gen" --shuffled 20000 3 crlf -o "$work/shuffled.txt"
inputs+=("$work"/drawing-crlf.txt "$work"/drawing-lf.txt "$work"/killer.txt "$work"/shuffled.txt)

status=0
for input in "${inputs[@]}"; do
  rm -rf "$work/linux" "$work/windows"
  mkdir "$work/linux" "$work/windows"
  cp "$input" "$work/linux/temp.txt"
  cp "$input" "$work/windows/temp.txt"
  (cd "$work/linux" && "$linux/app/kem" </dev/null)
  (cd "$work/windows" && "$top/scripts/wine-run.sh" "$exe" </dev/null)
  name=${input#"$top"/}
  if cmp -s "$work/linux/jwc_temp.txt" "$work/windows/jwc_temp.txt"; then
    echo "same output: $(basename "$name") ($(wc -c < "$work/linux/jwc_temp.txt") bytes)"
  else
    echo "DIFFERENT output: $name" >&2
    status=1
  fi
done
exit $status
