#!/usr/bin/env bash
# Makes the Windows package the way a release does (cpack -G ZIP) and checks
# it as a person who unzips it finds it: one folder, kem-<version>-win64,
# holding kem.exe, README.txt, LICENSE.txt and examples/temp.txt and
# nothing else; README.txt a text of Windows that Notepad reads as UTF-8 on
# any Windows (a byte-order mark, CR LF line ends, UTF-8) naming the version
# and the oldest Windows; LICENSE.txt the project's licence with CR LF line
# ends; the sample the tree's; kem.exe importing only DLLs that every
# Windows has (those in the system folder of a fresh Wine prefix), none of
# the compiler's runtime; and a first run of kem.exe in the sample folder
# converting the sample.
# Usage: tests/package/check-windows-zip.sh <build folder> <version> <cpack> <objdump>
set -euo pipefail
build=$1 version=$2 cpack=$3 objdump=$4
source "$(dirname "$0")/../../scripts/wine-env.sh"
[ -f "$WINEPREFIX/system.reg" ] || "$kem_top/scripts/wine-setup.sh" >&2
source "$(dirname "$0")/check-common.sh"

name=kem-$version-win64
(cd "$work" && "$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; exit 1; }
zip=$work/out/$name.zip
[ -f "$zip" ] || { fail "no $name.zip: $(ls "$work/out")"; exit 1; }

mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
files=$(cd "$work/unzipped" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
expected="$name/LICENSE.txt $name/README.txt $name/examples/temp.txt $name/kem.exe "
[ "$files" = "$expected" ] || fail "the zip holds: $files (not $expected)"
folder=$work/unzipped/$name

# A text file of Windows: every line ended by CR LF, no other CR.
windows_text() {
  local file=$1
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || fail "$(basename "$file") does not end with CR LF"
  [ "$(tr -cd '\n' <"$file" | wc -c)" = "$(grep -c $'\r$' "$file")" ] || fail "$(basename "$file") has a line without CR LF"
  [ "$(tr -cd '\r' <"$file" | wc -c)" = "$(tr -cd '\n' <"$file" | wc -c)" ] || fail "$(basename "$file") has a CR inside a line"
}

readme=$folder/README.txt
if [ -f "$readme" ]; then
  [ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt does not begin with a UTF-8 byte-order mark"
  iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null 2>&1 || fail "README.txt is no UTF-8"
  windows_text "$readme"
  grep -q "^Kem $version for Windows"$'\r'"$" <(tail -c +4 "$readme") || fail "README.txt does not begin with the version's title"
  grep -q "Windows 7" "$readme" || fail "README.txt names no oldest Windows"
  grep -q "ファイルがありません" "$readme" || fail "README.txt lost its Japanese texts"
  ! grep -q '@[A-Z_]*@' "$readme" || fail "README.txt holds a name the build did not fill in: $(grep -o '@[A-Z_]*@' "$readme" | head -1)"
fi
licence=$folder/LICENSE.txt
if [ -f "$licence" ]; then
  windows_text "$licence"
  cmp -s <(tr -d '\r' <"$licence") "$kem_top/LICENSE" || fail "LICENSE.txt is not the project's LICENSE"
fi
if [ -f "$folder/examples/temp.txt" ]; then
  cmp -s "$folder/examples/temp.txt" "$kem_top/examples/temp.txt" || fail "examples/temp.txt is not the tree's sample"
fi

exe=$folder/kem.exe
if [ -f "$exe" ]; then
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ -n "$dlls" ] || fail "kem.exe imports no DLL: not a program?"
  system32=$WINEPREFIX/drive_c/windows/system32
  for dll in $dlls; do
    [ -f "$system32/${dll,,}" ] || fail "kem.exe needs $dll, which Windows does not have"
  done
  # The first run the README tells of: ..\kem.exe in the sample folder.
  if [ -f "$folder/examples/temp.txt" ]; then
    code=0
    (cd "$folder/examples" && "$kem_top/scripts/wine-run.sh" ..\\kem.exe </dev/null >/dev/null 2>&1) || code=$?
    [ "$code" = 0 ] || fail "kem.exe in the sample folder ended with $code"
    [ "$(head -c 4 "$folder/examples/jwc_temp.txt" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 68640d0a ] ||
      fail "the first run wrote no jwc_temp.txt beginning with hd"
    [ "$(grep -c . "$folder/examples/jwc_temp.txt" 2>/dev/null)" -gt 1 ] || fail "the first run converted nothing"
  fi
fi
[ "$status" = 0 ] && echo "check-windows-zip: $name.zip holds kem.exe (needing only $(echo $dlls | tr ' ' ',')),"\
  "README.txt, LICENSE.txt and the sample, which kem.exe converts"
exit "$status"
