#!/usr/bin/env bash
# The shell completion of vaultrine-cli against the real program's help: bash
# and zsh completion offer exactly the commands of 'vaultrine-cli --help' and,
# for each, exactly the long options of 'vaultrine-cli COMMAND --help';
# completing never runs vaultrine-cli and never opens a data file.
set -euo pipefail

CLI="$(realpath "$1")"
COMPLETION="$(cd "$2" && pwd)"   # the folder with vaultrine-cli.bash and _vaultrine-cli
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
FAILED=0

fail() {
    echo "FAIL: $*" >&2
    FAILED=1
}

# expect WHAT WANTED GOT: two word lists, compared in sorted order.
expect() {
    local wanted got
    wanted="$(tr ' ' '\n' <<<"$2" | grep -v '^$' | sort | tr '\n' ' ')"
    got="$(tr ' ' '\n' <<<"$3" | grep -v '^$' | sort | tr '\n' ' ')"
    [ "$wanted" = "$got" ] || fail "$1: wanted '$wanted', got '$got'"
}

# The commands in the overview, and a command's long options as its help lists them.
commands="$("$CLI" --help | awk '/^Commands:/ { f = 1; next } f && /^$/ { f = 0 } f { print $1 }')"
[ -n "$commands" ] || fail "vaultrine-cli --help lists no commands"
declare -A options
for command in $commands; do
    options[$command]="$("$CLI" "$command" --help | sed -nE 's/^  (-[a-z], )?(--[a-z-]+).*/\2/p')"
    [ -n "${options[$command]}" ] || fail "vaultrine-cli $command --help lists no options"
done

# complete WORD...: what bash completion offers for the last word.
source "$COMPLETION/vaultrine-cli.bash"
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _vaultrine_cli
    echo "${COMPREPLY[*]}"
}

expect "bash: commands" "$commands" "$(complete_words vaultrine-cli '')"
expect "bash: commands after --dir" "$commands" "$(complete_words vaultrine-cli --dir /tmp '')"
expect "bash: commands after -d" "$commands" "$(complete_words vaultrine-cli -d /tmp '')"
expect "bash: a command's start" "search show" "$(complete_words vaultrine-cli s)"
expect "bash: help's argument" "$commands" "$(complete_words vaultrine-cli help '')"
expect "bash: --field's values" "site username password url otp notes" \
    "$(complete_words vaultrine-cli show Mail --field '')"
expect "bash: --format's values" "csv keepass-xml" "$(complete_words vaultrine-cli export --format '')"
expect "bash: import's --format values" "keeper dashlane-legacy" \
    "$(complete_words vaultrine-cli import --format '')"
expect "bash: -f's values" "password" "$(complete_words vaultrine-cli clip Mail -f pa)"
for command in $commands; do
    expect "bash: options of $command" "${options[$command]}" \
        "$(complete_words vaultrine-cli "$command" --)"
    expect "bash: options of $command after --dir" "${options[$command]}" \
        "$(complete_words vaultrine-cli --dir /tmp "$command" Site --)"
done

# A file or folder name with spaces is offered whole, one reply a name.
replies() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _vaultrine_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
mkdir -p "$WORK/names/Sync Folder"
copy="Data (conflicted copy 2026-12-14 laptop).txt"
: >"$WORK/names/$copy"
: >"$WORK/names/Data.txt"
(
    cd "$WORK/names"
    for line in "merge:Data (" "import:Data" "add Mail --notes-file:Data (c"; do
        read -ra words <<<"${line%%:*}"
        got="$(replies vaultrine-cli "${words[@]}" "${line#*:}")"
        wanted="$copy"
        [[ ${line#*:} == Data ]] && wanted="$(printf '%s\n' "$copy" Data.txt | sort)"
        [ "$got" = "$wanted" ] || { echo "FAIL: bash: '${line%%:*}' offers '$got', not '$wanted'" >&2; exit 1; }
    done
    got="$(replies vaultrine-cli --dir Sy)"
    [ "$got" = "Sync Folder" ] || { echo "FAIL: bash: --dir offers '$got', not 'Sync Folder'" >&2; exit 1; }
) || FAILED=1

# zsh: the function itself, run with stand-ins for zsh's completion builtins
# that print what they would offer.
ZSH="$COMPLETION/_vaultrine-cli"
head -1 "$ZSH" | grep -qx '#compdef vaultrine-cli' || fail "zsh: no #compdef line"
complete_zsh() {
    COMPLETION_FILE="$ZSH" zsh -f -c '
        compadd() { [[ $1 == -- ]] && shift; print -r -- "$@" }
        _describe() { local -a list; list=("${(@P)2}"); print -r -- "${list[@]%%:*}" }
        _files() { print -r -- "<files $*>" }
        local -a offered
        words=("$@"); CURRENT=$#; PREFIX=$words[CURRENT]
        offered=(${=$(source "$COMPLETION_FILE")})
        print -r -- ${(M)offered:#${PREFIX}*}' zsh "$@"
}
expect "zsh: commands" "$commands" "$(complete_zsh vaultrine-cli '')"
expect "zsh: commands after -d" "$commands" "$(complete_zsh vaultrine-cli -d /tmp '')"
expect "zsh: a command's start" "search show" "$(complete_zsh vaultrine-cli s)"
expect "zsh: help's argument" "$commands" "$(complete_zsh vaultrine-cli help '')"
expect "zsh: -f's values" "password" "$(complete_zsh vaultrine-cli clip Mail -f pa)"
expect "zsh: --dir's value" "<files -/>" "$(complete_zsh vaultrine-cli --dir '')"
expect "zsh: --field's values" "site username password url otp notes" \
    "$(complete_zsh vaultrine-cli show Mail --field '')"
expect "zsh: --format's values" "keepass-xml" "$(complete_zsh vaultrine-cli export --format k)"
expect "zsh: import's --format values" "keeper" "$(complete_zsh vaultrine-cli import --format k)"
expect "zsh: merge's file" "<files >" "$(complete_zsh vaultrine-cli merge '')"
expect "zsh: --notes-file's file" "<files >" "$(complete_zsh vaultrine-cli add Mail --notes-file '')"
for command in $commands; do
    expect "zsh: options of $command" "${options[$command]}" \
        "$(complete_zsh vaultrine-cli --dir /tmp "$command" Site --)"
done

# Completing in a folder that holds a store, with a vaultrine-cli first on
# PATH that would say so: no data file is opened, nothing is run.
mkdir "$WORK/bin" "$WORK/store"
printf '#!/bin/sh\ntouch "%s/ran"\n' "$WORK" >"$WORK/bin/vaultrine-cli"
chmod +x "$WORK/bin/vaultrine-cli"
: >"$WORK/store/Data.txt"
: >"$WORK/store/Data.Raw.txt"
cd "$WORK/store"
probe='source "$1"
for line in "vaultrine-cli " "vaultrine-cli show " "vaultrine-cli show Ma" "vaultrine-cli show Mail -f " \
            "vaultrine-cli --dir . rm " "vaultrine-cli import " "vaultrine-cli edit Mail --"; do
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _vaultrine_cli
done'
# strace where it may trace (some containers forbid it); the stand-in always.
if strace -qq -o /dev/null true 2>/dev/null; then
    PATH="$WORK/bin:$PATH" strace -f -qq -e trace=open,openat,execve -o "$WORK/trace" \
        bash -c "$probe" probe "$COMPLETION/vaultrine-cli.bash"
    grep -E 'Data(\.Raw)?\.txt' "$WORK/trace" && fail "completion opened a data file"
    grep -E 'execve\("[^"]*vaultrine-cli"' "$WORK/trace" && fail "completion ran vaultrine-cli"
else
    echo "strace cannot trace here: only the PATH stand-in checks that nothing runs" >&2
    PATH="$WORK/bin:$PATH" bash -c "$probe" probe "$COMPLETION/vaultrine-cli.bash"
fi
[ -e "$WORK/ran" ] && fail "completion ran vaultrine-cli"

[ "$FAILED" -eq 0 ] && echo "completion: all checks passed"
exit "$FAILED"
