#!/usr/bin/env bash
# The launcher that scripts/run installs: a valid desktop entry that starts the
# installed program, even from a folder whose name needs quoting, and its icon.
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
    program="$WORK/$folder/vaultrine"
    mkdir -p "$(dirname "$program")"
    printf '#!/bin/sh\necho started >"%s/started"\n' "$WORK" >"$program"
    chmod +x "$program"
    install_launcher "$program" >/dev/null
    desktop="$HOME/.local/share/applications/vaultrine.desktop"
    icon="$HOME/.local/share/icons/hicolor/128x128/apps/vaultrine.png"
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate warns: $out"
    [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "icon is not a PNG"
    grep -qx 'Icon=vaultrine' "$desktop" || fail "Icon= does not name the installed icon"
    # The Exec line, unquoted as a launcher does, is the program itself.
    exec_value=$(sed -n 's/^Exec=//p' "$desktop")
    unquoted=$(printf '%s' "$exec_value" | sed -e 's/\\\\/\\/g' | python3 -c '
import shlex, sys
v = sys.stdin.read()
assert v.startswith("\"") and v.endswith("\"")
inner = v[1:-1].replace("%%", "%")
out, i = "", 0
while i < len(inner):
    if inner[i] == "\\" and i + 1 < len(inner):
        out += inner[i + 1]; i += 2
    else:
        out += inner[i]; i += 1
sys.stdout.write(out)')
    [ "$unquoted" = "$program" ] || fail "Exec runs '$unquoted', not '$program'"
    rm -f "$WORK/started"
    "$unquoted"
    [ -f "$WORK/started" ] || fail "the Exec program did not run"
    checks=$((checks + 1))
done
echo "$checks passed, 0 failed"
