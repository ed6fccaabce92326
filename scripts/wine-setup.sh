#!/usr/bin/env bash
# Makes Kem's Wine prefix for running the Windows build (see wine-env.sh for
# where it goes): Wine's own start-up, then the settings a test run needs:
#   - windows work without a display (the null driver when X cannot be
#     reached), so that the program and its tests run headless;
#   - no crash debugger: a crash is a non-zero exit code;
#   - Wine's symbol font, so that caption buttons show as buttons.
# Usage: scripts/wine-setup.sh   (does nothing when the prefix exists)
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
[ -f "$WINEPREFIX/system.reg" ] && exit 0

mkdir -p "$(dirname "$WINEPREFIX")"
echo "Making the Wine prefix $WINEPREFIX" >&2
wineboot --init </dev/null >/dev/null 2>&1
reg() { wine reg add "$@" /f </dev/null >/dev/null 2>&1; }
reg 'HKCU\Software\Wine\Drivers' /v Graphics /d 'x11,null'
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d 'no-debugger'
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d '1'
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi
# The driver setting takes effect with the next wineserver.
wineserver -w
