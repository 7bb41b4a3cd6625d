# shellcheck shell=bash
# Running the installer under Wine the way a player does, and watching its
# windows from the X side. Sourced by scripts/demo.sh, scripts/screenshots.sh
# and tests/e2e/installer-e2e.sh; every name it defines starts with gui_.
#
# Call order: gui_pick_build, gui_build_windows, gui_start_display (where
# the display must be a private one), gui_open_prefix, then gui_start_installer,
# the waits, clicks and shots; gui_close at the end (from an EXIT trap).

gui_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
gui_game_key='HKLM\Software\New World Computing\Might and Magic VII\1.0'
gui_xvfb_pid=
gui_loader=

# Which Windows build this machine can run: sets gui_build (build-win, the
# 32-bit product, or build-win64 where 32-bit programs cannot run: some
# kernels lack IA-32 emulation), gui_triple (its MinGW target) and exports
# WINEARCH. Returns 1, with the reason in gui_why, when no Wine starts.
gui_pick_build() {
  local probe
  if probe=$(/usr/lib/wine/wine --version 2>&1); then
    gui_build='build-win'
    gui_triple=i686-w64-mingw32
    export WINEARCH=win32
    gui_loader=wine
    return 0
  fi
  gui_why="32-bit Wine: $probe"
  if /usr/lib/wine/wine64 --version >/dev/null 2>&1; then
    gui_build='build-win64'
    gui_triple=x86_64-w64-mingw32
    export WINEARCH=win64
    # Debian's wine wrapper takes the 32-bit loader whenever it is installed.
    gui_loader=/usr/lib/wine/wine64
    export WINELOADER=$gui_loader
    return 0
  fi
  return 1
}

# Configures and builds TARGETS in a Windows build folder: gui_build_windows
# build-win|build-win64 TARGET...
gui_build_windows() {
  local build=$1 toolchain=cmake/mingw-i686.cmake
  shift
  [[ $build == build-win64 ]] && toolchain=cmake/mingw-x86_64.cmake
  cmake --no-warn-unused-cli -S "$gui_root" -B "$gui_root/$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$gui_root/$toolchain" >/dev/null
  cmake --build "$gui_root/$build" -j "$(nproc)" --target "$@"
}

gui_installer_exe() {
  printf '%s/%s/bin/NaVUInstaller.exe' "$gui_root" "$gui_build"
}

# A display for Wine: a private Xvfb (1024x768, 24 bits), whose number goes
# to DISPLAY. gui_start_display FOLDER (where Xvfb reports its number).
gui_start_display() {
  local folder=$1 i
  mkdir -p "$folder"
  rm -f "$folder/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" >/dev/null 2>&1 &
  gui_xvfb_pid=$!
  for i in $(seq 100); do
    [[ -s $folder/display ]] && break
    kill -0 "$gui_xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; return 1; }
    sleep 0.1
  done
  [[ -s $folder/display ]] || { echo "Xvfb gave no display" >&2; return 1; }
  DISPLAY=":$(<"$folder/display")"
  export DISPLAY
}

# The locale the programs run in: by default a Czech Windows, whose ANSI code
# page 1250 Wine takes from it. The C library must have it (scripts/setup.sh
# makes it): Wine maps file names through its character set, UTF-8. Wine's own
# windows then speak Czech: window patterns hold in both languages. Set to
# C.UTF-8 for an English Windows (code page 1252).
gui_locale=cs_CZ.UTF-8

# Fails, saying why, when the C library lacks gui_locale.
gui_check_locale() {
  [[ $(LC_ALL=$gui_locale locale charmap 2>/dev/null) == UTF-8 ]] && return 0
  echo "the locale $gui_locale is missing: scripts/setup.sh makes it" >&2
  return 1
}

# Runs a Windows program in the open prefix in gui_locale.
gui_wine() {
  LC_ALL=$gui_locale "$gui_loader" "$@"
}

# Opens (made on first use, about 10 s) a private Wine prefix and keeps its
# wineserver running until gui_close. gui_open_prefix FOLDER managed|unmanaged:
# with no window manager (Xvfb) Wine must draw the frames itself, or every
# hidden window costs 2 s; on a desktop the window manager does it.
gui_open_prefix() {
  export WINEPREFIX=$1
  export WINEDEBUG=-all
  # No .NET installer prompt, no desktop menu entries.
  export WINEDLLOVERRIDES="mscoree=;winemenubuilder.exe=d"
  mkdir -p "$WINEPREFIX"
  wineserver -k >/dev/null 2>&1 || true # one left by an interrupted run
  wineserver -w
  # Persistent, and its output elsewhere: Wine's helpers would otherwise hold
  # the output of whoever starts them.
  wineserver -p >/dev/null 2>&1
  gui_wine wineboot >"$WINEPREFIX/wineboot.log" 2>&1
  local x11='HKCU\Software\Wine\X11 Driver'
  if [[ $2 == unmanaged ]]; then
    gui_wine reg add "$x11" /v Managed /t REG_SZ /d N /f >/dev/null
  else
    gui_wine reg delete "$x11" /v Managed /f >/dev/null 2>&1 || true
  fi
}

# The game's registry value, as the game's own setup writes it. The installer
# is built for the prefix's architecture, so it reads the key's plain view
# (a 32-bit program in a 64-bit prefix would need reg's /reg:32).
gui_set_app_path() {
  gui_wine reg add "$gui_game_key" /v AppPath /t REG_SZ /d "$1" /f >/dev/null
}

gui_remove_game_key() {
  gui_wine reg delete "$gui_game_key" /f >/dev/null 2>&1 || true
}

# The Windows name of a Linux folder, with the trailing backslash the game's
# setup writes: drive Z: is / in every Wine prefix.
gui_windows_folder() {
  local path
  path=$(realpath "$1")
  printf 'Z:%s\\' "${path//\//\\}"
}

# Every wait limit below is multiplied by GUI_WAIT_SCALE (default 1): Wine in
# a software-emulated machine (scripts/vm-run.sh) is about ten times slower.
gui_seconds() {
  printf '%s' $(($1 * ${GUI_WAIT_SCALE:-1}))
}

# The first visible window whose title matches REGEX, waiting up to SECONDS:
# gui_wait_window REGEX SECONDS; prints its X id, fails on time-out.
gui_wait_window() {
  local ids
  ids=$(timeout "$(gui_seconds "$2")" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null) || return 1
  printf '%s\n' "${ids%%$'\n'*}"
}

# Starts the installer in the background from FOLDER, where the player starts
# it (beside the patch), in gui_locale, and waits up to 60 s for its
# main window: gui_start_installer FOLDER LOG PROGRAM [NAME=VALUE...]. The
# NAME=VALUE pairs go to its environment, Wine's messages to LOG; its process
# id goes to installer_pid (stopped by gui_close_on_exit), the main window's
# X id to gui_main. Fails when no window opened in time.
gui_start_installer() {
  local folder=$1 log=$2 program=$3 try
  shift 3
  for try in 1 2; do
    (cd "$folder" && exec env "$@" LC_ALL="$gui_locale" "$gui_loader" "$program" >/dev/null 2>"$log") &
    installer_pid=$!
    gui_main=$(gui_wait_window '^NaVU Installer$' 60) && return 0
    # In an emulated machine Wine's desktop process sometimes does not come
    # up in time, and the program ends at its first window through no fault
    # of its own: that, and only that, is tried once more.
    kill -0 "$installer_pid" 2>/dev/null && return 1
    grep -q "The explorer process failed to start" "$log" || return 1
    ((try == 1)) && echo "wine-gui: Wine's desktop process did not start in time; the program is started again" >&2
  done
  return 1
}

# Waits up to SECONDS until no visible window's title matches REGEX.
gui_wait_window_gone() {
  local end=$((SECONDS + $(gui_seconds "$2")))
  while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# Waits up to SECONDS for the process PID to end.
gui_wait_exit() {
  local end=$((SECONDS + $(gui_seconds "$2")))
  while kill -0 "$1" 2>/dev/null; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# Prints "X Y WIDTH HEIGHT" of an X window on the screen.
gui_window_box() {
  local X Y WIDTH HEIGHT WINDOW SCREEN # all that xdotool sets
  eval "$(xdotool getwindowgeometry --shell "$1")"
  printf '%s %s %s %s\n' "$X" "$Y" "$WIDTH" "$HEIGHT"
}

# Clicks a point of a window, in its own coordinates: gui_click WINDOW X Y.
gui_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# The middle of one of the main window's three buttons, in the window's own
# coordinates: gui_button_point WINDOW install|about|close prints "X Y". The
# template places them in dialog units, whose size in pixels depends on the
# dialog font Wine finds; the window's client area is 340 x 270 units, inside
# a 3-pixel frame where Wine draws it (no window manager). Each button is
# 89 x 25 pixels.
gui_button_point() {
  local width height units
  read -r _ _ width height < <(gui_window_box "$1")
  case $2 in
    install) units=61 ;;
    about) units=146 ;;
    close) units=231 ;;
    *) echo "gui_button_point: no button $2" >&2; return 1 ;;
  esac
  printf '%s %s\n' $((3 + units * (width - 6) / 340 + 44)) $((3 + 249 * (height - 6) / 270 + 12))
}

# Clicks one of the main window's three buttons: gui_click_button WINDOW
# install|about|close.
gui_click_button() {
  local point
  point=$(gui_button_point "$1" "$2") || return 1
  # shellcheck disable=SC2086 # two numbers
  gui_click "$1" $point
}

# Saves the screen, or the part X Y WIDTH HEIGHT of it, as a PNG once it has
# stopped changing (two captures 0.2 s apart alike, of at most 25): Wine
# shows a window before it paints it. gui_shot FILE [X Y WIDTH HEIGHT]. The
# pointer is not in the picture; the file holds no time stamp.
gui_shot() {
  local file=$1 crop=() frames i
  (($# == 5)) && crop=(-crop "${4}x${5}+${2}+${3}" +repage)
  frames=$(mktemp -d)
  for i in $(seq 25); do
    import -display "$DISPLAY" -window root "${crop[@]}" "$frames/$i.ppm"
    ((i > 1)) && cmp -s "$frames/$((i - 1)).ppm" "$frames/$i.ppm" && break
    sleep 0.2
  done
  convert "$frames/$i.ppm" -strip -define png:exclude-chunks=date,time "$file"
  rm -rf "$frames"
}

# Stops what gui_open_prefix and gui_start_display started.
# Never fails: under set -e, a wineserver already gone would otherwise turn a
# passing script's exit status into 1 when this runs from its EXIT trap.
gui_close() {
  if [[ -n ${WINEPREFIX:-} ]]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [[ -n $gui_xvfb_pid ]]; then
    kill "$gui_xvfb_pid" 2>/dev/null || true
    wait "$gui_xvfb_pid" 2>/dev/null || true
    gui_xvfb_pid=
  fi
  return 0
}

# On every way out of the script: the installer (its pid in installer_pid, if
# one runs), Wine and the screen are stopped.
gui_close_on_exit() {
  installer_pid=
  trap '[[ -n $installer_pid ]] && kill "$installer_pid" 2>/dev/null; gui_close' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}
