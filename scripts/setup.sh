#!/usr/bin/env bash
# Installs the Debian packages the build and its tests need, when they are missing.
# Usage: scripts/setup.sh [extra packages...]
set -euo pipefail
exec "$(dirname "$0")/install-missing.sh" cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev qt6-base-dev \
  fonts-ipafont-gothic xvfb xdotool locales "$@"
