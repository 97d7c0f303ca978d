# bash completion for cpugauge-cli
_cpugauge_cli()
{
    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
    local names="cpu speed whetstone cores" commands=""
    local options="--json --repeat --no-save --prometheus --help --version --"
    # history and compare come first, and each takes options of its own and the kept names.
    case ${COMP_WORDS[1]} in
    history)
        ((COMP_CWORD > 1)) && names="cpu speed whetstone" options="--json --plot --"
        ;;
    compare)
        ((COMP_CWORD > 1)) && names="cpu speed whetstone" options="--json --fail-if-slower --"
        ;;
    esac
    ((COMP_CWORD == 1)) && commands="history compare"
    # An option's value given as --plot=FILE comes as three words: the option, "=" and the value.
    if [[ $current == = ]]; then
        current=""
    elif [[ $previous == = ]] && ((COMP_CWORD > 2)); then
        previous=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    # --repeat and --fail-if-slower take a number, nothing to offer; --plot and --prometheus a file.
    [[ $previous == --repeat || $previous == --fail-if-slower ]] && { COMPREPLY=(); return; }
    if [[ $previous == --plot || $previous == --prometheus ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
        return
    fi
    local word name left=""
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [[ $word == -- ]] && options=""
    done
    # Each name runs once, so one already given is not offered again.
    for name in $names; do
        for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
            [[ $word == "$name" ]] && continue 2
        done
        left+=" $name"
    done
    names="$left $commands"
    if [[ $current == -* && -n $options ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
    else
        mapfile -t COMPREPLY < <(compgen -W "$names" -- "$current")
    fi
}
complete -F _cpugauge_cli cpugauge-cli
