#!/usr/bin/env bash
# scripts/lib/commandline.sh in a home of its own: vaultrine-cli is linked
# into ~/.local/bin and, run through that link, still finds its data files in
# its own folder; the completion files are in place; a ~/.local/bin that is not
# on PATH is said, one that is is not.
set -euo pipefail

CLI="$(realpath "$1")"
ROOT="$(cd "$2" && pwd)"   # the repository
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
FAILED=0
fail() {
    echo "FAIL: $*" >&2
    FAILED=1
}

source "$ROOT/scripts/lib/commandline.sh"
mkdir "$WORK/home" "$WORK/program"
cp "$CLI" "$WORK/program/vaultrine-cli"

said="$(HOME="$WORK/home" XDG_DATA_HOME="" PATH="/usr/bin:/bin" \
        install_command_line "$WORK/program/vaultrine-cli")"
link="$WORK/home/.local/bin/vaultrine-cli"
[ "$(readlink "$link")" = "$WORK/program/vaultrine-cli" ] || fail "no link in ~/.local/bin"
grep -q "is not on your PATH" <<<"$said" || fail "a ~/.local/bin not on PATH is not said: $said"
[ -f "$WORK/home/.local/share/bash-completion/completions/vaultrine-cli" ] || fail "no bash completion"
[ -f "$WORK/home/.local/share/zsh/site-functions/_vaultrine-cli" ] || fail "no zsh completion"

said="$(HOME="$WORK/home" XDG_DATA_HOME="" PATH="$WORK/home/.local/bin:/usr/bin:/bin" \
        install_command_line "$WORK/program/vaultrine-cli")"
grep -q "is not on your PATH" <<<"$said" && fail "said not on PATH when it is"

# The data folder is the program's, not the link's: passwd names it.
set +e
err="$(HOME="$WORK/home" "$link" passwd </dev/null 2>&1 >/dev/null)"
set -e
grep -qF "$WORK/program" <<<"$err" || fail "run through the link, the data folder is not the program's: $err"

[ "$FAILED" -eq 0 ] && echo "commandline install: all checks passed"
exit "$FAILED"
