#!/usr/bin/env bash
# Checks that a Windows program loads on the oldest Windows it claims: its
# header names that Windows (the subsystem's and the system's version, both
# <major>.<minor>), and every function it imports is in the allow-list of
# that Windows (tests/package/windows-<version>-imports.txt), so that a new
# import from a newer Windows fails here instead of on a user's machine,
# where the program would not even start. A function imported by number
# rather than by name is never allowed: nothing says which it is.
# Usage: tests/package/check-windows-imports.sh <objdump> <program.exe> <major>.<minor> <allow-list>
set -euo pipefail
export LC_ALL=C
objdump=$1 program=$2 version=$3 allowed=$4
source "$(dirname "$0")/check-common.sh"

"$objdump" -p "$program" >"$work/headers.txt"

# The header: the Windows the program asks for.
field() { sed -n "s/^$1[[:space:]]\+//p" "$work/headers.txt"; }
system="$(field MajorOSystemVersion).$(field MinorOSystemVersion)"
subsystem="$(field MajorSubsystemVersion).$(field MinorSubsystemVersion)"
[ "$system" = "$version" ] || fail "the header names Windows $system as the system's version, not $version"
[ "$subsystem" = "$version" ] || fail "the header names Windows $subsystem as the subsystem's version, not $version"

# The imports, one "dll function" a line (the DLL in lower case); a function
# imported by number shows as "#<number>".
awk '
  /^[[:space:]]*DLL Name: / { dll = tolower($3); next }
  /^[[:space:]]*vma:/ { next }
  dll != "" && /^\t[0-9a-f]+\t/ {
    if (NF >= 3 && $3 != "<none>") print dll, $3; else print dll, "#" $2
    next
  }
  /^$/ { dll = "" }
' "$work/headers.txt" | sort -u >"$work/imports.txt"
[ -s "$work/imports.txt" ] || fail "$(basename "$program") imports nothing: not a program?"

# The allow-list in the same form.
awk '
  { sub(/#.*/, ""); gsub(/[[:space:]]+/, "") }
  /^\[.*\]$/ { dll = tolower(substr($0, 2, length($0) - 2)); next }
  $0 != "" { print dll, $0 }
' "$allowed" | sort -u >"$work/allowed.txt"

while read -r dll function; do
  fail "$(basename "$program") imports $function from $dll, which is not known to be in Windows $version" \
       "(add it to $(basename "$allowed") once you have made sure it is)"
done < <(comm -23 "$work/imports.txt" "$work/allowed.txt")

[ "$status" = 0 ] &&
  echo "check-windows-imports: $(basename "$program") is for Windows $version and imports" \
       "$(wc -l <"$work/imports.txt") functions of $(cut -d' ' -f1 "$work/imports.txt" | sort -u | wc -l) DLLs, all in it"
exit "$status"
