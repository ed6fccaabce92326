#!/usr/bin/env bash
# Runs a Windows program under Wine, in Kem's Wine prefix (made when missing,
# scripts/wine-setup.sh); its exit code is the program's. ctest runs every
# Windows test program through this script.
# Usage: scripts/wine-run.sh program.exe [arguments...]
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"

[ -f "$WINEPREFIX/system.reg" ] || "$kem_top/scripts/wine-setup.sh" >&2
# A wineserver, and Wine's own helper processes, started from here would
# inherit the caller's pipes and keep a test runner waiting for them: they are
# started once with no standard streams and stay for a minute after the last
# program.
# Programs started at once may all find none and start one each: the one that
# comes second finds the first's and fails, which is no failure of the run.
if ! wineserver -k0 2>/dev/null; then
  (wineserver -p60; wine cmd /c exit 0) </dev/null >/dev/null 2>&1 || true
fi
exec wine "$@"
