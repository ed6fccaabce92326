#!/usr/bin/env bash
# Builds kem and runs it in a folder (default: the sample folder examples/).
# With --windows, builds kem.exe (scripts/build-windows.sh) and runs it under
# Wine instead.
# Usage: scripts/run-kem.sh [--windows] [folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
windows=0
if [ "${1:-}" = --windows ]; then
  windows=1
  shift
fi
folder=$(cd "${1:-$top/examples}" && pwd)

if [ "$windows" = 1 ]; then
  "$top/scripts/install-missing.sh" wine wine64 fonts-wine
  "$top/scripts/build-windows.sh" > /dev/null
  program=("$top/scripts/wine-run.sh" "$top/build/windows/app/kem.exe")
else
  "$top/scripts/setup.sh"
  cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEM_BUILD_TESTS=OFF > /dev/null
  ninja -C "$top/build/release" kem > /dev/null
  program=("$top/build/release/app/kem")
fi

cd "$folder"
status=0
"${program[@]}" || status=$?
echo "kem ended with exit code $status in $folder" >&2
[ -f jwc_temp.txt ] && echo "wrote $folder/jwc_temp.txt ($(wc -l < jwc_temp.txt) lines)" >&2
exit $status
