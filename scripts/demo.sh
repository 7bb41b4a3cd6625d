#!/usr/bin/env bash
# Installs the translation into a demo game with the real installer under Wine.
# Makes the game in build/demo (its archives in game/Data, RO7ZO.PTC and
# readme.htm beside it), registers it in a Wine prefix of its own as the
# game's setup would, and starts the installer from that folder. On a display
# the player clicks Install; with none, the same run happens on a virtual
# screen (Xvfb), driven with xdotool. Where Wine cannot start at all, lodpatch
# installs the translation instead. Safe to run again: every run starts from a
# new demo game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/wine-gui.sh

say() { printf 'demo: %s\n' "$*"; }
# Runs a command with its output kept in a log, shown only when it fails.
quietly() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "demo: failed: $*" >&2; return 1; }
}

demo=build/demo
mkdir -p build
say "building lodpatch and make-demo (build/) and the 32-bit installer (build-win/)"
quietly build/demo-build.log cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
quietly build/demo-build.log cmake --build build -j "$(nproc)" --target lodpatch make-demo
quietly build/demo-build.log gui_build_windows build-win installer

wine_runs=true
if gui_pick_build; then
  if [[ $gui_build == build-win64 ]]; then
    say "this machine cannot run 32-bit programs: the 64-bit build of the same code runs instead (build-win64/)"
    quietly build/demo-build.log gui_build_windows build-win64 installer
  fi
else
  wine_runs=false
fi

rm -rf "$demo"
quietly build/demo-build.log build/bin/make-demo "$demo"
say "demo game in $demo/game; RO7ZO.PTC and readme.htm in $demo"

# Two translated texts, as the game would read them.
texts() {
  local pair archive entry
  for pair in events.lod:global.txt icons.lod:class.txt; do
    archive=${pair%%:*}
    entry=${pair#*:}
    rm -rf "$demo/texts"
    build/bin/lodpatch extract "$demo/game/Data/$archive" "$entry" -o "$demo/texts" >/dev/null
    printf '    %-22s %s\n' "$archive/$entry" "$(iconv -f CP1250 -t UTF-8 "$demo/texts/$entry")"
  done
  rm -rf "$demo/texts"
}
say "texts of the game before:"
texts
before=$(cksum "$demo"/game/Data/*.lod)

finish() {
  say "texts of the game now:"
  texts
  if [[ $(cksum "$demo"/game/Data/*.lod) == "$before" ]]; then
    say "the translation was not installed (the window was closed without Install): run this again"
  else
    say "done: the demo game is in Czech. More with lodpatch: see README.md"
  fi
}

if ! $wine_runs; then
  say "Wine cannot start here ($gui_why): lodpatch installs the translation instead"
  (cd "$demo" && ../bin/lodpatch apply --game-dir game)
  finish
  exit 0
fi

# A display the player sees, when there is one that answers.
on_screen=false
if [[ -n ${DISPLAY:-} ]] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  on_screen=true
fi

# Beside the patch and the readme, as the player gets it: the program takes
# them from its own folder.
cp "$(gui_installer_exe)" "$demo/"
exe=$PWD/$demo/NaVUInstaller.exe
prefix=$PWD/build/demo-wineprefix-$WINEARCH
gui_close_on_exit

if ! $on_screen; then
  say "no display (DISPLAY is not set or does not answer): the installation runs on a virtual screen (Xvfb), driven with xdotool"
  gui_start_display build/demo-xvfb
fi
say "Wine prefix $prefix (made on first use, about 10 s)"
if $on_screen; then gui_open_prefix "$prefix" managed; else gui_open_prefix "$prefix" unmanaged; fi
game_path=$(gui_windows_folder "$demo/game")
gui_set_app_path "$game_path"
say "registered the game as Windows would see it: AppPath = $game_path"

if $on_screen; then
  say "the installer's window opens on $DISPLAY: press INSTALOVAT, then OK in the box \"Hotovo\";"
  say "O PŘEKLADU opens the readme; ZAVŘÍT closes the window, and this script goes on"
  (cd "$demo" && gui_wine "$exe") || say "the installer ended with status $?"
  finish
  exit 0
fi

shots=$PWD/$demo/screens
mkdir -p "$shots"
if ! gui_start_installer "$demo" "$shots/installer.log" "$exe"; then
  gui_shot "$shots/no-window.png"
  echo "demo: the installer's window did not open within 60 s; the screen: $shots/no-window.png, Wine's messages: $shots/installer.log" >&2
  exit 1
fi
window=$gui_main
gui_shot "$shots/1-main-window.png"
say "the installer's window is open; pressing INSTALOVAT"
gui_click_button "$window" install
box=$(gui_wait_window '^(Hotovo|Chyba)$' 60) || { echo "demo: the installation did not finish" >&2; exit 1; }
gui_shot "$shots/2-result.png"
if [[ $(xdotool getwindowname "$box") == Chyba ]]; then
  echo "demo: the installer reported an error: see $shots/2-result.png" >&2
  exit 1
fi
say "the installer reports success (\"Hotovo\"); pressing OK, then ZAVŘÍT"
xdotool key Return
gui_wait_window_gone '^Hotovo$' 10 && gui_wait_window_gone '^Instalace\.\.\.$' 10
gui_click_button "$window" close
gui_wait_exit "$installer_pid" 10 || { echo "demo: the installer did not end on ZAVŘÍT" >&2; exit 1; }
installer_pid=
say "screenshots of the run: $demo/screens/1-main-window.png, $demo/screens/2-result.png"
finish
