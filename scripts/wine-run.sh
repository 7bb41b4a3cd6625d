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
# Wine maps non-ASCII file names through the C library's character set: with
# no locale (a minimal system has no LANG) every such name fails. C.UTF-8 is
# always there; the ANSI code page is then 1252, which no test relies on.
export LC_ALL=C.UTF-8
# Debian's wine wrapper always takes the 32-bit loader when it is installed.
if [[ $WINEARCH == win64 ]]; then
  export WINELOADER=/usr/lib/wine/wine64
  exec "$WINELOADER" "$@"
fi
exec wine "$@"
