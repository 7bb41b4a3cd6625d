#!/usr/bin/env bash
# Makes the README's pictures again from the real installer under Wine, on a
# virtual screen (Xvfb) of its own whatever the display: docs/main-window.png
# (the main window) and docs/install-progress.png (an installation into the
# demo game in progress: the progress window over the main window), each
# cropped to the windows it shows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/wine-gui.sh

gui_pick_build || { echo "screenshots: Wine does not start: $gui_why" >&2; exit 1; }
work=$PWD/build/screenshots
mkdir -p build docs
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target make-demo >/dev/null
gui_build_windows "$gui_build" installer >/dev/null
exe=$(gui_installer_exe)

rm -rf "$work"
build/bin/make-demo "$work" >/dev/null
cp "$exe" "$work/" # beside the patch and the readme, as the player gets it
exe=$work/NaVUInstaller.exe

gui_close_on_exit

gui_start_display "$work/xvfb"
gui_open_prefix "$PWD/build/screenshots-wineprefix-$WINEARCH" unmanaged
gui_set_app_path "$(gui_windows_folder "$work/game")"

# The smallest rectangle that holds the given windows: "X Y WIDTH HEIGHT".
bounds() {
  local left=100000 top=100000 right=0 bottom=0 x y w h window
  for window in "$@"; do
    read -r x y w h < <(gui_window_box "$window")
    ((x < left)) && left=$x
    ((y < top)) && top=$y
    ((x + w > right)) && right=$((x + w))
    ((y + h > bottom)) && bottom=$((y + h))
  done
  printf '%s %s %s %s\n' "$left" "$top" $((right - left)) $((bottom - top))
}

if ! gui_start_installer "$work" "$work/installer.log" "$exe"; then
  gui_shot "$work/no-window.png"
  echo "screenshots: no main window within 60 s; the screen: $work/no-window.png, Wine's messages: $work/installer.log" >&2
  exit 1
fi
main=$gui_main
# The pointer stays off the buttons, whose hover face would show.
xdotool mousemove 0 0
read -r x y width height <<<"$(bounds "$main")"
gui_shot docs/main-window.png "$x" "$y" "$width" "$height"

# The run in progress: the screen captured over and over while the progress
# window is open; the picture is the last capture that stayed the same for
# two captures in a row (the steps pause for 500 ms) before the success box.
gui_click_button "$main" install
xdotool mousemove 0 0
progress=$(gui_wait_window '^Instalace\.\.\.$' 10) || { echo "screenshots: no progress window" >&2; exit 1; }
read -r x y width height <<<"$(bounds "$main" "$progress")"
frames=$work/frames
mkdir -p "$frames"
still=
for i in $(seq 200); do
  import -display "$DISPLAY" -window root "$frames/$i.ppm"
  xdotool search --onlyvisible --name '^Hotovo$' >/dev/null 2>&1 && break
  ((i > 1)) && cmp -s "$frames/$((i - 1)).ppm" "$frames/$i.ppm" && still=$frames/$i.ppm
done
gui_wait_window '^Hotovo$' 30 >/dev/null || { echo "screenshots: the installation did not succeed" >&2; exit 1; }
if [[ -n $still ]]; then
  convert "$still" -crop "${width}x${height}+${x}+${y}" +repage -strip -define png:exclude-chunks=date,time docs/install-progress.png
else
  echo "screenshots: no still moment during the run; the picture shows its end" >&2
  gui_shot docs/install-progress.png "$x" "$y" "$width" "$height"
fi
rm -rf "$frames"

xdotool key Return
gui_wait_window_gone '^Hotovo$' 10 && gui_wait_window_gone '^Instalace\.\.\.$' 10
gui_click_button "$main" close
gui_wait_exit "$installer_pid" 10 && installer_pid=
echo "screenshots: docs/main-window.png, docs/install-progress.png"
