#!/usr/bin/env bash
# Builds Kem for 64-bit Windows from this tree with Debian's mingw-w64 cross
# compiler: build/windows/app/kem.exe (statically linked: it needs only the
# system's DLLs) and the Windows test programs. Installs what it needs.
# Usage: scripts/build-windows.sh [build folder] [extra cmake options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/windows}
shift || true
# A folder given relative to the caller's stays that folder from anywhere.
mkdir -p "$build"
build=$(cd "$build" && pwd)

# The host compiler writes the resource script from the resource tables.
"$top/scripts/install-missing.sh" cmake ninja-build g++ g++-mingw-w64-x86-64-posix googletest
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
ninja -C "$build"
