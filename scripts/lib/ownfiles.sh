# Files that scripts/run puts outside its own folder (~/.local/bin,
# ~/.local/share) may already exist, made by the user or another program.
# scripts/run replaces only its own: a link into the install folder, or a file
# that carries the mark below. Anyone else's file is left as it is, with a word.

VAULTRINE_MARK="Installed by Vaultrine's scripts/run, which replaces this file on the next run."

# may_replace PATH SIGNATURE: whether PATH is free to write: absent, or a file
# that carries the mark or, for files installed before the mark existed, holds
# the whole line SIGNATURE that only scripts/run wrote.
may_replace() {
    local path="$1" signature="$2"
    [ -e "$path" ] || [ -L "$path" ] || return 0
    [ -f "$path" ] && [ ! -L "$path" ] || return 1
    grep -qF -- "$VAULTRINE_MARK" "$path" || grep -qxF -- "$signature" "$path"
}

# may_replace_link LINK INSTALL_DIR: whether LINK is absent or a symbolic link
# into INSTALL_DIR.
may_replace_link() {
    local link="$1" dir="$2" target
    [ -e "$link" ] || [ -L "$link" ] || return 0
    [ -L "$link" ] || return 1
    target="$(readlink "$link")"
    [ "$(cd "$(dirname "$target")" 2>/dev/null && pwd -P)" = "$(cd "$dir" && pwd -P)" ]
}

# left_alone PATH WHAT: says that PATH was kept and how to get Vaultrine's.
left_alone() {
    echo "Left $1 as it is: it is not a file that scripts/run installed, so $2 is not" \
         "installed. To install it, move that file away and run scripts/run again." >&2
}
