#!/usr/bin/env bash
# Starts the real vaultrine under Xvfb and drives it with real keystrokes:
# a first run that sets a master password and saves an entry typed with
# "@", "-" and "é"; a start that unlocks that store; a wrong password; a
# click on an address that must reach the desktop's browser; and Ctrl+C and
# the find field, with the copy read back from the X clipboard.
set -euo pipefail

VAULTRINE="$1"
STORETOOL="$2"
WORK="$(mktemp -d)"
XVFB_PID=""
APP_PID=""
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$WORK/app.log" ] && sed 's/^/  vaultrine: /' "$WORK/app.log" >&2
    exit 1
}

# A display of our own.
source "$(dirname "$0")/../lib/xvfb.sh"
start_xvfb 90 140 1024x768 || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb
# xdotool types a character the keymap lacks by remapping a key for a moment,
# and a loaded machine can read the key after the mapping is taken back (the
# "é" was lost that way). Give "é" a key of its own before the program starts.
spare=$(xmodmap -pke | awk 'NF == 3 && $2 > 8 && !found { print $2; found = 1 }')
[ -n "$spare" ] || fail "the keymap has no free key for é"
xmodmap -e "keycode $spare = eacute Eacute"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

DIR="$WORK/program"
mkdir "$DIR"
cp "$VAULTRINE" "$DIR/vaultrine"

start_app() {
    (cd "$DIR" && exec ./vaultrine) >"$WORK/app.log" 2>&1 &
    APP_PID=$!
}

# wait_window TITLE: prints the id of the visible window with that exact title.
wait_window() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "window '$1' did not appear"
}

focus() { xdotool windowfocus --sync "$1"; sleep 0.2; }
keys() { xdotool key --delay 60 "$@"; sleep 0.2; }
typed() { xdotool type --delay 40 "$1"; sleep 0.3; }

wait_exit() {
    for _ in $(seq 100); do
        kill -0 "$APP_PID" 2>/dev/null || { wait "$APP_PID" || true; APP_PID=""; return 0; }
        sleep 0.1
    done
    fail "vaultrine did not end"
}

dump() { printf '%s\n' "$1" | "$STORETOOL" dump "$DIR/Data.txt"; }

echo "-- first run: a new master password, typed twice, and one entry"
expected=$'Café-Shop\nme@example.org\np-@ss é\nshop.example/a-b'
start_app
LOGIN=$(wait_window Password)
focus "$LOGIN"
typed "horse battery"
keys Tab Tab                # past the eye that shows the password
typed "horse battery"
keys alt+t                # untick Strong encryption: the compatible format, which dump reads
keys alt+s
MAIN=$(wait_window Vaultrine)
focus "$MAIN"
# The new master password is written with the empty store at once.
[ -f "$DIR/Data.txt" ] || fail "Start wrote no Data.txt"
[ -z "$(dump 'horse battery')" ] || fail "the new store is not empty: $(dump 'horse battery')"
keys alt+a
sleep 0.6
typed "Café-Shop"
keys Tab
typed "me@example.org"
keys Tab
typed "p-@ss é"
keys Tab
typed "shop.example/a-b"
keys Tab space            # Save follows the address in tab order
for _ in $(seq 100); do [ "$(dump 'horse battery')" = "$expected" ] && break; sleep 0.1; done
[ "$(stat -c %a "$DIR/Data.txt")" = 600 ] || fail "Data.txt is not owner-only"
keys alt+s                # Clo&se: Save is hidden again
wait_exit
[ "$(dump 'horse battery')" = "$expected" ] || fail "stored entry differs: $(dump 'horse battery')"

echo "-- unlock the store with the right password"
start_app
LOGIN=$(wait_window Password)
focus "$LOGIN"
typed "horse battery"
keys Return               # Enter presses nothing
sleep 0.3
xdotool search --onlyvisible --name '^Vaultrine$' >/dev/null 2>&1 && fail "Enter pressed Start"
keys alt+s
MAIN=$(wait_window Vaultrine)
focus "$MAIN"
keys alt+s
wait_exit

echo "-- a wrong password ends the program with nothing written"
before=$(sha256sum "$DIR/Data.txt")
start_app
LOGIN=$(wait_window Password)
focus "$LOGIN"
typed "wrong"
keys alt+s
BOX=$(wait_window 'Decryption Error!')
focus "$BOX"
keys Return
wait_exit
[ "$(sha256sum "$DIR/Data.txt")" = "$before" ] || fail "a wrong password changed Data.txt"

echo "-- a click on the address reaches the browser"
cat >"$WORK/browser" <<SH
#!/bin/sh
printf '%s\n' "\$@" >>"$WORK/opened"
SH
chmod +x "$WORK/browser"
# The stand-in is the desktop's handler of web addresses, whatever browsers the
# machine has: xdg-open asks the handler list before it looks at $BROWSER.
# (Exec takes the path unquoted: a mktemp folder has no spaces.)
mkdir -p "$WORK/xdg-data/applications" "$WORK/xdg-config"
cat >"$WORK/xdg-data/applications/e2e-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Stand-in browser
Exec=$WORK/browser %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
DESKTOP
printf '[Default Applications]\nx-scheme-handler/http=e2e-browser.desktop\nx-scheme-handler/https=e2e-browser.desktop\n' \
    >"$WORK/xdg-config/mimeapps.list"
export XDG_DATA_HOME="$WORK/xdg-data" XDG_CONFIG_HOME="$WORK/xdg-config"
printf 'Docs|me|pw-docs|https://docs.example.org/start\r\nBank|alice|pw-bank|bank.example\r\n' \
    >"$DIR/Data.Raw.txt"
BROWSER="$WORK/browser" start_app
MAIN=$(wait_window Vaultrine)
focus "$MAIN"
# The address label: the detail frame at (136, 8), the label at (24, 112) in it.
xdotool mousemove --window "$MAIN" 170 125 click 1
for _ in $(seq 100); do [ -s "$WORK/opened" ] && break; sleep 0.1; done
grep -qx 'https://docs.example.org/start' "$WORK/opened" 2>/dev/null \
    || fail "the browser was not handed the address"

echo "-- Ctrl+C copies the displayed password; the find field picks another entry"
clipboard() { timeout 5 xclip -o -selection clipboard "$@" 2>/dev/null || true; }
focus "$MAIN"
keys ctrl+c
[ "$(clipboard)" = "pw-docs" ] || fail "Ctrl+C put '$(clipboard)' on the clipboard"
clipboard -t TARGETS | grep -qx 'x-kde-passwordManagerHint' \
    || fail "the copy lacks the password manager hint"
keys ctrl+f
typed "alice"
keys Return ctrl+c
[ "$(clipboard)" = "pw-bank" ] || fail "after finding 'alice', Ctrl+C copied '$(clipboard)'"
keys alt+s
wait_exit

echo "1 passed, 0 failed"
