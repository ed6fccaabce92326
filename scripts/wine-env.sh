# Sourced by the Windows scripts: the Wine prefix Kem's Windows programs run
# in, and the settings that keep Wine quiet and honest in a test run.
#   KEM_WINEPREFIX  the prefix (default: build/wine in the source tree)
# No Mono or Gecko installer prompts; no crash debugger, so a crash ends the
# program with a non-zero code instead of hanging or, at random, exiting 0.
kem_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${KEM_WINEPREFIX:-$kem_top/build/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEARCH=win64
