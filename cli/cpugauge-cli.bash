# bash completion for cpugauge-cli
_cpugauge_cli()
{
    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
    local names="cpu speed whetstone"
    local options="--json --repeat --help --version --"
    # --repeat takes a number, nothing to offer.
    [[ $previous == --repeat ]] && { COMPREPLY=(); return; }
    local word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        if [[ $word == -- ]]; then
            options=""
            break
        fi
    done
    if [[ $current == -* && -n $options ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
    else
        mapfile -t COMPREPLY < <(compgen -W "$names" -- "$current")
    fi
}
complete -F _cpugauge_cli cpugauge-cli
