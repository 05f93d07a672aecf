# Installed by Vaultrine's scripts/run, which replaces this file on the next run.
# bash completion for vaultrine-cli: its commands, each command's options, the
# values of --field and --format, and files where a file is named. The word lists are written here (a test checks them
# against vaultrine-cli's own help), so completing never runs vaultrine-cli
# and never reads a data file.

_vaultrine_cli_options() {
    local common="--dir --help --help-all"
    case $1 in
        list | ls | search | totp | check | help) echo "$common" ;;
        show) echo "$common --field --show-password" ;;
        clip) echo "$common --field --seconds" ;;
        add) echo "$common --username --url --generate --length --no-lookalikes --notes --notes-file --otp --compatible" ;;
        edit) echo "$common --site --username --url --password --generate --length --no-lookalikes --notes --notes-file --otp" ;;
        rm) echo "$common --yes" ;;
        passwd) echo "$common --yes --sealed --compatible" ;;
        generate) echo "$common --length --symbols --no-lookalikes" ;;
        import) echo "$common --compatible --format --key-file" ;;
        export) echo "$common --force --format" ;;
        merge) echo "$common --keep" ;;
        browser) echo "$common --replace" ;;
    esac
}

# _vaultrine_cli_files -f|-d: the files or folders that start with $cur, one
# reply each, so a name with spaces (a sync tool's conflict copy) stays whole;
# bash then quotes each name it inserts.
_vaultrine_cli_files() {
    mapfile -t COMPREPLY < <(compgen "$1" -- "$cur")
    compopt -o filenames 2>/dev/null
}

_vaultrine_cli() {
    local commands="list ls show search totp clip add edit rm passwd generate check import export merge browser help"
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    case $prev in
        --dir | -d | -dir)
            _vaultrine_cli_files -d
            return
            ;;
        --field | -f)
            COMPREPLY=($(compgen -W "site username password url otp notes" -- "$cur"))
            return
            ;;
        --format)
            # import names the layout of a header-less CSV; export its output.
            if [[ " ${COMP_WORDS[*]} " == *" import "* ]]; then
                COMPREPLY=($(compgen -W "keeper dashlane-legacy" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "csv keepass-xml" -- "$cur"))
            fi
            return
            ;;
        --notes-file | --key-file)
            _vaultrine_cli_files -f
            return
            ;;
    esac

    # The command is the first word that is neither an option nor the folder
    # after --dir.
    local i command=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --dir | -d | -dir) ((i++)) ;;
            -*) ;;
            *)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--dir --help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_vaultrine_cli_options "$command")" -- "$cur"))
    elif [[ $command == help ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    elif [[ $command == import || $command == merge ]]; then
        _vaultrine_cli_files -f
    fi
}

complete -F _vaultrine_cli vaultrine-cli
