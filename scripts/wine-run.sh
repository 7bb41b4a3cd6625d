#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own (WINEARCH: win32 by
# default, or win64): the emulator
# through which CTest runs the MinGW build's programs.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]   (the prefix is made on first use)
# Before CTest, start a persistent wineserver with its output elsewhere (as
# scripts/test-windows.sh does): CTest waits for Wine's helper processes, which
# hold the output of the first program of the prefix.
set -euo pipefail
export WINEPREFIX="$1"
shift
export WINEARCH="${WINEARCH:-win32}"
export WINEDEBUG=-all
# No .NET installer prompt, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree=;winemenubuilder.exe=d"
export DISPLAY="${DISPLAY:-}"
# Debian's wine wrapper always takes the 32-bit loader when it is installed.
if [[ $WINEARCH == win64 ]]; then
  export WINELOADER=/usr/lib/wine/wine64
  exec "$WINELOADER" "$@"
fi
exec wine "$@"
