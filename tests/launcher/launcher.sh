#!/usr/bin/env bash
# The launcher that scripts/run installs: a valid desktop entry that starts the
# installed program, even from a folder whose name needs quoting, with the
# --dir DIR that VAULTRINE_DATA asks for, and its icon.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
source "$ROOT/scripts/lib/launcher.sh"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME="$WORK/home" XDG_DATA_HOME=""
unset XDG_DATA_HOME
checks=0
for folder in "Vaultrine" 'My "Keys" $HOME 100% \ `x`'; do
    for data in "" "$WORK/$folder data"; do
        program="$WORK/$folder/vaultrine"
        mkdir -p "$(dirname "$program")"
        # The program notes each argument it was started with, one a line.
        printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/started"\n' "$WORK" >"$program"
        chmod +x "$program"
        args=()
        [ -z "$data" ] || args=(--dir "$data")
        install_launcher "$program" "${args[@]}" >/dev/null
        desktop="$HOME/.local/share/applications/vaultrine.desktop"
        icon="$HOME/.local/share/icons/hicolor/128x128/apps/vaultrine.png"
        out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
        [ -z "$out" ] || fail "desktop-file-validate warns: $out"
        [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "icon is not a PNG"
        grep -qx 'Icon=vaultrine' "$desktop" || fail "Icon= does not name the installed icon"
        # The Exec line, unquoted as a launcher does: the program, then its arguments.
        exec_value=$(sed -n 's/^Exec=//p' "$desktop")
        mapfile -d '' words < <(printf '%s' "$exec_value" | sed -e 's/\\\\/\\/g' | python3 -c '
import sys
v = sys.stdin.read()
words, i = [], 0
while i < len(v):
    assert v[i] == "\"", v
    i += 1
    word = ""
    while v[i] != "\"":
        if v[i] == "\\":
            i += 1
        word += v[i]
        i += 1
    words.append(word.replace("%%", "%"))
    i += 1
    if i < len(v):
        assert v[i] == " ", v
        i += 1
sys.stdout.write("\0".join(words) + "\0")')
        [ "${words[0]}" = "$program" ] || fail "Exec runs '${words[0]}', not '$program'"
        [ "${words[*]:1}" = "${args[*]}" ] || fail "Exec passes '${words[*]:1}', not '${args[*]}'"
        rm -f "$WORK/started"
        "${words[@]}"
        [ -f "$WORK/started" ] || fail "the Exec program did not run"
        expected=""
        [ ${#args[@]} -eq 0 ] || expected=$(printf '%s\n' "${args[@]}")
        [ "$(cat "$WORK/started")" = "$expected" ] || fail "the program got '$(cat "$WORK/started")'"
        checks=$((checks + 1))
    done
done
# A menu entry that scripts/run did not make stays as it is, and that is said;
# one from an earlier install, before the mark, is replaced.
desktop="$HOME/.local/share/applications/vaultrine.desktop"
printf '[Desktop Entry]\nType=Application\nName=My Vaultrine\nExec=/opt/mine/vaultrine\n' >"$desktop"
cp "$desktop" "$WORK/own.desktop"
said=$(install_launcher "$WORK/Vaultrine/vaultrine" 2>&1)
cmp -s "$desktop" "$WORK/own.desktop" || fail "another program's menu entry was replaced"
grep -qF "Left $desktop as it is" <<<"$said" || fail "keeping the menu entry is not said: $said"
rm "$desktop"
install_launcher "$WORK/Vaultrine/vaultrine" >/dev/null
grep -v '^# ' "$desktop" >"$WORK/earlier.desktop"
cp "$WORK/earlier.desktop" "$desktop"
said=$(install_launcher "$WORK/Vaultrine/vaultrine" 2>&1)
grep -q "Left " <<<"$said" && fail "an earlier install's menu entry was left: $said"
grep -q "^# Installed by Vaultrine" "$desktop" || fail "an earlier install's menu entry was not replaced"
checks=$((checks + 1))
echo "$checks passed, 0 failed"
