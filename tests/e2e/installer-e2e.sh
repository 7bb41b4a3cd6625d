#!/usr/bin/env bash
# The real installer under Wine, driven with xdotool as a user drives it, on a
# virtual screen (Xvfb) and in a Wine prefix of its own:
#   - a good demo game: Install, the box "Hotovo", OK; the archives are then
#     byte for byte what lodpatch apply makes of the same game, Install is
#     disabled, and Esc ends the program;
#   - a game registered only under a download store's key installs alike;
#   - Enter on INSTALOVAT, where the focus starts, installs alike;
#   - no game in the registry (the folder picker cancelled), and a game whose
#     archive is missing: the box "Chyba" with the step's message; after OK,
#     Install works again; the readme viewer and the About box open and Esc
#     closes them; ZAVŘÍT ends the program;
#   - the installation known to Windows: its entry in Programs and Features
#     (the 32-bit view, and Wine's own list of programs), whose program lies
#     under Program Files and names the game's folder; a second installation
#     keeps the first originals; the entry's uninstall command, answered Ano,
#     puts every archive back byte for byte and removes the originals' folder
#     and the entry; an installation right after that, with no restart of
#     Windows between, leaves a live entry and a copy that is not to go at
#     the next start, and is taken back again; an archive changed since the
#     installation is named: Ne keeps it, Ano puts its original back too;
#   - a Czech player's folders: the game in "C:\Hry\Hráč říše\...", the
#     program started from "...\Uživatel\Stažené soubory\Čeština", as on a
#     Czech Windows (cs_CZ.UTF-8: code page 1250), and under an English one
#     (C.UTF-8: 1252) from "Čeština – překlad", a name 1252 cannot hold:
#     install (the originals kept, the entry registered), uninstall, and
#     lodpatch.exe apply and restore on the same game.
# Screenshots of every state go to OUT/shots, the run's files (the programs
# too: they run from there) to OUT, by default BUILD/e2e (BUILD: build-win,
# or build-win64 where 32-bit programs cannot run). scripts/test-windows.sh
# runs it after the unit tests; alone:
#   bash tests/e2e/installer-e2e.sh
# Inside the virtual machine of scripts/vm-run.sh, whose root is read-only,
# E2E_PREBUILT=1 skips the builds (made beforehand) and E2E_OUT sets OUT.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
source scripts/wine-gui.sh

gui_pick_build || { echo "installer-e2e: Wine does not start: $gui_why" >&2; exit 1; }
out=${E2E_OUT:-$root/$gui_build/e2e}
shots=$out/shots
lodpatch=$root/build/bin/lodpatch
# The demo games and the reference result come from the native tools.
# The 32-bit build makes the program the player gets in a build of its own
# (shipped/, the win32 thread model): that one runs here.
targets=(installer send-syscommand lodpatch)
[[ $gui_build == build-win ]] && targets+=(shipped-installer)
if [[ -z ${E2E_PREBUILT:-} ]]; then
  gui_build_windows "$gui_build" "${targets[@]}" >/dev/null # nothing to do when run by test-windows.sh
  [[ -f build/CMakeCache.txt ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target lodpatch make-demo >/dev/null
fi
rm -rf "$out/games" "$out/bin" "$shots" "$out"/*.log
mkdir -p "$out/games" "$out/bin" "$shots"
# Nothing a user can press opens the captionless window's system menu: a
# small program of the same build posts the About item's command instead.
cp "$root/$gui_build/bin/send-syscommand.exe" "$root/$gui_build/bin/lodpatch.exe" "$out/bin/"
exe=$root/$gui_build/shipped/bin/NaVUInstaller.exe
[[ $gui_build == build-win ]] || exe=$(gui_installer_exe)
echo "installer-e2e: ${exe#"$root"/}:$(objdump -f "$exe" | grep -o ' file format.*')"

gui_check_locale || exit 1
gui_close_on_exit

started=$SECONDS
gui_start_display "$out"
gui_open_prefix "$out/wineprefix" unmanaged
# Wine's relay trace of the message boxes shows each box's text, which X
# cannot: MessageBoxW's as UTF-16 units, MessageBoxA's as bytes.
gui_wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d 'user32.MessageBoxA;user32.MessageBoxW' /f >/dev/null
box_call='Call user32\.MessageBox[AW]('


shot_count=0
shot() {
  shot_count=$((shot_count + 1))
  gui_shot "$shots/$(printf %02d "$shot_count")-$1.png"
}
fail() {
  echo "installer-e2e: FAIL: $*" >&2
  shot failure || true
  exit 1
}
pass() { echo "installer-e2e: ok: $*"; }

# A demo game, with the patch and the readme, in games/NAME; prints its folder.
make_game() {
  "$root/build/bin/make-demo" "$out/games/$1" >/dev/null
  printf '%s' "$out/games/$1"
}

# Every archive of game folder A equals the same-named one of game folder B.
same_archives() {
  local archive
  for archive in "$1"/game/Data/*.lod; do
    cmp -s "$archive" "$2/game/Data/${archive##*/}" || return 1
  done
}

# Starts the installer from FOLDER, as the player does from the folder with
# the patch, where it lies beside the patch: start_installer FOLDER NAME. Its
# trace goes to NAME.log; the main window's id to main.
start_installer() {
  relay_log=$out/$2.log
  cp "$exe" "$1/"
  if ! gui_start_installer "$1" "$relay_log" "$1/${exe##*/}" WINEDEBUG=+relay; then
    kill -0 "$installer_pid" 2>/dev/null || fail "$2: the program ended without a window; Wine's messages: $relay_log"
    fail "$2: the main window did not open within 60 s; Wine's messages: $relay_log"
  fi
  main=$gui_main
}

quit_with_escape() {
  xdotool key Escape
  gui_wait_exit "$installer_pid" 10 || fail "$1: Esc did not end the program"
  installer_pid=
}

quit_with_close() {
  gui_click_button "$main" close
  gui_wait_exit "$installer_pid" 10 || fail "$1: ZAVŘÍT did not end the program"
  installer_pid=
}

# A text as Wine's trace prints it: traced_form TEXT A|W. An ANSI string is
# Windows-1250 bytes, those outside printable ASCII as \xNN; a wide one
# UTF-16 units, those outside printable ASCII as \NNNN (hex); quote and backslash
# escaped.
traced_form() {
  local unit form= encoding=CP1250 width=1
  [[ $2 == W ]] && encoding=UTF-16BE width=2
  for unit in $(printf '%s' "$1" | iconv -f UTF-8 -t "$encoding" | od -An -v -tx1 -w"$width" | tr -d ' '); do
    case $unit in
      0a | 000a) form+='\n' ;;
      22 | 0022) form+='\"' ;;
      5c | 005c) form+='\\' ;;
      *) if ((16#$unit < 0x20 || 16#$unit > 0x7e)); then
        if ((${#unit} == 4)); then form+="\\$unit"; else form+="\\x$unit"; fi
      else form+=$(printf "\\x${unit: -2}"); fi ;;
    esac
  done
  printf '%s' "$form"
}

# A traced call shows TEXT as its first string: traced_says CALL TEXT [exact].
# With exact, nothing follows it.
traced_says() {
  local kind=A end=
  [[ $1 == *MessageBoxW\(* ]] && kind=W
  [[ ${3:-} == exact ]] && end='"'
  [[ $1 == *"\"$(traced_form "$2" "$kind")$end"* ]]
}

# The last message box of the run showed a text that starts with TEXT, or is
# TEXT with exact: expect_message CASE TEXT [exact].
expect_message() {
  local last
  last=$(grep -a "$box_call" "$relay_log" | tail -1)
  traced_says "$last" "$2" "${3:-}" || fail "$1: the box did not say \"$2\"; the trace has: ${last:-nothing}"
}

# Presses Enter on a message box: the box and the progress window close.
press_ok() {
  xdotool key Return
  gui_wait_window_gone "^$2\$" 10 || fail "$1: Enter did not close the box $2"
  gui_wait_window_gone '^Instalace\.\.\.$' 10 || fail "$1: the progress window stayed after the box"
}

# With no game found the player is asked for its folder: Esc cancels the
# picker, which must have come. Wine titles it in its own language.
picker_title='^(Proch[^ ]*zet \(pro nalezen[^ ]* slo[^ ]*ky\)|Browse for Folder)$'
cancel_picker() {
  gui_wait_window "$picker_title" 30 >/dev/null || fail "$1: no folder picker"
  shot folder-picker
  xdotool key Escape
  gui_wait_window_gone "$picker_title" 10 || fail "$1: Esc did not close the folder picker"
}

# Install runs again: the progress window opens and the same failure comes,
# after the picker when told: expect_install_enabled CASE [picker].
expect_install_enabled() {
  gui_click_button "$main" install
  gui_wait_window '^Instalace\.\.\.$' 10 >/dev/null || fail "$1: Install did nothing after a failed run"
  if [[ ${2:-} == picker ]]; then cancel_picker "$1"; fi
  gui_wait_window '^Chyba$' 30 >/dev/null || fail "$1: the second run showed no box Chyba"
  press_ok "$1" Chyba
}

# The game installed from a download store records its folder under the
# store's key alone.
store_key='HKLM\SOFTWARE\GOG.com\Games\1207658916'
remove_store_key() {
  gui_wine reg delete "$store_key" /f >/dev/null 2>&1 || true
}

original=$(make_game original)
expected=$(make_game expected)
(cd "$expected" && "$lodpatch" apply --game-dir game >/dev/null)
same_archives "$expected" "$original" && fail "lodpatch apply changed nothing of the demo game"

# A good game: the whole installation; then Esc must still reach the window,
# though the Install button, which had the focus, is disabled.
game=$(make_game good)
gui_set_app_path "$(gui_windows_folder "$game/game")"
start_installer "$game" good
shot main-window
clicked=$SECONDS
gui_click_button "$main" install
gui_wait_window '^Hotovo$' 30 >/dev/null || fail "good game: no box Hotovo after Install"
shot success
expect_message "good game" "Čeština byla úspěšně nainstalována."
press_ok "good game" Hotovo
same_archives "$expected" "$game" || fail "good game: the archives differ from what lodpatch apply makes"
[[ ! -e $game/game/Data/\$\$\$temp.lod ]] || fail "good game: \$\$\$temp.lod left in the data folder"
pass "good game: Hotovo $((SECONDS - clicked)) s after the click; the archives are byte for byte those of lodpatch apply"

# The same click opened the progress window a moment ago.
gui_click_button "$main" install
if gui_wait_window '^Instalace\.\.\.$' 3 >/dev/null; then
  fail "good game: Install opened the progress window again after a success"
fi
shot install-disabled
pass "Install is disabled after a successful installation"
quit_with_escape "good game"
pass "Esc ends the program, after an installation too"

# A game that only a download store registered.
gui_remove_game_key
game=$(make_game download-store)
gui_wine reg add "$store_key" /v path /t REG_SZ /d "$(gui_windows_folder "$game/game")" /f >/dev/null
start_installer "$game" download-store
gui_click_button "$main" install
gui_wait_window '^Hotovo$' 30 >/dev/null || fail "download store: no box Hotovo after Install"
expect_message "download store" "Čeština byla úspěšně nainstalována."
press_ok "download store" Hotovo
same_archives "$expected" "$game" || fail "download store: the archives differ from what lodpatch apply makes"
quit_with_escape "download store"
remove_store_key
pass "a game registered only under a download store's key: Hotovo; the archives are byte for byte those of lodpatch apply"

# Enter on INSTALOVAT, which has the focus when the window opens.
game=$(make_game enter)
gui_set_app_path "$(gui_windows_folder "$game/game")"
start_installer "$game" enter
xdotool windowfocus --sync "$main"
xdotool key Return
gui_wait_window '^Hotovo$' 30 >/dev/null || fail "Enter: no box Hotovo after Enter on INSTALOVAT"
expect_message "Enter" "Čeština byla úspěšně nainstalována."
press_ok "Enter" Hotovo
same_archives "$expected" "$game" || fail "Enter: the archives differ from what lodpatch apply makes"
kill -0 "$installer_pid" 2>/dev/null || fail "Enter: the program ended"
quit_with_escape "Enter"
pass "Enter on INSTALOVAT installs: Hotovo; the archives are byte for byte those of lodpatch apply"

# No game in the registry; first the two windows that show texts.
gui_remove_game_key
remove_store_key
game=$(make_game no-registry)
start_installer "$game" no-registry

gui_click_button "$main" about
gui_wait_window '^O p.*ekladu\.\.\.$' 15 >/dev/null || fail "O PŘEKLADU opened no readme viewer"
shot readme-viewer
xdotool key Escape
gui_wait_window_gone '^O p.*ekladu\.\.\.$' 10 || fail "Esc did not close the readme viewer"
kill -0 "$installer_pid" 2>/dev/null || fail "the program ended with the readme viewer"
pass "the readme viewer opens and Esc closes it"

gui_wine "$out/bin/send-syscommand.exe" 'NaVU Installer' 16 || fail "the About command could not be sent"
gui_wait_window '^About NaVU Installer$' 15 >/dev/null || fail "system command 16 opened no About box"
shot about-box
xdotool key Escape
gui_wait_window_gone '^About NaVU Installer$' 10 || fail "Esc did not close the About box"
kill -0 "$installer_pid" 2>/dev/null || fail "the program ended with the About box"
pass "the About box opens from its system command and Esc closes it"

gui_click_button "$main" install
cancel_picker "no game"
gui_wait_window '^Chyba$' 30 >/dev/null || fail "no game: no box Chyba after Install"
shot error-no-game
expect_message "no game" "Nepodařilo se zjistit umístění hry. Přeinstalujte hru a spusťte tento program znovu."
press_ok "no game" Chyba
expect_install_enabled "no game" picker
same_archives "$original" "$game" || fail "no game: the archives changed"
quit_with_escape "no game"
pass "no game in the registry: the picker, cancelled; Chyba with its message; Install stays enabled"

# A game without one of the archives that the patch names.
game=$(make_game missing-archive)
rm "$game/game/Data/icons.lod"
gui_set_app_path "$(gui_windows_folder "$game/game")"
start_installer "$game" missing-archive
gui_click_button "$main" install
gui_wait_window '^Chyba$' 30 >/dev/null || fail "missing archive: no box Chyba after Install"
shot error-missing-archive
expect_message "missing archive" "Nelze otevřít LOD soubor \""
grep -a "$box_call" "$relay_log" | tail -1 | grep -qi 'icons\.lod' || fail "missing archive: the message does not name icons.lod"
press_ok "missing archive" Chyba
expect_install_enabled "missing archive"
quit_with_close "missing archive"
pass "missing archive: Chyba naming it; Install stays enabled"
pass "ZAVŘÍT ends the program"

# Programs and Features. The entry's values as reg prints them: entry_value NAME.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\NaVU Might and Magic VII'
entry_value() {
  gui_wine reg query "$uninstall_key" /v "$1" /reg:32 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

# The whole installation of a game made by make_game: install_game GAME CASE.
install_game() {
  gui_set_app_path "$(gui_windows_folder "$1/game")"
  start_installer "$1" "$2"
  gui_click_button "$main" install
  gui_wait_window '^Hotovo$' 30 >/dev/null || fail "$2: no box Hotovo after Install"
  expect_message "$2" "Čeština byla úspěšně nainstalována."
  press_ok "$2" Hotovo
  quit_with_escape "$2"
}

# The originals kept in game folder A are the archives of game folder B that
# the patch changes. They are named as the patch names them, in any letter case.
kept_originals() {
  local archive kept
  for archive in "$2"/game/Data/*.lod; do
    cmp -s "$archive" "$expected/game/Data/${archive##*/}" && continue
    kept=$(find "$1/game/NaVU/original" -maxdepth 1 -iname "${archive##*/}")
    [[ -n $kept ]] && cmp -s "$archive" "$kept" || return 1
  done
}

# The program's copy, where only an administrator writes: the 32-bit
# program's Program Files (the prefix is a 32-bit one).
copy='C:\Program Files\NaVU Installer\NaVUInstaller.exe'

# What the next start of Windows is to delete, one name a line.
pending_deletes() {
  gui_wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null |
    tr -d '\r' | sed -n 's/^ *PendingFileRenameOperations *REG_MULTI_SZ *//p' | sed 's/\\0/\n/g' | sed -n 's/^\\??\\//p'
}

# After an installation of GAME: the entry runs the copy under Program Files,
# which is there and not to go at the next start, and names the game's
# folder. expect_entry GAME CASE
expect_entry() {
  local command
  command=$(entry_value UninstallString)
  [[ $command == "\"$copy\" /uninstall" ]] || fail "$2: the entry's command is '$command'"
  [[ $(entry_value DisplayIcon) == "$copy,0" ]] || fail "$2: the entry's icon is '$(entry_value DisplayIcon)'"
  [[ $(entry_value InstallLocation) == "${copy%\\*}\\" ]] || fail "$2: the entry's folder is '$(entry_value InstallLocation)'"
  [[ $(entry_value GameFolder) == "$(gui_windows_folder "$1/game")" ]] || fail "$2: the entry names the game '$(entry_value GameFolder)'"
  cmp -s "$exe" "$WINEPREFIX/drive_c/Program Files/NaVU Installer/NaVUInstaller.exe" || fail "$2: the copy under Program Files is not the program"
  [[ ! -e $1/game/NaVU/NaVUInstaller.exe ]] || fail "$2: a copy lies in the game's folder"
  ! pending_deletes | grep -qixF "$copy" || fail "$2: the copy is to go at the next start of Windows"
}

# Runs the entry's command, as Programs and Features does, from GAME: its
# trace goes to CASE.log. start_uninstall GAME CASE
start_uninstall() {
  relay_log=$out/$2.log
  (cd "$1" && exec env WINEDEBUG=+relay LC_ALL="$gui_locale" "$gui_loader" "$copy" /uninstall \
    >/dev/null 2>"$relay_log") &
  installer_pid=$!
}

# Answers the uninstall's box number N, once it shows, with a key (a: Ano,
# n: Ne, Return: the default button): answer_box CASE N KEY.
answer_box() {
  local end=$((SECONDS + $(gui_seconds 30)))
  until (($(grep -ac "$box_call" "$relay_log" || true) >= $2)); do
    ((SECONDS < end)) || fail "$1: no box number $2"
    sleep 0.1
  done
  gui_wait_window '^(Odinstalace .*tiny|Chyba)$' 10 >/dev/null || fail "$1: box number $2 is not shown"
  sleep 0.5 # mapped and focused
  shot "$1-box-$2"
  xdotool key "$3"
}

# The uninstall's box number N said TEXT first: expect_box CASE N TEXT.
expect_box() {
  local call
  call=$(grep -a "$box_call" "$relay_log" | sed -n "$2p")
  traced_says "$call" "$3" || fail "$1: box $2 did not say \"$3\"; the trace has: ${call:-nothing}"
}

expect_uninstalled() {
  gui_wait_exit "$installer_pid" 30 || fail "$1: the uninstall did not end"
  installer_pid=
  [[ ! -e $2/game/NaVU ]] || fail "$1: the originals' folder is still there"
  [[ -z $(entry_value UninstallString) ]] || fail "$1: the entry is still there"
  # The copy ran the uninstall: its name is free, and what it became goes
  # at the next start of Windows, the folder with it.
  [[ ! -e "$WINEPREFIX/drive_c/Program Files/NaVU Installer/NaVUInstaller.exe" ]] || fail "$1: the program's copy keeps its name"
  ! pending_deletes | grep -qixF "$copy" || fail "$1: the copy's own name is to go at the next start"
  pending_deletes | grep -qix 'C:\\Program Files\\NaVU Installer\\.*\.tmp' ||
    fail "$1: the program's copy is not to go at the next start: $(pending_deletes)"
}

game=$(make_game uninstall)
install_game "$game" "uninstall"
expect_entry "$game" "uninstall"
kept_originals "$game" "$original" || fail "uninstall: the originals kept differ from the game's"
install_game "$game" "uninstall, a second installation"
expect_entry "$game" "uninstall, a second installation"
kept_originals "$game" "$original" || fail "uninstall: a second installation replaced the originals kept"
same_archives "$expected" "$game" || fail "uninstall: the archives differ from what lodpatch apply makes"
# reg prints in the console's code page, the OEM one (852 for Czech).
name=$(entry_value DisplayName | iconv -f CP852 -t UTF-8)
[[ $name == "Čeština pro Might and Magic VII" ]] || fail "uninstall: the entry is named '$name'"
[[ $(entry_value NoModify) == 0x1 && $(entry_value NoRepair) == 0x1 ]] || fail "uninstall: the entry offers to modify or repair"
gui_wine uninstaller --list 2>/dev/null | grep -q 'Might and Magic VII' || fail "uninstall: Wine's list of programs does not have the entry"
pass "an installation, and a second one, keep the game's originals; the entry is in Programs and Features"
start_uninstall "$game" "uninstall"
answer_box "uninstall" 1 Return
answer_box "uninstall" 2 Return
expect_box "uninstall" 1 "Opravdu chcete odinstalovat češtinu?"
expect_box "uninstall" 2 "Čeština byla odinstalována."
expect_uninstalled "uninstall" "$game"
same_archives "$original" "$game" || fail "uninstall: the archives are not the game's originals"
pass "the entry's uninstall command, Ano: every archive byte for byte the original; the folder and the entry gone"

# Installed again before Windows restarts, then taken back again.
install_game "$game" "reinstall"
expect_entry "$game" "reinstall"
same_archives "$expected" "$game" || fail "reinstall: the archives differ from what lodpatch apply makes"
start_uninstall "$game" "reinstall"
answer_box "reinstall" 1 Return
answer_box "reinstall" 2 Return
expect_box "reinstall" 2 "Čeština byla odinstalována."
expect_uninstalled "reinstall" "$game"
same_archives "$original" "$game" || fail "reinstall: the archives are not the game's originals"
pass "uninstall, install, uninstall with no restart between: a live entry and copy, then every original back"

# An archive changed since the installation (a game update): Ne keeps it, Ano
# puts its original back too.
for answer in n a; do
  game=$(make_game "changed-$answer")
  install_game "$game" "changed archive ($answer)"
  expect_entry "$game" "changed archive ($answer)"
  printf 'update' >>"$game/game/Data/icons.lod"
  cp "$game/game/Data/icons.lod" "$out/games/icons-updated.lod"
  start_uninstall "$game" "changed-$answer"
  answer_box "changed archive ($answer)" 1 Return
  answer_box "changed archive ($answer)" 2 "$answer"
  answer_box "changed archive ($answer)" 3 Return
  expect_box "changed archive ($answer)" 2 "Tyto soubory hry se od instalace češtiny změnily"
  grep -a "$box_call" "$relay_log" | sed -n 2p | grep -qi 'icons\.lod' || fail "changed archive: the question does not name icons.lod"
  expect_box "changed archive ($answer)" 3 "Čeština byla odinstalována."
  if [[ $answer == n ]]; then
    # Ne keeps the archive, its original and the entry, for a later uninstall.
    grep -a "$box_call" "$relay_log" | sed -n 3p | grep -qi 'icons\.lod' || fail "changed archive: the last box does not name icons.lod"
    cmp -s "$out/games/icons-updated.lod" "$game/game/Data/icons.lod" || fail "changed archive: Ne did not keep it"
    cmp -s "$original/game/Data/events.lod" "$game/game/Data/events.lod" || fail "changed archive: the others did not go back"
    cmp -s "$original/game/Data/icons.lod" "$game/game/NaVU/original/icons.lod" || fail "changed archive: Ne did not keep its original"
    [[ ! -e $game/game/NaVU/original/events.lod ]] || fail "changed archive: an original put back is still kept"
    [[ -n $(entry_value UninstallString) ]] || fail "changed archive: Ne removed the entry"
  else
    expect_uninstalled "changed archive ($answer)" "$game"
    same_archives "$original" "$game" || fail "changed archive: Ano did not put every original back"
  fi
done
pass "an archive changed since the installation is named: Ne keeps it, Ano puts its original back"

# A Czech player's folders, in the same prefix: czech_folders LOCALE GAME
# DOWNLOAD, the game's and the download's folders under drive C:, as Windows
# names them below it. The whole way there and back, and lodpatch.exe.
czech_folders() {
  local case="$1: $3" game="$WINEPREFIX/drive_c/${2//\\//}" download="$WINEPREFIX/drive_c/${3//\\//}"
  local made archive kept
  gui_locale=$1
  made=$(make_game "czech-${1%%.*}")
  mkdir -p "${game%/*}" "${download%/*}"
  rm -rf "$game" "$download"
  mv "$made/game" "$game"
  mv "$made" "$download"
  gui_set_app_path "C:\\$2\\"
  start_installer "$download" "czech-${1%%.*}"
  gui_click_button "$main" install
  gui_wait_window '^(Hotovo|Chyba)$' 30 >/dev/null || fail "$case: no box after Install"
  shot "czech-${1%%.*}-done"
  # Nothing more: no word of originals that could not be kept.
  expect_message "$case" "Čeština byla úspěšně nainstalována." exact
  press_ok "$case" Hotovo
  quit_with_escape "$case"
  for archive in "$expected"/game/Data/*.lod; do
    cmp -s "$archive" "$game/Data/${archive##*/}" || fail "$case: ${archive##*/} differs from what lodpatch apply makes"
  done
  for archive in "$original"/game/Data/*.lod; do
    cmp -s "$archive" "$expected/game/Data/${archive##*/}" && continue
    kept=$(find "$game/NaVU/original" -maxdepth 1 -iname "${archive##*/}" 2>/dev/null)
    [[ -n $kept ]] && cmp -s "$archive" "$kept" || fail "$case: the original of ${archive##*/} was not kept"
  done
  [[ $(entry_value UninstallString) == "\"$copy\" /uninstall" ]] || fail "$case: no entry in Programs and Features"
  pass "$case: Hotovo; the archives byte for byte those of lodpatch apply; the originals kept; the entry registered"

  relay_log=$out/czech-${1%%.*}-uninstall.log
  (cd "$download" && exec env WINEDEBUG=+relay LC_ALL="$gui_locale" "$gui_loader" "$copy" /uninstall \
    >/dev/null 2>"$relay_log") &
  installer_pid=$!
  answer_box "$case" 1 Return
  answer_box "$case" 2 Return
  expect_box "$case" 2 "Čeština byla odinstalována."
  gui_wait_exit "$installer_pid" 30 || fail "$case: the uninstall did not end"
  installer_pid=
  [[ ! -e $game/NaVU/original ]] || fail "$case: the originals' folder is still there"
  [[ -z $(entry_value UninstallString) ]] || fail "$case: the entry is still there"
  for archive in "$original"/game/Data/*.lod; do
    cmp -s "$archive" "$game/Data/${archive##*/}" || fail "$case: ${archive##*/} is not the original after the uninstall"
  done
  pass "$case: the uninstall, Ano: every archive the original byte for byte, the entry gone"

  # lodpatch.exe on the same game, the patch and the backup in the download.
  (cd "$download" && LC_ALL=$gui_locale "$gui_loader" "$out/bin/lodpatch.exe" apply --game-dir "C:\\$2" \
    --patch "C:\\$3\\RO7ZO.PTC" --backup "C:\\$3\\záloha" >"$out/czech-lodpatch.log" 2>&1) ||
    fail "$case: lodpatch.exe apply failed: $(cat "$out/czech-lodpatch.log")"
  for archive in "$expected"/game/Data/*.lod; do
    cmp -s "$archive" "$game/Data/${archive##*/}" || fail "$case: lodpatch.exe apply made ${archive##*/} otherwise"
  done
  (cd "$download" && LC_ALL=$gui_locale "$gui_loader" "$out/bin/lodpatch.exe" restore "C:\\$3\\záloha" --game-dir "C:\\$2" \
    >"$out/czech-lodpatch.log" 2>&1) || fail "$case: lodpatch.exe restore failed: $(cat "$out/czech-lodpatch.log")"
  for archive in "$original"/game/Data/*.lod; do
    cmp -s "$archive" "$game/Data/${archive##*/}" || fail "$case: lodpatch.exe restore did not put back ${archive##*/}"
  done
  pass "$case: lodpatch.exe apply and restore"
  gui_locale=cs_CZ.UTF-8
}

czech_folders cs_CZ.UTF-8 'Hry\Hráč říše\Might and Magic VII' 'users\Uživatel\Stažené soubory\Čeština'
czech_folders C.UTF-8 'Hry\Příliš žluťoučký kůň\Might and Magic VII' 'users\Public\Stažené soubory\Čeština – překlad'

echo "installer-e2e: all passed in $((SECONDS - started)) s; screenshots in $shots"
