#!/usr/bin/env bash
# lodpatch's bash completion, called as bash calls it on Tab.
#   completion-test.sh LODPATCH COMPLETION_SCRIPT MAKE_DEMO
set -uo pipefail
lodpatch=$1
script=$2
make_demo=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/files/sub"
ln -s "$lodpatch" "$work/bin/lodpatch"
touch "$work/files/events.lod" "$work/files/notes.txt" "$work/files/RO7ZO.PTC"
"$make_demo" "$work/demo" >/dev/null || { echo "completion-test: make-demo failed" >&2; exit 1; }
PATH=$work/bin:$PATH
cd "$work/files"

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion || { echo "completion-test: no bash-completion" >&2; exit 1; }
# shellcheck disable=SC1090
source "$script"

failed=0
# The words of a line as bash hands them to a completion: split at blanks
# outside quotes and escapes, which stay in the words; the last one is the
# word being typed, empty after a blank.
split_words() {
  local line=$1 word= quote= c i
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $quote ]]; then
      word+=$c
      [[ $c == "$quote" ]] && quote=
      continue
    fi
    case $c in
      \\) word+=$c${line:i+1:1} && ((i++)) ;;
      \' | \") quote=$c && word+=$c ;;
      ' ') [[ $word ]] && COMP_WORDS+=("$word") && word= ;;
      *) word+=$c ;;
    esac
  done
  COMP_WORDS+=("$word")
}
# complete LINE -> the sorted candidates for its last word
complete_line() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  split_words "$COMP_LINE"
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _lodpatch lodpatch "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {
  local got
  got=$(complete_line "$1")
  if [[ $got != "$2" ]]; then
    echo "completion-test: '$1' gives '$got', wanted '$2'" >&2
    failed=1
  fi
}

expect 'lodpatch ex' 'extract '
expect 'lodpatch p' 'pack '
expect 'lodpatch --v' '--version '
expect 'lodpatch apply --ga' '--game-dir '
expect 'lodpatch extract --r' '--raw '
expect 'lodpatch pack -' '--from-utf8 --json --quiet --raw -o '
expect 'lodpatch restore --j' '--json '
expect 'lodpatch diff --q' '--quiet '
expect 'lodpatch list ' 'events.lod sub '
expect 'lodpatch info ' 'RO7ZO.PTC sub '
expect 'lodpatch apply --game-dir ' 'sub '
expect 'lodpatch pack events.lod n' 'notes.txt '
expect 'lodpatch help di' 'diff '
expect 'lodpatch bu' 'build '
expect 'lodpatch build ' 'sub '
expect 'lodpatch build sub sub -o ' 'RO7ZO.PTC sub '
expect 'lodpatch build --f' '--from-utf8 '
expect 'lodpatch he' 'help '
# An archive's entries, from 'lodpatch list', after extract ARCHIVE; not after pack ARCHIVE.
expect 'lodpatch extract ../demo/game/Data/events.lod ' 'global.txt npcnews.txt quests.txt scroll.txt '
expect 'lodpatch extract -q ../demo/game/Data/events.lod global.txt q' 'quests.txt '
expect 'lodpatch extract ../demo/game/Data/icons.lod au' 'autonote.txt '  # MMVIII: no word 4
expect 'lodpatch extract missing.lod ' ' '
# Entry names with a space ("Editor i1", a real sprite's) come quoted, however the word began.
cp "$work/demo/game/Data/events.lod" "$work/files/spaced.lod"
perl -0777 -pi -e 's/global\.txt\0/Editor i1\0\0/; s/quests\.txt\0/Editor i2\0\0/' "$work/files/spaced.lod"
expect 'lodpatch extract spaced.lod Ed' 'Editor\ i1 Editor\ i2 '
expect 'lodpatch extract spaced.lod Editor\ ' 'Editor\ i1 Editor\ i2 '
expect 'lodpatch extract spaced.lod Editor\ i1 s' 'scroll.txt '
expect "lodpatch extract spaced.lod 'Editor i" 'Editor i1 Editor i2 '
touch -- "$work/files/-x.lod"
expect 'lodpatch list -- -' '-x.lod '
((failed == 0)) && echo "completion-test: ok"
exit $failed
