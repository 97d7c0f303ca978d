# bash completion for cpugauge-cli
# The options below are written from CliOptionTable.cpp by the build's update-cli-docs.
# The options that go with command $1, a measurement's when it is none.
_cpugauge_cli_options()
{
    case $1 in
    history) echo "--json --help --version -- --plot --changes" ;;
    compare) echo "--json --help --version -- --fail-if-slower" ;;
    *) echo "--json --repeat --no-save --prometheus --for --all --help --version --" ;;
    esac
}
# The names that go with command $1, a measurement's when it is none.
_cpugauge_cli_names()
{
    case $1 in
    history) echo "cpu speed whetstone sustained" ;;
    compare) echo "speed whetstone" ;;
    *) echo "cpu speed whetstone cores sustained" ;;
    esac
}
# What follows option $1: a number, a file name, or nothing when it takes no value.
_cpugauge_cli_value()
{
    case $1 in
    --repeat | --for | --fail-if-slower) echo number ;;
    --prometheus | --plot) echo file ;;
    esac
}
# The end of the written options.
_cpugauge_cli()
{
    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="" command=""
    # history and compare come first, and each takes options and names of its own.
    case ${COMP_WORDS[1]} in
    history | compare)
        ((COMP_CWORD > 1)) && command=${COMP_WORDS[1]}
        ;;
    esac
    ((COMP_CWORD == 1)) && commands="history compare"
    local options names
    options=$(_cpugauge_cli_options "$command")
    names=$(_cpugauge_cli_names "$command")
    # An option's value given as --plot=FILE comes as three words: the option, "=" and the value.
    if [[ $current == = ]]; then
        current=""
    elif [[ $previous == = ]] && ((COMP_CWORD > 2)); then
        previous=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    # A number has nothing to offer; a file name is completed as one.
    case $(_cpugauge_cli_value "$previous") in
    number)
        COMPREPLY=()
        return
        ;;
    file)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
        return
        ;;
    esac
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
