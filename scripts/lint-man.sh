#!/usr/bin/env bash
# Checks a manual page the way it is rendered (groff through preconv, to UTF-8,
# every warning on) and against mandoc's lint; any message is a failure.
# Usage: scripts/lint-man.sh page...
# Exit status: 0 clean, 1 messages, 77 when groff or mandoc is missing.
set -euo pipefail
for tool in groff mandoc; do
  command -v "$tool" > /dev/null || { echo "lint-man: $tool is missing (scripts/setup.sh installs it)" >&2; exit 77; }
done
status=0
for page in "$@"; do
  # The page holds Japanese messages, so it is read as UTF-8 (-k) and set for
  # a UTF-8 terminal, as man does it.
  messages=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1; mandoc -T lint -W style "$page" 2>&1 || true)
  if [ -n "$messages" ]; then
    echo "$messages" >&2
    status=1
  fi
done
exit $status
