# bash completion for romulet-cli: commands, each command's options (read
# from its own --help, so the completion never lags behind the program),
# board scripts for --board, flash chips for the device options, and the
# choices of the options that take a fixed set of words.
#
# Installed by `cmake --install` into share/bash-completion/completions; to
# use it from a build, `source tools/completion/romulet-cli.bash`.

_romulet_cli_commands()
{
    "$1" --help 2>/dev/null | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'
}

_romulet_cli_options()
{
    "$1" "$2" --help 2>/dev/null | grep -o -- '--[a-z][a-z0-9-]*' | sort -u
}

# The first column of a listing command's output (boards, devices).
_romulet_cli_listed()
{
    "$1" "$2" 2>/dev/null | awk 'NF { print $1 }'
}

_romulet_cli()
{
    local cur prev program command i
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    program=${COMP_WORDS[0]}
    command=
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            -*) ;;
            *) command=${COMP_WORDS[i]}; break ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$(_romulet_cli_commands "$program") --help --version" -- "$cur"))
        return
    fi

    case $prev in
        --board|-b)
            COMPREPLY=($(compgen -W "$(_romulet_cli_listed "$program" boards)" -- "$cur"))
            COMPREPLY+=($(compgen -f -X '!*.a[defg]' -- "$cur"))
            return ;;
        --cpu-device|--ppu-device)
            COMPREPLY=($(compgen -W "$(_romulet_cli_listed "$program" devices) auto" -- "$cur"))
            return ;;
        --cpu-increase|--ppu-increase)
            COMPREPLY=($(compgen -W "x1 x2 x4 auto" -- "$cur"))
            return ;;
        --increase)
            COMPREPLY=($(compgen -W "x1 x2 x4" -- "$cur"))
            return ;;
        --cpu-mode|--ppu-mode)
            COMPREPLY=($(compgen -W "full top bottom empty" -- "$cur"))
            return ;;
        --mirroring)
            COMPREPLY=($(compgen -W "vertical horizontal" -- "$cur"))
            return ;;
        --reader)
            COMPREPLY=($(compgen -W "usb dummy" -- "$cur"))
            [[ $cur == sim:* ]] && COMPREPLY=($(compgen -f -X '!*.nes' -P sim: -- "${cur#sim:}"))
            [[ -z $cur || sim: == "$cur"* ]] && COMPREPLY+=(sim:)
            return ;;
        --scripts)
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        --output|-o|--database)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --mapper|--sim-board|--sim-prg-flash|--sim-chr-flash)
            return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_romulet_cli_options "$program" "$command")" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

complete -o filenames -F _romulet_cli romulet-cli
