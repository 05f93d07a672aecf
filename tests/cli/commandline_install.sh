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

# bash-completion, as a new interactive bash loads it, finds the installed completion.
loaded="$(HOME="$WORK/home" XDG_DATA_HOME="" bash -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion vaultrine-cli && complete -p vaultrine-cli' 2>&1)"
grep -q "_vaultrine_cli vaultrine-cli" <<<"$loaded" || fail "bash-completion does not load it: $loaded"

# Files that scripts/run did not make stay as they are, each said; its own
# (marked, or installed before the mark) are replaced.
others="$WORK/others"
mkdir -p "$others/.local/bin" "$others/.local/share/bash-completion/completions" \
    "$others/.local/share/zsh/site-functions" "$WORK/elsewhere"
printf '#!/bin/sh\necho mine\n' >"$WORK/elsewhere/vaultrine-cli"
ln -s "$WORK/elsewhere/vaultrine-cli" "$others/.local/bin/vaultrine-cli"
printf 'complete -W "mine" vaultrine-cli\n' >"$others/.local/share/bash-completion/completions/vaultrine-cli"
printf '#compdef vaultrine-cli\n_arguments mine\n' >"$others/.local/share/zsh/site-functions/_vaultrine-cli"
before="$(cd "$others" && find . -exec sh -c 'ls -ld "$1" | cut -c1-10; readlink "$1"; [ -f "$1" ] && cat "$1"' _ {} \;)"
said="$(HOME="$others" XDG_DATA_HOME="" PATH="/usr/bin:/bin" install_command_line "$WORK/program/vaultrine-cli" 2>&1)"
after="$(cd "$others" && find . -exec sh -c 'ls -ld "$1" | cut -c1-10; readlink "$1"; [ -f "$1" ] && cat "$1"' _ {} \;)"
[ "$before" = "$after" ] || fail "another program's files were changed"
for name in .local/bin/vaultrine-cli .local/share/bash-completion/completions/vaultrine-cli \
            .local/share/zsh/site-functions/_vaultrine-cli; do
    grep -qF "Left $others/$name as it is" <<<"$said" || fail "keeping $name is not said: $said"
done
grep -q "links to" <<<"$said" && fail "says it linked vaultrine-cli when it did not: $said"

# An earlier install's files, without the mark, are its own.
rm -r "$others"
mkdir -p "$others/.local/share/bash-completion/completions" "$others/.local/share/zsh/site-functions"
sed 1d "$ROOT/scripts/completion/vaultrine-cli.bash" >"$others/.local/share/bash-completion/completions/vaultrine-cli"
sed 2d "$ROOT/scripts/completion/_vaultrine-cli" >"$others/.local/share/zsh/site-functions/_vaultrine-cli"
said="$(HOME="$others" XDG_DATA_HOME="" PATH="/usr/bin:/bin" install_command_line "$WORK/program/vaultrine-cli" 2>&1)"
grep -q "Left " <<<"$said" && fail "an earlier install's files were left: $said"
cmp -s "$ROOT/scripts/completion/vaultrine-cli.bash" "$others/.local/share/bash-completion/completions/vaultrine-cli" \
    || fail "an earlier install's bash completion was not replaced"
cmp -s "$ROOT/scripts/completion/_vaultrine-cli" "$others/.local/share/zsh/site-functions/_vaultrine-cli" \
    || fail "an earlier install's zsh completion was not replaced"

# The data folder is the program's, not the link's: passwd names it.
set +e
err="$(HOME="$WORK/home" "$link" passwd </dev/null 2>&1 >/dev/null)"
set -e
grep -qF "$WORK/program" <<<"$err" || fail "run through the link, the data folder is not the program's: $err"

[ "$FAILED" -eq 0 ] && echo "commandline install: all checks passed"
exit "$FAILED"
