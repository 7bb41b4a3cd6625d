#!/usr/bin/env bash
# Runs a Windows program under Wine in a 32-bit prefix of its own: the emulator
# through which CTest runs the MinGW build's programs.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]   (the prefix is made on first use)
set -euo pipefail
export WINEPREFIX="$1"
shift
export WINEARCH=win32
export WINEDEBUG=-all
# No .NET installer prompt, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree=;winemenubuilder.exe=d"
export DISPLAY="${DISPLAY:-}"
exec wine "$@"
