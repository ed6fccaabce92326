#!/usr/bin/env bash
# Checks that the layers depend on each other only one way (README, Layout):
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
#   - no Qt header is included outside framework/ui/ (tests and tools aside).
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
defined=$(sources engine/ framework/core/ |
  xargs grep -h -o -E '^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(final)?[[:space:]]*[:{]' |
  sed -E 's/^[[:space:]]*(class|struct)[[:space:]]+([A-Za-z0-9_]+).*/\2/' | sort -u)
while IFS= read -r file; do
  while IFS=: read -r line text; do
    name=$(sed -E 's/^[[:space:]]*(class|struct)[[:space:]]+([A-Za-z0-9_]+).*/\2/' <<< "$text")
    grep -qx "$name" <<< "$defined" || breach "$file:$line: $text" "a class that engine/ and framework/core/ do not define"
  done < <(grep -n -E '^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*;' "$file" || true)
done < <(sources engine/ framework/core/)

# Qt's headers only on the window side.
qt_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q[A-Za-z]|Qt[A-Za-z]*/|q[a-z]+\.h>)'
while IFS= read -r file; do
  while IFS=: read -r line text; do
    breach "$file:$line: $text" "Qt belongs to framework/ui/"
  done < <(grep -n -E "$qt_header" "$file" || true)
done < <(sources engine/ framework/core/ app/ res/ bench/ fuzz/)

[ "$status" = 0 ] && echo "check-layers: every layer depends only on those below it"
exit "$status"
