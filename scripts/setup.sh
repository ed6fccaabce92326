#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing: the
# compiler and libraries, the dialogs' font, what the tests run (a virtual X
# display, xdotool, locales), Qt's translations of its own
# dialogs, the manual page's checkers (groff, mandoc) and the Debian package's
# tools (dpkg-shlibdeps from dpkg-dev, which runs file).
# Usage: scripts/setup.sh [extra packages...]
set -euo pipefail
exec "$(dirname "$0")/install-missing.sh" cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev qt6-base-dev \
  fonts-ipafont-gothic qt6-translations-l10n groff-base mandoc dpkg-dev file \
  xvfb xdotool locales "$@"
