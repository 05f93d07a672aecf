# Sourced by the scripts that need a real X display. start_xvfb FIRST LAST SIZE
# starts Xvfb on the first free display number from FIRST to LAST, sets
# XVFB_PID and DISPLAY, and waits until it answers; it returns 1 when it does
# not. -noreset: by default the server resets when its last client leaves, and
# a program started during the reset cannot connect.
start_xvfb() {
    local first="$1" last="$2" size="$3" n
    for n in $(seq "$first" "$last"); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        break
    done
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1
}
