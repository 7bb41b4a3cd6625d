#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 and runs their tests under Wine.
# Where this machine runs 32-bit programs, the shipped 32-bit build
# (build-win) runs here: its tests one by one through CTest, the end-to-end
# test of the installer, the test of planted DLLs, and lodpatch.exe on a demo
# game. Where it cannot (a kernel without IA-32 emulation, seen in some
# virtual machines, refuses every 32-bit program, 32-bit Wine too):
#   - the 64-bit build of the same code (build-win64) runs here the same way
#     under 64-bit Wine, but for the end-to-end test: quick, one process per
#     test case, and the only run that shows the code clean for 64-bit
#     pointers;
#   - the 32-bit build runs in a software-emulated machine whose kernel runs
#     32-bit programs (scripts/vm-run.sh, about 10 times slower): each test
#     program once, whole, and the end-to-end test (scripts/test-windows-vm.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-gui.sh

run="$PWD/scripts/wine-run.sh"
jobs=$(nproc)
# A minimal system sets no locale, and Wine then cannot map non-ASCII file
# names; the installer's own runs take the Czech code page (gui_wine).
export LC_ALL=C.UTF-8

# Configures and builds a Windows build folder: build_windows FOLDER TOOLCHAIN.
build_windows() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/$2.cmake" -DBUILD_TESTING=ON >/dev/null
  cmake --build "$1" -j "$jobs"
}
build_windows build-win mingw-i686
# The shipped program must load on Windows XP SP3: checked here, on every
# machine, since build-win's own tests run only where 32-bit Wine does.
python3 tests/imports/check-imports.py i686-w64-mingw32-objdump tests/imports/xp-sp3-exports.txt \
  build-win/shipped/bin/NaVUInstaller.exe
# The demo games of lodpatch.exe's run and of the end-to-end test.
[[ -f build/CMakeCache.txt ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target lodpatch make-demo >/dev/null

build=build-win
if ! probe=$(/usr/lib/wine/wine --version 2>&1); then
  if [[ $probe != *"Exec format error"* ]]; then
    echo "test-windows: wine does not start: $probe" >&2
    exit 1
  fi
  echo "test-windows: this machine cannot run 32-bit programs: here the 64-bit build, the 32-bit one in an emulated machine" >&2
  build=build-win64
  build_windows "$build" mingw-x86_64
fi
case $build in
  build-win) export WINEARCH=win32 ;;
  build-win64) export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64 ;;
esac
echo "test-windows: $build here under $("${WINELOADER:-wine}" --version);" \
  "bin/NaVUInstaller.exe:$(objdump -f "$build/bin/NaVUInstaller.exe" | grep -o ' file format.*')"
prefix="$PWD/$build/wineprefix"
smoke="$PWD/$build/smoke"

cleanup() {
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  gui_close
  rm -rf "$smoke"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Console programs open no window, but Wine wants a display all the same.
[[ -n ${DISPLAY:-} ]] || gui_start_display "$smoke"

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
# The real installer, driven on a screen of its own: the shipped build only.
if [[ $build == build-win ]]; then bash tests/e2e/installer-e2e.sh; fi
# DLLs planted beside the program and lodpatch.exe, in whichever build runs here.
bash tests/e2e/planted-dlls.sh

# lodpatch.exe itself: its help, and a patch applied to a demo game made by the
# native make-demo, the game folder given as Windows names it (drive Z: is /).
rm -rf "$smoke/demo"
mkdir -p "$smoke"
build/bin/make-demo "$smoke/demo" >/dev/null

"$run" "$prefix" "$build/bin/lodpatch.exe" --help >"$smoke/help.txt"
grep -q "^Usage: lodpatch" "$smoke/help.txt"
echo "lodpatch.exe --help: ok"
"$run" "$prefix" "$build/bin/lodpatch.exe" --version >"$smoke/version.txt"
grep -q "^lodpatch (NaVU Installer) [0-9]*\.[0-9]*\.[0-9]*" "$smoke/version.txt"
echo "lodpatch.exe --version: ok"
# In a console (a terminal gives Wine's program one) names reach the screen
# through WriteConsoleW, whatever the console's code page. Wine's console draws
# with escape sequences between the letters (a space may be a cursor move) and
# goes on drawing after the program has ended, with no process to wait on: the
# terminal stays open two seconds more, and its input stays open (script ends
# the session at the end of its input, here none).
czech='C:\Hry\Hráč říše'
shown=
for try in 1 2 3; do
  shown=$(LC_ALL=cs_CZ.UTF-8 script -qec "'$run' '$prefix' '$build/bin/lodpatch.exe' apply --game-dir '$czech' --patch x.ptc; sleep 2" \
    /dev/null < <(sleep 30) | perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[?0-9;]*[a-zA-Z]//g') || true
  grep -qF "$czech: no such folder" <<<"$shown" && break
  shown="(try $try) $shown"
done
grep -qF "$czech: no such folder" <<<"$shown" || { echo "test-windows: lodpatch.exe in a console showed: $shown" >&2; exit 1; }
echo "lodpatch.exe in a Czech console: ok, the folder's name in its letters"

# The archives the patch names, in any letter case (the demo game holds
# others that it leaves alone).
names=$(build/bin/lodpatch info "$smoke/demo/RO7ZO.PTC" --json |
  python3 -c 'import json, sys; print("\n".join(s["name"].lower() for s in json.load(sys.stdin)["sections"]))')
archives=()
for archive in "$smoke"/demo/game/Data/*.lod; do
  name=${archive##*/}
  grep -qxF "${name,,}" <<<"$names" && archives+=("$archive")
done
((${#archives[@]})) || { echo "test-windows: the demo's patch names no archive of its game" >&2; exit 1; }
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
# Its report as JSON, read by a real parser: Windows paths and all.
(cd "$smoke" && "$run" "$prefix" ../bin/lodpatch.exe restore backup --game-dir "$game_dir" --json >"$smoke/restore.json")
python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); sys.exit(not (r["ok"] and len(r["archives"]) == int(sys.argv[2])))' \
  "$smoke/restore.json" "${#archives[@]}" || { echo "test-windows: lodpatch.exe restore --json reported otherwise:" >&2; cat "$smoke/restore.json" >&2; exit 1; }
for archive in "${archives[@]}"; do
  if [[ $(cksum <"$archive") != "${before[$archive]}" ]]; then
    echo "test-windows: lodpatch.exe restore did not put back $archive" >&2
    exit 1
  fi
done
echo "lodpatch.exe restore: ok, ${#archives[@]} archives put back from the verified backup"

if [[ $build == build-win64 ]]; then
  cleanup
  trap - EXIT
  # The machine writes only to build-win/vm: the logs, and the Wine prefix it
  # keeps for the next run.
  mkdir -p build-win/vm
  started=$SECONDS
  bash scripts/vm-run.sh build-win/vm bash scripts/test-windows-vm.sh build-win/vm
  echo "test-windows: the 32-bit build's tests in the emulated machine took $((SECONDS - started)) s"
fi
