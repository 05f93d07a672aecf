# install_command_line CLI: puts CLI on PATH as vaultrine-cli and installs
# its bash and zsh completion, for the current user. Needs ROOT (the repository).
#   ~/.local/bin/vaultrine-cli                               (a symbolic link to CLI)
#   ~/.local/share/bash-completion/completions/vaultrine-cli (bash loads it when needed)
#   ~/.local/share/zsh/site-functions/_vaultrine-cli         (a folder to add to fpath)
# A file there that scripts/run did not make is left as it is.
source "$ROOT/scripts/lib/ownfiles.sh"

install_command_line() {
    local cli="$1"
    local bin="$HOME/.local/bin"
    local data="${XDG_DATA_HOME:-$HOME/.local/share}"
    local bash_dir="$data/bash-completion/completions" zsh_dir="$data/zsh/site-functions"
    mkdir -p "$bin" "$bash_dir" "$zsh_dir"
    if may_replace_link "$bin/vaultrine-cli" "$(dirname "$cli")"; then
        ln -sfn "$cli" "$bin/vaultrine-cli"
        echo "vaultrine-cli: $bin/vaultrine-cli links to $cli."
    else
        left_alone "$bin/vaultrine-cli" "the vaultrine-cli command"
    fi
    if may_replace "$bash_dir/vaultrine-cli" "# bash completion for vaultrine-cli: its commands, each command's options, the"; then
        install -m 0644 "$ROOT/scripts/completion/vaultrine-cli.bash" "$bash_dir/vaultrine-cli"
    else
        left_alone "$bash_dir/vaultrine-cli" "bash completion"
    fi
    if may_replace "$zsh_dir/_vaultrine-cli" "# zsh completion for vaultrine-cli: its commands, each command's options, the"; then
        install -m 0644 "$ROOT/scripts/completion/_vaultrine-cli" "$zsh_dir/_vaultrine-cli"
    else
        left_alone "$zsh_dir/_vaultrine-cli" "zsh completion"
    fi
    case ":$PATH:" in
        *":$bin:"*) ;;
        *) echo "$bin is not on your PATH: add  export PATH=\"\$HOME/.local/bin:\$PATH\"  to ~/.bashrc" \
               "or ~/.zshrc, then open a new terminal." ;;
    esac
    echo "bash completion: $bash_dir/vaultrine-cli (new bash sessions load it)."
    echo "zsh completion: $zsh_dir/_vaultrine-cli; if zsh does not find it, add" \
         " fpath=(${zsh_dir/#$HOME/\~} \$fpath)  before compinit in ~/.zshrc."
}
