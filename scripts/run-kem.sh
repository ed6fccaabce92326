#!/usr/bin/env bash
# Builds kem and runs it in a folder (default: the sample folder examples/).
# Usage: scripts/run-kem.sh [folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=$(cd "${1:-$top/examples}" && pwd)

"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEM_BUILD_TESTS=OFF > /dev/null
ninja -C "$top/build/release" kem > /dev/null

cd "$folder"
status=0
"$top/build/release/app/kem" || status=$?
echo "kem ended with exit code $status in $folder" >&2
[ -f jwc_temp.txt ] && echo "wrote $folder/jwc_temp.txt ($(wc -l < jwc_temp.txt) lines)" >&2
exit $status
