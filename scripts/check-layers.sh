#!/usr/bin/env bash
# Checks that the layers depend on each other only one way, and that the
# platform stays behind its seams (README.md, Layout):
#   - each folder includes project headers only from the folders below it:
#       engine/          engine/, framework/core/
#       framework/core/  framework/core/
#       framework/ui/    framework/ui/, framework/core/
#       res/             res/, framework/ui/resource_types.h, framework/core/
#       app/             app/, res/, framework/, engine/
#     and the unit tests of a folder as that folder does (besides tests/support/
#     and headers of their own folder): tests/engine/, tests/framework/core/
#     and tests/framework/ui/ never reach the application or its resources;
#   - engine/ and framework/core/ declare no class that lives above them
#     (a forward declaration names a class of its own folders);
#   - the portable files (engine/, framework/core/ and framework/ui/ outside
#     their backend folders posix/, win32/ and qt/, with framework/ui's
#     headless window system, headless/, among them; app/, res/) include no
#     backend's header and name no Qt class and no type of POSIX or of the
#     Windows API (struct stat, pid_t, HANDLE, DWORD, ...);
#   - a backend includes no header of another platform's backend: win32/
#     none of posix/ or qt/, posix/ and qt/ none of win32/;
#   - Qt's headers are included only under framework/ui/qt/ (tests and tools,
#     which drive Qt's pieces, aside): framework/ui/qt/ is the module the
#     program loads only for a display, and no file outside it (tests and
#     tools aside) includes a header of it, so that the program links
#     nothing of Qt;
#   - the POSIX headers are included only by the Linux backends (posix/, qt/):
#     by no portable file and no portable test of engine/ and framework/core/;
#   - <windows.h> is included only by framework/core/win32/windows_api.h, and
#     that header, like every other header of the Windows API, only by files
#     under a win32/ folder.
# Prints each breach as file:line and exits 1 when there is one.
# Usage: scripts/check-layers.sh [source folder]
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"

status=0
breach() {  # FILE:LINE: TEXT, then why
  echo "$1   <- $2" >&2
  status=1
}

sources() {  # the C++ files of the folders given
  find "$@" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) | sort
}

# check_includes FOLDER ALLOWED...: every #include "..." in FOLDER starts with
# one of ALLOWED or names a header of the file's own folder.
check_includes() {
  local folder=$1 file line text path ok allowed
  shift
  while IFS= read -r file; do
    while IFS=: read -r line text; do
      path=${text#*\"}
      path=${path%%\"*}
      ok=0
      [[ $path == */* ]] || [ ! -f "$(dirname "$file")/$path" ] || ok=1
      for allowed in "$@"; do
        [[ $path == "$allowed"* ]] && ok=1
      done
      [ "$ok" = 1 ] || breach "$file:$line: $text" "$folder may include only: $*"
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  done < <(sources "$folder")
}

check_includes engine/ engine/ framework/core/
check_includes framework/core/ framework/core/
check_includes framework/ui/ framework/ui/ framework/core/
check_includes res/ res/ framework/ui/resource_types.h framework/core/
check_includes app/ app/ res/ framework/ engine/
check_includes tests/engine/ engine/ framework/core/ support/
check_includes tests/framework/core/ framework/core/ support/
check_includes tests/framework/ui/ framework/ support/

# Forward declarations in the lower layers name only their own classes.
# A nested class defined out of its class (struct CFile::CNative {) counts by
# its own name.
defined=$(sources engine/ framework/core/ |
  xargs grep -h -o -E '^[[:space:]]*(class|struct)[[:space:]]+([A-Za-z_][A-Za-z0-9_]*::)*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(final)?[[:space:]]*[:{]' |
  sed -E 's/^[[:space:]]*(class|struct)[[:space:]]+([A-Za-z0-9_]+::)*([A-Za-z0-9_]+).*/\3/' | sort -u)
while IFS= read -r file; do
  while IFS=: read -r line text; do
    name=$(sed -E 's/^[[:space:]]*(class|struct)[[:space:]]+([A-Za-z0-9_]+).*/\2/' <<< "$text")
    grep -qx "$name" <<< "$defined" || breach "$file:$line: $text" "a class that engine/ and framework/core/ do not define"
  done < <(grep -n -E '^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*;' "$file" || true)
done < <(sources engine/ framework/core/)

# The portable files and the backends.
backend_path='(^|/)(posix|win32|qt)/'
portable() {  # the portable C++ files
  sources engine/ framework/core/ framework/ui/ app/ res/ | grep -Ev "$backend_path"
}
project_include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"'
# The systems' own types, which only their backends may hold (the handle
# HWND and the classic integer types of types.h are the framework's own).
system_type='\bstruct[[:space:]]+stat\b|\b(pid_t|ssize_t|off_t|mode_t|uid_t|gid_t|ino_t|dev_t|iconv_t|locale_t|cpu_set_t|sigset_t|siginfo_t|pthread_t|iovec)\b|\b(HANDLE|DWORD|HMODULE|HINSTANCE|HKEY|HMENU|HACCEL|HICON|HFONT|HDC|WCHAR|LPCWSTR|LPWSTR|SRWLOCK|CONDITION_VARIABLE)\b'
while IFS= read -r file; do
  while IFS=: read -r line text; do
    breach "$file:$line: $text" "a portable file includes no backend's header"
  done < <(grep -n -E "$project_include[^\"]*$backend_path" "$file" || true)
  # Code only: comments may speak of Qt and of the systems' types.
  while IFS=: read -r line text; do
    breach "$file:$line: $text" "a portable file names no Qt class"
  done < <(sed -E 's://.*$::' "$file" | grep -n -E '\bQ[A-Z][a-z][A-Za-z]*\b' || true)
  while IFS=: read -r line text; do
    breach "$file:$line: $text" "a portable file names no type of POSIX or of the Windows API"
  done < <(sed -E 's://.*$::' "$file" | grep -n -E "$system_type" || true)
done < <(portable)
while IFS= read -r file; do
  case $file in
    */win32/*) other='(^|/)(posix|qt)/' ;;
    *) other='(^|/)win32/' ;;
  esac
  while IFS=: read -r line text; do
    breach "$file:$line: $text" "a backend includes no header of another platform's backend"
  done < <(grep -n -E "$project_include[^\"]*$other" "$file" || true)
done < <(sources framework/ | grep -E "$backend_path")

# The POSIX interfaces only in the backends of Linux (posix/, qt/): neither a
# portable file nor a portable test (of engine/ and framework/core/, which
# are built for Windows too) includes their headers.
posix_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd|fcntl|dirent|signal|pthread|sched|iconv|langinfo|dlfcn|poll|termios|pwd|grp|ucontext|spawn|syslog|sys/[a-z_]+|linux/[a-z_]+)\.h>'
while IFS= read -r file; do
  while IFS=: read -r line text; do
    breach "$file:$line: $text" "the POSIX interfaces belong to posix/ (and qt/, on Linux only)"
  done < <(grep -n -E "$posix_header" "$file" || true)
done < <({ portable; sources tests/engine/ tests/framework/core/ | grep -Ev "$backend_path"; } | sort -u)

# Qt's headers only in the Qt backend; the Windows API only through
# windows_api.h, in the Win32 backends.
qt_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q[A-Za-z]|Qt[A-Za-z]*/|q[a-z]+\.h>)'
windows_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*<[Ww]indows\.h>'
windows_api='^[[:space:]]*#[[:space:]]*include[[:space:]]*("framework/core/win32/windows_api\.h"|<([Ww]in[A-Za-z0-9_]*|commdlg|commctrl|shellapi|shlobj|shlwapi|objbase|ole2)\.h>)'
while IFS= read -r file; do
  if [[ $file != framework/ui/qt/* && $file != tests/* && $file != tools/* ]]; then
    while IFS=: read -r line text; do
      breach "$file:$line: $text" "Qt belongs to framework/ui/qt/, the module"
    done < <(grep -n -E "$qt_header" "$file" || true)
  fi
  if [[ $file != framework/ui/qt/* && $file != tests/* && $file != tools/* ]]; then
    while IFS=: read -r line text; do
      breach "$file:$line: $text" "the Qt module is loaded, never included: the program links nothing of Qt"
    done < <(grep -n -E "$project_include"'framework/ui/qt/' "$file" || true)
  fi
  if [ "$file" != framework/core/win32/windows_api.h ]; then
    while IFS=: read -r line text; do
      breach "$file:$line: $text" "<windows.h> is read only through framework/core/win32/windows_api.h"
    done < <(grep -n -E "$windows_header" "$file" || true)
  fi
  if [[ $file != */win32/* ]]; then
    while IFS=: read -r line text; do
      breach "$file:$line: $text" "the Windows API belongs to the win32/ folders"
    done < <(grep -n -E "$windows_api" "$file" || true)
  fi
done < <(sources engine/ framework/ app/ res/ tests/ tools/ bench/ fuzz/)

[ "$status" = 0 ] && echo "check-layers: every layer depends only on those below it, and the platform stays behind its seams"
exit "$status"
