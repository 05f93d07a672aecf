# install_launcher PROGRAM [ARG...]: a desktop menu entry that starts PROGRAM
# with the ARGs, and the program's icon, for the current user. Needs ROOT (the
# repository).
#   ~/.local/share/applications/vaultrine.desktop
#   ~/.local/share/icons/hicolor/128x128/apps/vaultrine.png
# A menu entry there that scripts/run did not make is left as it is.
source "$ROOT/scripts/lib/ownfiles.sh"

# An Exec argument as the desktop entry format wants it: quoted, with " ` $ \
# escaped, % doubled, and the backslashes escaped once more for the string.
desktop_exec_arg() {
    local s="$1"
    s=${s//\\/\\\\}
    s=${s//\"/\\\"}
    s=${s//\`/\\\`}
    s=${s//\$/\\\$}
    s=${s//%/%%}
    s=${s//\\/\\\\}
    printf '"%s"' "$s"
}

# A string value: a backslash is written doubled.
desktop_string() { printf '%s' "${1//\\/\\\\}"; }

install_launcher() {
    local program="$1"
    shift
    local exec_line arg
    exec_line=$(desktop_exec_arg "$program")
    for arg in "$@"; do
        exec_line+=" $(desktop_exec_arg "$arg")"
    done
    local data="${XDG_DATA_HOME:-$HOME/.local/share}"
    local apps="$data/applications" icons="$data/icons/hicolor/128x128/apps"
    mkdir -p "$apps" "$icons"
    install -m 0644 "$ROOT/data/vaultrine.png" "$icons/vaultrine.png"
    if ! may_replace "$apps/vaultrine.desktop" "Comment=Keep your passwords in one encrypted file"; then
        left_alone "$apps/vaultrine.desktop" "the menu entry"
        return 0
    fi
    cat >"$apps/vaultrine.desktop" <<DESKTOP
# $VAULTRINE_MARK
[Desktop Entry]
Type=Application
Name=Vaultrine
GenericName=Password Keeper
Comment=Keep your passwords in one encrypted file
Exec=$exec_line
TryExec=$(desktop_string "$program")
Path=$(desktop_string "$(dirname "$program")")
Icon=vaultrine
Terminal=false
Categories=Utility;
DESKTOP
    chmod 0644 "$apps/vaultrine.desktop"
    # Menus that cache entries and icons pick the new ones up at once.
    command -v update-desktop-database >/dev/null && update-desktop-database -q "$apps" 2>/dev/null || true
    command -v gtk-update-icon-cache >/dev/null \
        && gtk-update-icon-cache -q -t "$data/icons/hicolor" 2>/dev/null || true
    echo "Menu entry: $apps/vaultrine.desktop; icon: $icons/vaultrine.png"
}
