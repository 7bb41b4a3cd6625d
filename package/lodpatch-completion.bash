# bash completion for lodpatch                             -*- shell-script -*-
# Commands and options are read from lodpatch's own help, so they never drift
# from the program.

_lodpatch_commands()
{
    "$1" --help 2>/dev/null | awk '/^Commands:/ { listing = 1; next } /^$/ { listing = 0 } listing { print $1 }'
}

# The entry names of an archive, one a line, as 'lodpatch list' shows them.
_lodpatch_entries()
{
    "$1" list -- "$2" 2>/dev/null | awk '
        / NAME$/ { columns = NF - 1; next }
        columns { for (i = 0; i < columns; i++) sub(/^ *[^ ]+ +/, ""); print }'
}

# The entries that complete the word being typed, quoted as the shell reads
# them: an entry name may hold a space ("Editor i1"). Inside an opened quote
# the names go as they are, and the shell closes the quote.
_lodpatch_entry_names()
{
    local word=$cur quoted=
    case $word in
        \'* | \"*) quoted=1 word=${word:1} ;;
        *) word=${word//\\/} ;; # the backslashes that escape a space or other character
    esac
    local IFS=$'\n' name
    COMPREPLY=()
    for name in $(compgen -W '$(_lodpatch_entries "$1" "$2")' -- "$word"); do
        if [[ $quoted ]]; then
            COMPREPLY+=("$name")
        else
            COMPREPLY+=("$(printf '%q' "$name")")
        fi
    done
}

_lodpatch()
{
    local cur prev words cword
    _init_completion || return

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W '$(_lodpatch_commands "$1") help --help --version' -- "$cur"))
        return
    fi
    local command=${words[1]}

    case $prev in
        --game-dir | --wine-prefix | --backup)
            _filedir -d
            return
            ;;
        --patch)
            _filedir '@(ptc|PTC)'
            return
            ;;
        -o | --output)
            case $command in
                extract) _filedir -d ;;
                build) _filedir '@(ptc|PTC)' ;;
                pack) _filedir '@(lod|LOD)' ;;
                *) _filedir ;;
            esac
            return
            ;;
    esac

    # The positional arguments: which one is this? After "--" every word is one.
    local i position=0 ended= archive=
    for ((i = 2; i < cword; i++)); do
        if [[ ! $ended ]]; then
            case ${words[i]} in
                --) ended=1 && continue ;;
                --game-dir | --wine-prefix | --backup | --patch | -o | --output) ((i++)) && continue ;;
                -*) continue ;;
            esac
        fi
        ((position == 0)) && archive=${words[i]}
        ((position++))
    done

    if [[ $cur == -* && ! $ended ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1" "$command --help")' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    case $command in
        help) ((position == 0)) && COMPREPLY=($(compgen -W '$(_lodpatch_commands "$1")' -- "$cur")) ;;
        info) _filedir '@(ptc|PTC)' ;;
        list) _filedir '@(lod|LOD)' ;;
        extract | pack)
            if ((position == 0)); then
                _filedir '@(lod|LOD)'
            elif [[ $command == pack ]]; then
                _filedir
            else
                [[ $archive == \~* ]] && __expand_tilde_by_ref archive
                _lodpatch_entry_names "$1" "$archive"
            fi
            ;;
        restore | build) _filedir -d ;;
        diff) _filedir '@(lod|LOD)' ;;
        *) _filedir ;;
    esac
} &&
    complete -F _lodpatch lodpatch

# ex: filetype=sh
