#!/usr/bin/env bash
# The README's "What a translator ships" as a translator follows it: its block
# of commands, word for word, in an empty folder, with the lodpatch built here
# on PATH, on the demo game and, where LODPATCH_EXCERPTS names a folder of real
# *.lod archives, on a game whose Data folder holds them too; then what the zip
# holds, the translation applied from it, and the zip made again under umask
# 077 from files of mode 0600: byte for byte the same.
# The block's two steps that are a person's work, its lines "# ... translate"
# and "# ... write readme.htm", are done here: one text translated, a picture
# edited, a readme written. The block must stay the loop of four commands
# (extract, build and the two of cmake), whatever the number of archives.
#   translator-walkthrough.sh NATIVE_BUILD
# The block builds the installer in a build folder of its own, as the
# translator's is: some minutes.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "translator-walkthrough: $*" >&2; exit 1; }

# The block: the section's indented lines that run lodpatch, without their indent.
block=$(awk '/^## / { section = /^## What a translator ships/; next }
             section && /^    / { lines = lines substr($0, 5) "\n"; next }
             lines ~ /lodpatch extract/ { printf "%s", lines; exit }
             { lines = "" }' "$source_dir/README.md")
[[ $block == *'# ... translate'* && $block == *'# ... write readme.htm'* ]] ||
  fail "the README's block has no translating or readme step:"$'\n'"$block"
commands=$(grep -cv '^#\|^ ' <<<"$block")
((commands == 4)) || fail "the README's block has $commands commands, not four:"$'\n'"$block"
# The person's two steps, as commands of the block's shell: the first text of
# events.lod translated, one pixel of the demo's picture with words
# (edited/icons/title.bmp, where there is one) given another colour of its palette.
translated='Vítejte na Smaragdovém ostrově!'
translate() {
  local texts=(edited/events/*.txt)
  printf '%s' "$translated" | iconv -f UTF-8 -t WINDOWS-1250 >"${texts[0]}"
  if [[ -f edited/icons/title.bmp ]]; then
    local pixels byte
    pixels=$(od -An -tu4 -j10 -N4 edited/icons/title.bmp)
    byte=$(od -An -tu1 -j"$pixels" -N1 edited/icons/title.bmp)
    printf "\\$(printf %03o $(((byte + 1) % 256)))" | dd of=edited/icons/title.bmp bs=1 seek="$pixels" conv=notrunc status=none
  fi
}
write_readme() {
  printf '%s\n' '<html><head><meta charset="windows-1250"><title>Překlad</title></head>' \
    '<body><p>Čeština pro Might and Magic VII.</p></body></html>' | iconv -f UTF-8 -t WINDOWS-1250 >readme.htm
}
export translated
export -f translate write_readme
script=$(sed -e 's|^# \.\.\. translate.*|translate|' -e 's|^# \.\.\. write readme\.htm.*|write_readme|' <<<"$block")

# follow GAME FOLDER: the block run in FOLDER, empty until then.
follow() {
  mkdir -p "$2"
  (cd "$2" && GAME=$1 NAVU=$source_dir PATH=$native/bin:$PATH bash -euo pipefail -c "$script") \
    >"$2.log" 2>&1 || { cat "$2.log" >&2; fail "the README's block failed in $2"; }
}

# check FOLDER GAME: the zip holds the program, the patch and the readme, with
# their modes, and the patch from it translates a copy of the game.
check() {
  local zip=("$1"/build-win/NaVU-*.zip)
  [[ -f ${zip[0]} ]] || fail "no zip in $1/build-win"
  local listing
  listing=$(unzip -Z "${zip[0]}" | awk '$1 ~ /^-/ { print $1, $NF }')
  [[ $listing == $'-rwxr-xr-x NaVUInstaller.exe\n-rw-r--r-- RO7ZO.PTC\n-rw-r--r-- readme.htm' ]] ||
    fail "the zip holds:"$'\n'"$listing"
  unzip -q "${zip[0]}" -d "$1/unpacked"
  cmp "$1/unpacked/RO7ZO.PTC" "$1/RO7ZO.PTC" && cmp "$1/unpacked/readme.htm" "$1/readme.htm" ||
    fail "the zip's patch or readme is not the translator's"
  cp -r "$2" "$1/player-game"
  local lodpatch=$native/bin/lodpatch texts=("$1"/edited/events/*.txt)
  "$lodpatch" apply -q --game-dir "$1/player-game" --patch "$1/unpacked/RO7ZO.PTC"
  "$lodpatch" extract -q "$1/player-game/Data/events.lod" "$(basename "${texts[0]}")" -o "$1/applied"
  [[ $(iconv -f WINDOWS-1250 -t UTF-8 "$1/applied/$(basename "${texts[0]}")") == "$translated" ]] ||
    fail "the player's game does not read the translated text"
  if [[ -f $1/edited/icons/title.bmp ]]; then
    "$lodpatch" extract -q "$1/player-game/Data/icons.lod" title -o "$1/applied"
    cmp "$1/applied/title.bmp" "$1/edited/icons/title.bmp" || fail "the player's game does not show the edited picture"
    "$lodpatch" extract -q "$2/Data/icons.lod" title -o "$1/before"
    ! cmp -s "$1/applied/title.bmp" "$1/before/title.bmp" || fail "the picture was not edited"
  fi
  return 0
}

"$native/bin/make-demo" "$work/demo" >/dev/null
follow "$work/demo/game" "$work/translator"
check "$work/translator" "$work/demo/game"
echo "translator-walkthrough: the README's block makes $(basename "$work"/translator/build-win/NaVU-*.zip) from the demo game"

# Another builder: umask 077, the translator's files and the built program
# readable by their owner only. The same zip.
zip=$(echo "$work"/translator/build-win/NaVU-*.zip)
cp "$zip" "$work/first.zip"
exe=$work/translator/build-win/shipped/bin/NaVUInstaller.exe
(
  umask 077
  cd "$work/translator"
  chmod 0600 RO7ZO.PTC readme.htm
  chmod 0700 "$exe"
  cmake --build build-win --target distribution >"$work/umask.log" 2>&1 || { cat "$work/umask.log" >&2; exit 1; }
)
cmp "$work/first.zip" "$zip" || fail "under umask 077 the zip differs"
echo "translator-walkthrough: under umask 077 the same zip, byte for byte"

if [[ ${LODPATCH_EXCERPTS-} ]]; then
  # The demo's archives and the real ones beside them, the real ones first.
  mkdir -p "$work/excerpts-game/Data"
  cp "$work/demo/game/Data/"*.lod "$work/excerpts-game/Data/"
  cp "$LODPATCH_EXCERPTS"/*.lod "$work/excerpts-game/Data/"
  follow "$work/excerpts-game" "$work/on-excerpts"
  check "$work/on-excerpts" "$work/excerpts-game"
  echo "translator-walkthrough: and on the real excerpts in $LODPATCH_EXCERPTS"
else
  echo "translator-walkthrough: no real archive excerpts (LODPATCH_EXCERPTS): the demo game only"
fi
