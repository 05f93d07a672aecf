#!/usr/bin/env bash
# Logins filled in a real browser: Firefox ESR with the browser extension that
# Debian packages (webext-keepassxc-browser), under Xvfb with openbox, against
# the real vaultrine window and its native host. The extension is set up and
# connected through its own settings page, driven over Marionette (Debian has
# no geckodriver; marionette.py speaks the protocol), and the window's
# questions are answered with xdotool. The page's user name and password must
# end up holding the entry's values exactly; a copy of the page on another
# port must stay empty.
#
# Chromium is not tested here: Debian's chromium no longer loads Manifest V2
# extensions, and the packaged extension is one, so Chromium is covered at the
# protocol level only.
#
# Everything runs in a private HOME, XDG_RUNTIME_DIR and TMPDIR: the user's
# own browser profile, sockets and files are never touched.
#
#   fill.sh VAULTRINE VAULTRINE_CLI
set -euo pipefail

VAULTRINE="$1"
CLI="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
# The extension's fixed internal id (see profile.js) and its name for Firefox.
EXTENSION_UUID=3b0fc1a3-6fb6-4d2e-9a53-6ad3e2b4f6a1
EXTENSION_ID=keepassxc-browser@keepassxc.org
MASTER="horse battery staple"
USER_NAME='tester@example.org'
# Characters the page and the protocol must carry exactly: quotes, markup, non-ASCII.
PASSWORD='p-@ss "é" <&> 1'

if ! command -v firefox-esr >/dev/null || [ ! -f "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/$EXTENSION_ID/manifest.json" ]; then
    echo "SKIP: firefox-esr or webext-keepassxc-browser is not installed (scripts/test installs both)"
    exit 77
fi

# The test bounds itself well inside CTest's 120 s, so that a step that hangs
# still ends through cleanup (CTest's own limit kills the script outright, and
# would leave Firefox, Xvfb and the window running).
LIMIT=100

WORK="$(mktemp -d)"
PIDS=()
FIREFOX_PID=""
WATCHDOG_PID=""
cleanup() {
    trap '' TERM
    # Ending the watchdog's sleep ends the watchdog before it fires.
    [ -n "$WATCHDOG_PID" ] && pkill -TERM -P "$WATCHDOG_PID" 2>/dev/null || true
    [ -n "$FIREFOX_PID" ] && kill -- -"$FIREFOX_PID" 2>/dev/null || true
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "$WORK"/*.log; do
        [ -s "$log" ] && sed "s|^|  $(basename "$log" .log): |" "$log" | tail -n 40 >&2
    done
    exit 1
}

# Past LIMIT seconds the script is told to fail, and its children are ended:
# a step waits on one of them (Python, xdotool, a sleep), and the shell runs
# its trap only once that step is over.
trap 'fail "the test took longer than $LIMIT s"' TERM
( sleep "$LIMIT" && { kill -TERM $$; pkill -TERM -P $$; } ) &
WATCHDOG_PID=$!

# A private home and runtime folder: Firefox, the window and the host all
# find each other there, and nowhere else.
private_environment() {
    export HOME="$WORK/home" TMPDIR="$WORK/tmp" XDG_RUNTIME_DIR="$WORK/runtime"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
    mkdir -p "$HOME" "$TMPDIR"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    # No session bus: Firefox would look there for a running Firefox to hand
    # its window to.
    export DBUS_SESSION_BUS_ADDRESS="disabled:" MOZ_NO_REMOTE=1
    unset WAYLAND_DISPLAY
}

start_display() {
    source "$HERE/../../lib/xvfb.sh"
    start_xvfb 150 200 1280x800 || fail "Xvfb did not start"
    PIDS+=("$XVFB_PID")
    # A window manager, so that activating a window gives it the keyboard.
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    PIDS+=("$!")
    export QT_QPA_PLATFORM=xcb
}

# serve NAME VARIABLE: serves the login page on a free port of 127.0.0.1 and
# sets VARIABLE to the port (not in a subshell: the server must stay this
# script's child, so that cleanup ends it).
serve() {
    local root="$WORK/$1" log="$WORK/$1.log" port=""
    mkdir "$root"
    cp "$HERE/login.html" "$root/index.html"
    /usr/bin/python3 -u -m http.server --bind 127.0.0.1 --directory "$root" 0 >"$log" 2>&1 &
    PIDS+=("$!")
    for _ in $(seq 100); do
        port=$(sed -n 's/^Serving HTTP on 127.0.0.1 port \([0-9]*\).*/\1/p' "$log")
        [ -n "$port" ] && { printf -v "$2" '%s' "$port"; return 0; }
        sleep 0.1
    done
    fail "the page server did not start"
}

# make_store URL: a sealed store beside the program with one entry for URL.
make_store() {
    mkdir "$WORK/program"
    cp "$VAULTRINE" "$WORK/program/vaultrine"
    printf '%s\n%s\n' "$MASTER" "$PASSWORD" |
        "$CLI" --dir "$WORK/program" add -u "$USER_NAME" --url "$1" 127.0.0.1 >"$WORK/cli.log" 2>&1 ||
        fail "vaultrine-cli could not make the store"
}

# Tells Firefox where the native host is, in the private HOME.
register_host() {
    "$CLI" browser install >"$WORK/install.log" 2>&1 || fail "browser install failed: $(cat "$WORK/install.log")"
    [ -f "$HOME/.mozilla/native-messaging-hosts/org.keepassxc.keepassxc_browser.json" ] \
        || fail "no native-messaging manifest for Firefox"
}

# wait_window REGEX [EXCEPT]: prints the id of a visible window whose title
# matches, other than the window EXCEPT.
wait_window() {
    local id=""
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "${2:-none}" | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "no window titled '$1' appeared"
}

focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }

# answer WHAT: the window asks its questions in boxes titled like the window
# itself, so a question is the other visible "Vaultrine" window. Enter takes
# the default answer, Allow; the box must be gone before the next question.
answer() {
    local id
    id=$(wait_window '^Vaultrine$' "$MAIN")
    echo "   answering: $1"
    focus "$id"
    xdotool key --delay 60 Return
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Vaultrine$' 2>/dev/null | grep -qx "$id" || return 0
        sleep 0.1
    done
    fail "the question '$1' stayed open after Enter"
}

# Starts the window on the store and unlocks it with the master password typed.
start_window() {
    (cd "$WORK/program" && exec ./vaultrine) >"$WORK/vaultrine.log" 2>&1 &
    PIDS+=("$!")
    local id
    id=$(wait_window '^Password$')
    focus "$id"
    # Typed from standard input: a password never goes on a command line.
    printf '%s' "$MASTER" | xdotool type --delay 40 --file -
    xdotool key --delay 60 alt+s
    MAIN=$(wait_window '^Vaultrine$')
}

start_firefox() {
    local profile="$WORK/profile"
    mkdir "$profile"
    cp "$HERE/profile.js" "$profile/user.js"
    # -remote-allow-system-access: the browser's own window opens the
    # extension's pages, which web content may not navigate to.
    setsid firefox-esr --marionette -remote-allow-system-access --no-remote --profile "$profile" \
        about:blank >"$WORK/firefox.log" 2>&1 &
    FIREFOX_PID=$!
    for _ in $(seq 300); do
        [ -s "$profile/MarionetteActivePort" ] && { MARIONETTE=$(cat "$profile/MarionetteActivePort"); return 0; }
        sleep 0.1
    done
    fail "Firefox did not open its Marionette port"
}

drive() { /usr/bin/python3 "$HERE/drive.py" "$MARIONETTE" "$@" || fail "browser step '$1' failed"; }

# The native host runs as Firefox's child once the extension has connected.
host_started() {
    pgrep -s "$FIREFOX_PID" -f vaultrine-browser-host >/dev/null ||
        fail "Firefox did not start the native host"
    echo "   the native host runs as Firefox's child"
}

start=$SECONDS
private_environment
start_display
serve page PAGE
serve copy COPY
make_store "http://127.0.0.1:$PAGE"
register_host
start_window
start_firefox

echo "-- connect the extension through its settings page"
drive configure "$EXTENSION_UUID"
host_started
answer 'A browser asks to connect to Vaultrine'
drive connected "$EXTENSION_UUID"

echo "-- the page is filled, its copy on another port is not"
# The copy is opened first: the host and the window answer in order, so by
# the time the page is filled, the copy's answer has come back too.
drive open "http://127.0.0.1:$COPY/"
drive open "http://127.0.0.1:$PAGE/"
answer 'Allow NAME to fill 127.0.0.1 on http://127.0.0.1:PORT?'
EXPECT_USER="$USER_NAME" EXPECT_PASSWORD="$PASSWORD" drive filled "http://127.0.0.1:$PAGE/"
drive empty "http://127.0.0.1:$COPY/"
echo "passed in $((SECONDS - start)) s"
