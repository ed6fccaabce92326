#!/usr/bin/env bash
# Makes the Windows package the way a release does (cpack -G ZIP) and checks
# that unzipping it is all the installing there is: the zip holds one folder,
# kem-<version>-win64, with kem.exe and README.md and nothing else, and
# kem.exe imports only DLLs that every Windows has (those in the system
# folder of a fresh Wine prefix), none of the compiler's runtime.
# Usage: tests/package/check-windows-zip.sh <build folder> <version> <cpack> <objdump>
set -euo pipefail
build=$1 version=$2 cpack=$3 objdump=$4
source "$(dirname "$0")/../../scripts/wine-env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$kem_top/scripts/wine-setup.sh" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
fail() {
  echo "check-windows-zip: $*" >&2
  status=1
}

name=kem-$version-win64
(cd "$work" && "$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; exit 1; }
zip=$work/out/$name.zip
[ -f "$zip" ] || { fail "no $name.zip: $(ls "$work/out")"; exit 1; }

mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
files=$(cd "$work/unzipped" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$files" = "$name/README.md $name/kem.exe " ] || fail "the zip holds: $files"

exe=$work/unzipped/$name/kem.exe
if [ -f "$exe" ]; then
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ -n "$dlls" ] || fail "kem.exe imports no DLL: not a program?"
  system32=$WINEPREFIX/drive_c/windows/system32
  for dll in $dlls; do
    [ -f "$system32/${dll,,}" ] || fail "kem.exe needs $dll, which Windows does not have"
  done
fi
[ "$status" = 0 ] && echo "check-windows-zip: $name.zip holds kem.exe (needing only $(echo $dlls | tr ' ' ',')) and README.md"
exit "$status"
