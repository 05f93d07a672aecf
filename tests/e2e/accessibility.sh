#!/usr/bin/env bash
# Reads the real vaultrine's accessibility tree under Xvfb, as a screen reader
# does: a private session bus, the accessibility bus with its registry, and
# pyatspi. Checks each control's role and name in the master-password dialog,
# in the main window and in its edit panel, that no masked password is told,
# and that the status line's message reaches the reader.
set -euo pipefail

VAULTRINE="$1"
STORETOOL="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"

# A session bus of our own, whatever the caller has: the accessibility bus is
# found through it.
if [ -z "${VAULTRINE_PRIVATE_BUS:-}" ]; then
    exec env VAULTRINE_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi

WORK="$(mktemp -d)"
XVFB_PID="" APP_PID="" BUS_PID=""
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    # The launcher leads its own process group: its bus and registry go with it.
    [ -n "$BUS_PID" ] && kill -- "-$BUS_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$WORK/app.log" ] && sed 's/^/  vaultrine: /' "$WORK/app.log" >&2
    exit 1
}

source "$HERE/../lib/xvfb.sh"
start_xvfb 141 190 1024x768 || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

setsid /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/bus.log" 2>&1 &
BUS_PID=$!
# Asked without starting it: the launcher above is the one.
bus_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 100); do bus_up && break; sleep 0.1; done
bus_up || fail "the accessibility bus did not start: $(cat "$WORK/bus.log")"

DIR="$WORK/program"
mkdir "$DIR"
cp "$VAULTRINE" "$DIR/vaultrine"
printf '%s\n' "horse battery" "Mail|bob@example.org|Sekr3t-Il1O0|mail.example" \
    | "$STORETOOL" write "$DIR" >/dev/null
(cd "$DIR" && exec ./vaultrine) >"$WORK/app.log" 2>&1 &
APP_PID=$!

# Debian's own Python, where python3-pyatspi lives.
tree() { /usr/bin/python3 "$HERE/accessibility_tree.py" "$1" "Sekr3t-Il1O0" || fail "the $1 tree"; }
keys() { xdotool key --delay 60 "$@"; sleep 0.5; }
window() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 && return 0
        sleep 0.1
    done
    fail "window '$1' did not appear"
}

echo "-- the master-password dialog"
LOGIN=$(window Password)
tree dialog
xdotool windowfocus --sync "$LOGIN"
xdotool type --delay 40 "horse battery"
keys alt+s

echo "-- the main window"
MAIN=$(window Vaultrine)
xdotool windowfocus --sync "$MAIN"
sleep 0.5
tree main
tree copied

echo "-- the edit panel"
keys alt+e
tree edit
echo "1 passed, 0 failed"
