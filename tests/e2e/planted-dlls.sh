#!/usr/bin/env bash
# DLLs planted where a player starts the installer from, as a web page can
# make a browser drop them in the downloads folder: beside the program, and in
# the folder it is started from. A marker DLL (MarkerDll.cpp) stands in for
# each DLL of the table below and leaves a mark when loaded; it forwards every
# export to the real DLL, so that nothing breaks when it is loaded. Wine is
# told to prefer a DLL it finds to its own, as Windows does. No mark may
# appear, and the installer must still open, install and show its readme
# viewer; lodpatch.exe, among the same DLLs, must still apply a patch.
# scripts/test-windows.sh runs it after the end-to-end test; alone:
#   bash tests/e2e/planted-dlls.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
source scripts/wine-gui.sh

# What the installer loads that Windows would look for beside it: the two
# DLLs it once imported, and what they and its windows load. Not here: the
# DLLs it imports (advapi32, gdi32, kernel32, msvcrt, ole32, oleaut32,
# shell32, user32), which Windows takes from the system folder alone as
# KnownDLLs and Wine, which has none, from beside the program; nor their
# dependencies, resolved before the program runs (Wine's user32 imports
# version.dll, Windows' does not).
planted=(comctl32 msvfw32 winmm msacm32 uxtheme ieframe mshtml)
# And every DLL that the program loads first from the system folder where
# Windows lacks SetDefaultDllDirectories (winlib/PreloadedDlls.h), but for
# those that Wine, having no KnownDLLs, resolves as the imports' own before
# the program runs.
mapfile -t preloaded < <(sed -n 's/^ *L"\([a-z0-9_]*\)\.dll",$/\1/p' winlib/PreloadedDlls.h)
((${#preloaded[@]} > 20)) || { echo "planted-dlls: no list read from winlib/PreloadedDlls.h" >&2; exit 1; }
before_main=" kernelbase sechost combase shcore rpcrt4 shlwapi version imm32 "
for name in "${preloaded[@]}"; do
  [[ $before_main == *" $name "* || " ${planted[*]} " == *" $name "* ]] || planted+=("$name")
done
# Wine's own DLLs, which no Windows without SetDefaultDllDirectories has.
wine_own=" winex11.drv zlib1.dll win32u.dll ucrtbase.dll "

gui_pick_build || { echo "planted-dlls: Wine does not start: $gui_why" >&2; exit 1; }
out=$root/$gui_build/planted
targets=(installer lodpatch)
[[ $gui_build == build-win ]] && targets+=(shipped-installer)
gui_build_windows "$gui_build" "${targets[@]}" >/dev/null # nothing to do when run by test-windows.sh
[[ -f build/CMakeCache.txt ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target make-demo >/dev/null
exe=$root/$gui_build/shipped/bin/NaVUInstaller.exe
[[ $gui_build == build-win ]] || exe=$(gui_installer_exe)

fail() {
  echo "planted-dlls: FAIL: $*" >&2
  exit 1
}
pass() { echo "planted-dlls: ok: $*"; }

gui_close_on_exit
started=$SECONDS
rm -rf "$out/markers" "$out/game" "$out/start" "$out/fallback" "$out/lodpatch"
mkdir -p "$out/markers" "$out/start"
gui_start_display "$out"
gui_open_prefix "$out/wineprefix" unmanaged
system32=$WINEPREFIX/drive_c/windows/system32

# The markers, each with its real DLL beside it as real_NAME.dll; a DLL that
# Wine lacks is not planted.
present=()
for name in "${planted[@]}"; do [[ -f $system32/$name.dll ]] && present+=("$name"); done
planted=("${present[@]}")
for name in "${planted[@]}"; do
  python3 tests/e2e/make-marker-def.py "$system32/$name.dll" "$name" "real_$name" >"$out/markers/$name.def"
  "$gui_triple-g++" -shared -O2 -static-libgcc -static-libstdc++ -o "$out/markers/$name.dll" \
    tests/e2e/MarkerDll.cpp "$out/markers/$name.def"
  cp "$system32/$name.dll" "$out/markers/real_$name.dll"
done
plant() { cp "$out/markers"/*.dll "$1/"; }

"$root/build/bin/make-demo" "$out/game" >/dev/null
cp "$exe" "$root/$gui_build/bin/lodpatch.exe" "$out/game/"
plant "$out/game"
plant "$out/start"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$(IFS=,; printf '%s' "${planted[*]}")=n,b"

# Fails naming every mark left, and who left it.
expect_no_marks() {
  local marks
  marks=$(cd "$out" && { find game start fallback -name '*.mark' 2>/dev/null || true; } | sort)
  [[ -z $marks ]] || fail "$1: planted DLLs were loaded:"$'\n'"$marks"
}

# The installer from FOLDER with its trace in LOG and the environment given
# after: install, the readme viewer, Esc. drive_installer FOLDER LOG [NAME=VALUE...]
drive_installer() {
  local folder=$1 log=$2
  shift 2
  gui_set_app_path "$(gui_windows_folder "$folder/game")"
  gui_start_installer "$out/start" "$log" "$folder/${exe##*/}" "$@" ||
    fail "the main window did not open; Wine's messages: $log"
  gui_click_button "$gui_main" install
  gui_wait_window '^Hotovo$' 30 >/dev/null || fail "no box Hotovo after Install"
  xdotool key Return
  gui_wait_window_gone '^Hotovo$' 10 || fail "Enter did not close the box Hotovo"
  gui_click_button "$gui_main" about
  gui_wait_window '^O p.*ekladu\.\.\.$' 15 >/dev/null || fail "O PŘEKLADU opened no readme viewer"
  xdotool key Escape
  gui_wait_window_gone '^O p.*ekladu\.\.\.$' 10 || fail "Esc did not close the readme viewer"
  xdotool key Escape
  gui_wait_exit "$installer_pid" 10 || fail "Esc did not end the program"
  installer_pid=
}

drive_installer "$out/game" "$out/installer.log"
expect_no_marks "the installer"
pass "the installer installed and showed its readme among ${#planted[@]} planted DLLs (${planted[*]}), loading none"

# Once more as on a Windows without SetDefaultDllDirectories (XP, Vista, 7
# without KB2533623), which the test build alone can be told to play; its
# trace names every DLL it loads.
if [[ $gui_build == build-win ]] && strings -el "$exe" | grep -q NAVU_TEST_NO_SET_DEFAULT_DLL_DIRECTORIES; then
  fail "the program the player gets honours the test builds' switch"
fi
"$root/build/bin/make-demo" "$out/fallback" >/dev/null
cp "$root/$gui_build/bin/NaVUInstaller.exe" "$out/fallback/"
plant "$out/fallback"
drive_installer "$out/fallback" "$out/fallback.log" NAVU_TEST_NO_SET_DEFAULT_DLL_DIRECTORIES=1 WINEDEBUG=+pid,+loaddll
expect_no_marks "the installer without SetDefaultDllDirectories"
pass "without SetDefaultDllDirectories too, the installer loaded none of them"

# What the installer's own process loaded (Wine's helper processes aside) must
# be imported, preloaded or Wine's own: a DLL that a change brings in joins
# the list, or this fails.
pid=$(grep -a -m1 'trace:loaddll:.* Loaded L".*\\NaVUInstaller\.exe"' "$out/fallback.log" | cut -d: -f1)
[[ -n $pid ]] || fail "the trace of the installer without SetDefaultDllDirectories names no process"
mapfile -t loaded < <(grep -a "^$pid:[0-9a-f]*:trace:loaddll:.* Loaded L\"" "$out/fallback.log" |
  sed 's/.* Loaded L"\([^"]*\)".*/\1/; s/.*\\//' | tr 'A-Z' 'a-z' | sort -u)
imports=" $("$gui_triple-objdump" -p "$out/fallback/NaVUInstaller.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z\n' 'a-z ') "
unlisted=()
for dll in "${loaded[@]}"; do
  [[ $dll == navuinstaller.exe || $dll == real_*.dll || $imports == *" $dll "* || $wine_own == *" $dll "* ]] && continue
  [[ " ${preloaded[*]} " == *" ${dll%.dll} "* ]] || unlisted+=("$dll")
done
((${#loaded[@]} > 10)) || fail "the trace names only ${#loaded[@]} DLLs: $out/fallback.log"
((${#unlisted[@]} == 0)) || fail "loaded and not in winlib/PreloadedDlls.h: ${unlisted[*]}"
pass "each of the ${#loaded[@]} DLLs it loaded is imported, preloaded or Wine's own"

"$root/build/bin/make-demo" "$out/lodpatch" >/dev/null
(cd "$out/start" && gui_wine "$out/game/lodpatch.exe" apply -q --game-dir "$(gui_windows_folder "$out/lodpatch/game")") ||
  fail "lodpatch.exe apply failed"
expect_no_marks "lodpatch.exe"
pass "lodpatch.exe applied the patch among the same DLLs, loading none of them"
echo "planted-dlls: all passed in $((SECONDS - started)) s"
