#!/usr/bin/env bash
# Retakes the reference's pictures (docs/reference.md) of the Windows build, kem.exe under Wine, on a
# virtual X display:
#   docs/error-box-windows.png  kem.exe run in an empty folder: its message box about temp.txt
#   docs/about-box-windows.png  the About box, opened through the menu by tools/win32/screenshot_about
# Wine runs in a prefix made for this run and removed after it, so the user's
# prefix and registry are never touched. The prefix shows Wine's virtual
# desktop (without a window manager only that gives the boxes their frames
# and captions) and takes IPA P Gothic for two faces a Linux machine lacks:
# the one the dialog templates name (ＭＳ Ｐゴシック) and the one Wine's own
# dialog font (MS Shell Dlg, Tahoma) falls back to for Japanese glyphs (MS UI
# Gothic). The locale is C.UTF-8, whose ANSI code page (1252) has no
# Japanese: the texts show because Kem converts them from code page 932 itself.
# Takes about 20 seconds once the build is there.
# Usage: scripts/screenshots-windows.sh [build folder]   (default build/shots-windows)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/shots-windows}
docs=$top/docs
wait_seconds=30  # how long a box may take to show up

"$top/scripts/install-missing.sh" xvfb xdotool imagemagick fonts-ipafont-gothic fonts-wine wine wine64
mkdir -p "$build"
build=$(cd "$build" && pwd)
if ! "$top/scripts/build-windows.sh" "$build" -DKEM_BUILD_TESTS=OFF -DKEM_BUILD_TOOLS=ON > "$build/shots-build.log" 2>&1; then
  cat "$build/shots-build.log" >&2
  echo "screenshots-windows: the build failed" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kem-shots-windows-XXXXXX")
export KEM_WINEPREFIX=$work/wine
source "$top/scripts/wine-env.sh"
xvfb_pid=""
cleanup() {
  # Wine's processes, all of this prefix's, before the display they draw on.
  if [ -f "$WINEPREFIX/system.reg" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {  # MESSAGE [LOG...]: prints the logs and the message, exits 1
  local message=$1
  shift
  cat "$@" >&2 2>/dev/null || true
  echo "screenshots-windows: $message" >&2
  exit 1
}

# The server picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start" "$work/xvfb.log"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
echo "Xvfb on $DISPLAY" >&2
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset WAYLAND_DISPLAY

# The prefix: Wine's start-up and the test runs' settings, then the desktop
# and the fonts. regedit reads the file as UTF-16, whatever the locale.
"$top/scripts/wine-setup.sh"
cat > "$work/shots.reg.txt" <<'EOF'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="800x600"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"ＭＳ Ｐゴシック"="IPAPGothic"
"MS UI Gothic"="IPAPGothic"
EOF
{ printf '\xff\xfe'; sed 's/$/\r/' "$work/shots.reg.txt" | iconv -f UTF-8 -t UTF-16LE; } > "$work/shots.reg"
wine regedit /S "$(winepath -w "$work/shots.reg")" </dev/null >/dev/null 2>&1 || fail "regedit did not take the settings"
# The desktop is chosen when Wine's first window starts: by the next server.
wineserver -w

mkdir -p "$docs" "$work/empty" "$work/about"

# close_box PID NAME LOG: presses Enter on the box of the program that runs
# as PID and fails unless it then ends with exit code 0.
close_box() {
  xdotool key Return
  timeout 20 tail --pid="$1" -f /dev/null || fail "$2 did not end after Enter"
  local status=0
  wait "$1" || status=$?
  [ "$status" -eq 0 ] || fail "$2 ended with exit code $status, not 0" "$3"
}

# The error box: kem.exe in a folder without temp.txt waits for OK.
(cd "$work/empty" && exec "$top/scripts/wine-run.sh" "$build/app/kem.exe") > "$work/kem.out" 2> "$work/kem.err" &
kem_pid=$!
box=$(timeout "$wait_seconds" xdotool search --sync --onlyvisible --name '^Kem$' | head -n 1) || true
[ -n "$box" ] || fail "kem.exe showed no message box within $wait_seconds s" "$work/kem.err"
# The desktop window, in which Wine shows every window, started with the first.
desktop=$(xdotool search --name ' - Wine desktop$' | head -n 1) || true
sleep 1  # let the box finish drawing
import -window "$box" -strip "png:$docs/error-box-windows.png"
close_box "$kem_pid" kem.exe "$work/kem.err"
[ "$(cat "$work/empty/jwc_temp.txt")" = $'hd\r' ] || fail "kem.exe wrote an unexpected jwc_temp.txt"
echo "wrote $docs/error-box-windows.png (kem.exe ended with exit code 0)" >&2

# The About box: the tool reports its rectangle on the desktop once it is
# drawn, and waits for Enter.
(cd "$work/about" && exec "$top/scripts/wine-run.sh" "$build/tools/screenshot_about.exe") > "$work/about.out" 2> "$work/about.err" &
about_pid=$!
rect=""
for _ in $(seq $((wait_seconds * 10))); do
  # A line of a Windows program ends with CR LF.
  rect=$(sed -n 's/^about \([0-9]* [0-9]* [0-9]* [0-9]*\)\r\?$/\1/p' "$work/about.out")
  [ -n "$rect" ] && break
  kill -0 "$about_pid" 2>/dev/null || fail "screenshot_about ended without showing the box" "$work/about.err"
  sleep 0.1
done
[ -n "$rect" ] || fail "the About box did not show up within $wait_seconds s" "$work/about.err"
read -r left top_edge width height <<< "$rect"
[ -n "$desktop" ] || fail "no Wine desktop window to take the About box from"
sleep 1  # as for the error box
import -window "$desktop" -crop "${width}x${height}+${left}+${top_edge}" +repage -strip "png:$docs/about-box-windows.png"
close_box "$about_pid" screenshot_about "$work/about.err"
echo "wrote $docs/about-box-windows.png (${width}x${height} at $left,$top_edge on the desktop)" >&2
