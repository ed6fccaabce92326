#!/usr/bin/env bash
# Checks that a file of a Win32 backend can read the Windows API beside the
# framework's portable headers, through framework/core/win32/windows_api.h:
#   - the portable headers of framework/core/ and framework/ui/ compile with
#     windows_api.h included before them and after them;
#   - each constant whose macro windows_api.h removes has in our headers the
#     value the Windows API gives it, so that a backend file may use ours.
# framework/ui/window_functions.h is left out: it declares functions under
# the API's own names, and no backend file includes it.
# Needs the mingw-w64 cross compiler (x86_64-w64-mingw32-g++-posix); without
# it the check is skipped with exit code 77.
# Usage: scripts/check-windows-names.sh [source folder]
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"
cxx=x86_64-w64-mingw32-g++-posix
command -v "$cxx" >/dev/null || { echo "check-windows-names: $cxx is not installed: skipped"; exit 77; }

api=framework/core/win32/windows_api.h
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
headers=$(ls framework/core/*.h framework/ui/*.h | grep -vx framework/ui/window_functions.h)
includes() { printf '#include "%s"\n' "$@"; }

# The API first, then our headers; our headers first, then the API, then ours again.
{ includes "$api" $headers; } >"$work/api_first.cpp"
{ includes $headers "$api" $headers; } >"$work/headers_first.cpp"

# The constants windows_api.h removes: their values as the API defines them
# (when it does), then ours.
names=$(sed -n '/^\/\/ Constants of/,$ s/^#undef \([A-Z_0-9]*\)$/\1/p' "$api")
{
  echo '#define WIN32_LEAN_AND_MEAN'
  echo '#define NOMINMAX'
  echo '#define UNICODE'
  echo '#define _UNICODE'
  echo '#include <windows.h>'
  echo 'constexpr long long kNotInTheApi = -0x7fffffffffffffffLL;'
  for name in $names; do
    printf '#ifdef %s\nconstexpr long long kApi_%s = (%s);\n#else\nconstexpr long long kApi_%s = kNotInTheApi;\n#endif\n' \
      "$name" "$name" "$name" "$name"
  done
  includes "$api" $headers
  for name in $names; do
    printf 'static_assert(kApi_%s == kNotInTheApi || kApi_%s == static_cast<long long>(%s), "%s differs from the API'"'"'s");\n' \
      "$name" "$name" "$name" "$name"
  done
} >"$work/values.cpp"

status=0
for unit in api_first headers_first values; do
  if ! "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I "$top" "$work/$unit.cpp" 2>"$work/$unit.log"; then
    echo "check-windows-names: $unit:" >&2
    grep -E 'error' "$work/$unit.log" | head -20 >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "check-windows-names: $(wc -w <<<"$headers") portable headers read beside the Windows API; $(wc -w <<<"$names") constants as the API has them"
exit "$status"
