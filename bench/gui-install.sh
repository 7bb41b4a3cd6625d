#!/usr/bin/env bash
# The installer's window against the engine it runs, on the large game of
# bench_apply (a 470 MiB archive of 2,701 entries, 270 replaced):
#   - installer: NaVUInstaller.exe under Wine on a virtual screen (Xvfb), from
#     the click on INSTALOVAT (xdotool) to the box "Hotovo"; the run includes
#     the sequence's fixed pauses (1.5 s);
#   - lodpatch.exe: the same patch step from the command line, under the same
#     Wine and prefix, Wine's start and exit included;
#   - lodpatch: the native tool;
#   - copy: cp of the archive, then sync of the copy.
# Each round runs every row once, in that order, so that a slow spell of the
# disk falls on every row alike; the table gives medians of ROUNDS (3 by
# default). A benchmark run by hand, not a test: the figures belong to the
# machine. The game goes under build-bench/ (about 1.8 GiB at the peak) unless
# LODPATCH_BENCH_DIR names another folder; it is removed at the end.
# Where 32-bit programs run, the program timed is the one the player gets
# (build-win/shipped). Every wait limit is multiplied by GUI_WAIT_SCALE, as in
# the other GUI scripts (an emulated machine is about ten times slower), and
# BENCH_PREBUILT=1 skips the builds (made beforehand: a machine whose root is
# read-only cannot make them).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-gui.sh
export LC_ALL=C.UTF-8 # a decimal point in $EPOCHREALTIME; Wine gets its own locale

rounds=${ROUNDS:-3}
pauses=1.5 # the sequence's three half-second steps
say() { printf 'gui-install: %s\n' "$*"; }

gui_pick_build || { say "Wine does not start: $gui_why" >&2; exit 1; }
[[ $gui_build == build-win64 ]] &&
  say "this machine cannot run 32-bit programs: the 64-bit build of the same code runs, under wine64"
targets=(installer lodpatch)
[[ $gui_build == build-win ]] && targets+=(shipped-installer)
if [[ -z ${BENCH_PREBUILT:-} ]]; then
  gui_build_windows "$gui_build" "${targets[@]}" >/dev/null
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLODPATCH_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-bench --target bench_game lodpatch >/dev/null
fi
exe=$gui_root/$gui_build/shipped/bin/NaVUInstaller.exe
[[ $gui_build == build-win ]] || exe=$(gui_installer_exe)
lodpatch_exe=$gui_root/$gui_build/bin/lodpatch.exe

out=$gui_root/build-bench/gui-install
parent=${LODPATCH_BENCH_DIR:-$gui_root/build-bench}
mkdir -p "$out"
game=
installer_pid=
trap '[[ -n $installer_pid ]] && kill "$installer_pid" 2>/dev/null; gui_close; [[ -n $game ]] && rm -rf "$game"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

say "making the game in $parent (about 10 s)"
game=$(build-bench/bin/bench_game "$parent")
cp "$exe" "$game/" # beside the patch, as the player gets it
exe=$game/NaVUInstaller.exe
archive=$game/game/data/games.lod
gui_start_display "$out"
gui_open_prefix "$out/wineprefix" unmanaged
gui_set_app_path "$(gui_windows_folder "$game/game")"
say "$exe, $gui_loader $(/usr/lib/wine/wine64 --version), $(nproc) cores; the machine may be shared"

declare -A times
record() { times[$1]+="$2 "; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
elapsed() { calc "$2 - $1"; }

copy_row() {
  local start=$EPOCHREALTIME
  cp --reflink=never "$archive" "$game/copy.lod"
  sync "$game/copy.lod"
  record copy "$(elapsed "$start" "$EPOCHREALTIME")"
  rm "$game/copy.lod"
}

lodpatch_row() {
  local start=$EPOCHREALTIME
  build-bench/bin/lodpatch apply --game-dir "$game/game" --patch "$game/RO7ZO.PTC" >/dev/null
  record lodpatch "$(elapsed "$start" "$EPOCHREALTIME")"
}

lodpatch_exe_row() {
  local start=$EPOCHREALTIME
  (cd "$game" && gui_wine "$lodpatch_exe" apply --game-dir "$(gui_windows_folder game)" >/dev/null 2>"$out/lodpatch-exe.log")
  record lodpatch.exe "$(elapsed "$start" "$EPOCHREALTIME")"
}

# The box is looked for every 10 ms or so (each look starts xdotool).
installer_row() {
  local main point start end limit
  limit=$(gui_seconds 120)
  gui_start_installer "$game" "$out/installer.log" "$exe" || { say "the installer's window did not open" >&2; exit 1; }
  main=$gui_main
  point=$(gui_button_point "$main" install)
  start=$EPOCHREALTIME
  # shellcheck disable=SC2086 # two numbers
  gui_click "$main" $point
  until xdotool search --onlyvisible --name '^(Hotovo|Chyba)$' >/dev/null 2>&1; do
    ((${EPOCHREALTIME%.*} - ${start%.*} < limit)) || { say "no box within $limit s" >&2; exit 1; }
    sleep 0.005
  done
  end=$EPOCHREALTIME
  xdotool search --onlyvisible --name '^Hotovo$' >/dev/null 2>&1 || { say "the installer reported an error" >&2; exit 1; }
  record installer "$(elapsed "$start" "$end")"
  xdotool key Return
  gui_wait_window_gone '^Hotovo$' 10 && gui_wait_window_gone '^Instalace\.\.\.$' 10
  xdotool key Escape
  gui_wait_exit "$installer_pid" 10 || { say "the installer did not end on Esc" >&2; exit 1; }
  installer_pid=
}

for round in $(seq "$rounds"); do
  copy_row
  lodpatch_row
  lodpatch_exe_row
  installer_row
  say "round $round of $rounds done"
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf '\n%-34s %-26s %s\n' row "runs (s)" "median (s)"
for row in copy lodpatch lodpatch.exe installer; do
  printf '%-34s %-26s %s\n' "$row" "${times[$row]}" "$(median "${times[$row]}")"
done
program=$(calc "$(median "${times[installer]}") - $pauses")
printf '%-34s %-26s %s\n' "installer minus its pauses ($pauses s)" "" "$program"
printf '\ninstaller minus pauses / lodpatch.exe: %sx (goal: within 1.2x)\n' \
  "$(calc "$program / $(median "${times[lodpatch.exe]}")")"
