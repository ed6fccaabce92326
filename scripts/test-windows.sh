#!/usr/bin/env bash
# Builds the Windows program and its tests and runs them under Wine: the
# engine's and the core's unit tests, the property test against the plain
# model, the window side's Windows tests and the runs of kem.exe; then
# compares kem.exe's outputs with the Linux build's (compare-windows.sh).
# Every test is ended after KEM_TEST_TIMEOUT seconds (default 300).
# Usage: scripts/test-windows.sh [build folder] [extra cmake options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/windows}
shift || true

"$top/scripts/install-missing.sh" wine wine64 fonts-wine
"$top/scripts/build-windows.sh" "$build" -DKEM_BUILD_TESTS=ON "$@"
build=$(cd "$build" && pwd)  # the comparison runs kem.exe from other folders
source "$top/scripts/wine-env.sh"
"$top/scripts/wine-setup.sh"
# One wineserver for the whole run, started with no standard streams (see
# wine-run.sh), and ended with it.
trap 'wineserver -k 2>/dev/null || true' EXIT
(wineserver -p60; wine cmd /c exit 0) </dev/null >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout "${KEM_TEST_TIMEOUT:-300}"
"$top/scripts/compare-windows.sh" "$build/app/kem.exe"
