#!/usr/bin/env bash
# vaultrine-cli clip against a real X clipboard under Xvfb, read back with
# xclip: the value is there, marked for clipboard managers, and gone when the
# wait is over; something copied meanwhile by another program stays.
set -euo pipefail

CLI="$1"
WORK="$(mktemp -d)"
XVFB_PID=""
CLIP_PID=""
OTHER_PID=""
cleanup() {
    for pid in "$CLIP_PID" "$OTHER_PID" "$XVFB_PID"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$WORK/err" ] && sed 's/^/  vaultrine-cli: /' "$WORK/err" >&2
    exit 1
}

# A display of our own.
source "$(dirname "$0")/../lib/xvfb.sh"
start_xvfb 141 190 640x480 || fail "Xvfb did not start"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

STORE="$WORK/store"
mkdir "$STORE"
SECRET='Xv-s3cret|pw é'
printf 'clip key\n%s\n' "$SECRET" | "$CLI" add Mail --dir "$STORE" >/dev/null 2>&1 \
    || fail "the store could not be made"

clipboard() { timeout 5 xclip -o -selection clipboard "$@" 2>/dev/null || true; }

# start_clip SECONDS: clip in the background, until it says the value is copied.
start_clip() {
    printf 'clip key\n' | "$CLI" clip Mail --dir "$STORE" --seconds "$1" >"$WORK/out" 2>"$WORK/err" &
    CLIP_PID=$!
    for _ in $(seq 100); do
        grep -q 'is on the clipboard' "$WORK/err" && return 0
        kill -0 "$CLIP_PID" 2>/dev/null || break
        sleep 0.1
    done
    fail "clip did not copy"
}

wait_clip() {
    local status=0
    wait "$CLIP_PID" || status=$?
    CLIP_PID=""
    [ "$status" -eq 0 ] || fail "clip exited with $status"
    [ ! -s "$WORK/out" ] || fail "clip printed on standard output: $(cat "$WORK/out")"
    ! grep -qF "$SECRET" "$WORK/err" || fail "clip printed the value"
}

echo "-- the value is on the clipboard, marked as a secret, then gone"
start_clip 4
[ "$(clipboard)" = "$SECRET" ] || fail "the clipboard holds '$(clipboard)'"
clipboard -t TARGETS | grep -qx 'x-kde-passwordManagerHint' || fail "no password manager hint"
[ "$(clipboard -t x-kde-passwordManagerHint)" = secret ] || fail "the hint is not 'secret'"
wait_clip
[ -z "$(clipboard)" ] || fail "after the wait the clipboard still holds '$(clipboard)'"

echo "-- a copy made meanwhile by another program stays"
start_clip 4
printf 'mine' | xclip -quiet -i -selection clipboard >/dev/null 2>&1 &
OTHER_PID=$!
for _ in $(seq 50); do [ "$(clipboard)" = mine ] && break; sleep 0.1; done
[ "$(clipboard)" = mine ] || fail "xclip could not take the clipboard"
wait_clip
[ "$(clipboard)" = mine ] || fail "the other copy was cleared: '$(clipboard)'"

echo "PASS"
