#!/usr/bin/env bash
# Builds the 32-bit Windows programs and the engine tests with MinGW-w64, runs
# the tests under Wine through CTest, then lodpatch.exe on a demo game. Where
# the machine cannot run 32-bit programs at all (a kernel without IA-32
# emulation, seen in some virtual machines), 32-bit Wine cannot start either:
# the tests then run on a 64-bit build of the same code under 64-bit Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

run="$PWD/scripts/wine-run.sh"
jobs=$(nproc)

cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build-win -j "$jobs"
# The shipped program must load on Windows XP SP3: checked here, on every
# machine, since build-win's own tests run only where 32-bit Wine does.
python3 tests/imports/check-imports.py i686-w64-mingw32-objdump tests/imports/xp-sp3-exports.txt \
  build-win/shipped/bin/NaVUInstaller.exe

build=build-win
export WINEARCH=win32
if ! probe=$(/usr/lib/wine/wine --version 2>&1); then
  if [[ $probe != *"Exec format error"* ]]; then
    echo "test-windows: wine does not start: $probe" >&2
    exit 1
  fi
  echo "test-windows: this machine cannot run 32-bit programs: the tests run on the 64-bit build" >&2
  build=build-win64
  export WINEARCH=win64
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
  cmake --build "$build" -j "$jobs"
fi
prefix="$PWD/$build/wineprefix"

xvfb_pid=
smoke="$PWD/$build/smoke"
cleanup() {
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$smoke"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Console programs open no window, but Wine wants a display all the same.
if [[ -z ${DISPLAY:-} ]]; then
  mkdir -p "$smoke"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$smoke/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s $smoke/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "test-windows: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  [[ -s $smoke/display ]] || { echo "test-windows: Xvfb gave no display" >&2; exit 1; }
  export DISPLAY=":$(<"$smoke/display")"
fi

# Wine's helper processes inherit the output of whatever starts them, and CTest
# waits until every holder of its pipe has closed it: a persistent wineserver
# and a prefix made here (about 8 s the first time) keep them out of CTest's way.
mkdir -p "$prefix"
WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true # one left by an interrupted run
WINEPREFIX="$prefix" wineserver -w
WINEPREFIX="$prefix" wineserver -p >/dev/null 2>&1
"$run" "$prefix" wineboot >"$build/wineboot.log" 2>&1
# With no window manager on Xvfb, hiding a managed window costs 2 s: Wine draws
# the frames itself instead.
"$run" "$prefix" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$build/wineboot.log" 2>&1

ctest --test-dir "$build" --output-on-failure -j4
bash tests/e2e/installer-e2e.sh # the real installer, driven on a screen of its own

# lodpatch.exe itself: its help, and a patch applied to a demo game made by the
# native make-demo, the game folder given as Windows names it (drive Z: is /).
[[ -f build/CMakeCache.txt ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target make-demo >/dev/null
rm -rf "$smoke/demo"
mkdir -p "$smoke"
build/bin/make-demo "$smoke/demo" >/dev/null

"$run" "$prefix" "$build/bin/lodpatch.exe" --help >"$smoke/help.txt"
grep -q "^Usage: lodpatch" "$smoke/help.txt"
echo "lodpatch.exe --help: ok"
"$run" "$prefix" "$build/bin/lodpatch.exe" --version >"$smoke/version.txt"
grep -q "^lodpatch (NaVU Installer) [0-9]*\.[0-9]*\.[0-9]*" "$smoke/version.txt"
echo "lodpatch.exe --version: ok"

archives=("$smoke"/demo/game/Data/*.lod)
declare -A before
for archive in "${archives[@]}"; do before[$archive]=$(cksum <"$archive"); done
game_dir="Z:${smoke//\//\\}\\demo\\game"
rm -rf "$smoke/backup"
(cd "$smoke" && "$run" "$prefix" ../bin/lodpatch.exe apply --game-dir "$game_dir" --patch 'demo\RO7ZO.PTC' \
  --backup backup >/dev/null)
for archive in "${archives[@]}"; do
  if [[ $(cksum <"$archive") == "${before[$archive]}" ]]; then
    echo "test-windows: lodpatch.exe apply left $archive unchanged" >&2
    exit 1
  fi
done
echo "lodpatch.exe apply: ok, ${#archives[@]} archives changed"
(cd "$smoke" && "$run" "$prefix" ../bin/lodpatch.exe restore backup --game-dir "$game_dir" >/dev/null)
for archive in "${archives[@]}"; do
  if [[ $(cksum <"$archive") != "${before[$archive]}" ]]; then
    echo "test-windows: lodpatch.exe restore did not put back $archive" >&2
    exit 1
  fi
done
echo "lodpatch.exe restore: ok, ${#archives[@]} archives put back from the verified backup"
