#!/usr/bin/env bash
# Builds everything and runs every test. A test that has not ended after
# KEM_TEST_TIMEOUT seconds (default 300) is ended and counted as failed, so
# that a hung test stops the run within minutes.
# Usage: scripts/test.sh [build folder] [extra cmake options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/test}
shift || true

"$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > /dev/null
ninja -C "$build"
ctest --test-dir "$build" --output-on-failure --timeout "${KEM_TEST_TIMEOUT:-300}" -j "$(nproc)"
