# bash completion for penwright(1).
#
# The program answers from its own command line definitions and its data
# directory: `penwright __complete CWORD WORD...` prints the kind of what
# fits ("words", "files" or "directories"), the directory that relative file
# names are taken from (-C), then the candidates, each with a TAB before its
# description. Several candidates show with their descriptions; one is put
# in alone.
_penwright() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    [[ $cur == "=" ]] && cur=""
    local -a lines
    mapfile -t lines < <("${COMP_WORDS[0]}" __complete "$COMP_CWORD" "${COMP_WORDS[@]}" 2>/dev/null)
    COMPREPLY=()
    ((${#lines[@]} >= 2)) || return 0
    local kind=${lines[0]} base=${lines[1]}
    case $kind in
    files | directories)
        compopt -o filenames 2>/dev/null
        local what=-f
        [[ $kind == directories ]] && what=-d
        if [[ -n $base && $cur != /* ]]; then
            mapfile -t COMPREPLY < <(cd -- "$base" 2>/dev/null && compgen "$what" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen "$what" -- "$cur")
        fi
        ;;
    words)
        local -a found=("${lines[@]:2}")
        local one
        if ((${#found[@]} == 1)); then
            COMPREPLY=("${found[0]%%$'\t'*}")
        else
            for one in "${found[@]}"; do
                if [[ $one == *$'\t'* ]]; then
                    COMPREPLY+=("${one%%$'\t'*}  (${one#*$'\t'})")
                else
                    COMPREPLY+=("$one")
                fi
            done
        fi
        ;;
    esac
    return 0
}
complete -F _penwright penwright
