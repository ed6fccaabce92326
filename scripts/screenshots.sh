#!/usr/bin/env bash
# Retakes the reference's pictures (docs/reference.md) from the real program on a virtual X display:
#   docs/error-box.png  kem run in an empty folder: its message box about temp.txt
#   docs/about-box.png  the About box, opened through the menu by tools/screenshot_about
# Usage: scripts/screenshots.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/shots}
docs=$top/docs

"$top/scripts/setup.sh" xvfb xdotool imagemagick
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEM_BUILD_TESTS=OFF -DKEM_BUILD_TOOLS=ON > /dev/null
ninja -C "$build" -j "$(nproc)" kem screenshot_about > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/kem-shots-XXXXXX")
xvfb_pid=""
kem_pid=""
cleanup() {
  if [ -n "$kem_pid" ]; then kill "$kem_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
echo "Xvfb on $DISPLAY" >&2

# The same look on every machine: X only, a settings folder nobody else uses.
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$work/config"
unset WAYLAND_DISPLAY
mkdir -p "$docs" "$work/config" "$work/empty" "$work/about"

# The error box: kem in a folder without temp.txt waits for OK.
(cd "$work/empty" && exec "$build/app/kem") > "$work/kem.out" 2> "$work/kem.err" &
kem_pid=$!
box=$(timeout 20 xdotool search --sync --all --onlyvisible --pid "$kem_pid" --name '^Kem$' | head -n 1) || true
if [ -z "$box" ]; then
  cat "$work/kem.err" >&2
  echo "kem showed no message box" >&2
  exit 1
fi
sleep 1  # let the box finish drawing
import -window "$box" -strip "png:$docs/error-box.png"
xdotool windowfocus --sync "$box" key Return
status=0
timeout 20 tail --pid="$kem_pid" -f /dev/null || { echo "kem did not end after Enter" >&2; exit 1; }
wait "$kem_pid" || status=$?
kem_pid=""
[ "$status" -eq 0 ] || { cat "$work/kem.err" >&2; echo "kem ended with exit code $status, not 0" >&2; exit 1; }
[ "$(cat "$work/empty/jwc_temp.txt")" = $'hd\r' ] || { echo "kem wrote an unexpected jwc_temp.txt" >&2; exit 1; }
echo "wrote $docs/error-box.png (kem ended with exit code 0)" >&2

# The About box: the tool saves it and closes it itself.
(cd "$work/about" && exec timeout 60 "$build/tools/screenshot_about" "$docs/about-box.png")
echo "wrote $docs/about-box.png" >&2
