#!/usr/bin/env bash
# Times the desktop start beside its floor: from exec to the first window
# mapped, against bareqt-widgets (a window with the main window's kinds of
# controls and no logic, titled "Vaultrine"). Like with like: Vaultrine on a
# plain data file of 1,000 entries, whose first window is the main window;
# beside it, on an encrypted store of 1,000 entries, whose first window is the
# master-password dialog. All three run in turn under Xvfb, timed by mapwait;
# prints the medians and their ratios to the floor's. Usage:
# bench/window_start.sh [RUNS] (default 9); VAULTRINE=path times another build
# of the program instead.
source "$(dirname "$0")/../scripts/lib/common.sh"
source "$ROOT/tests/lib/xvfb.sh"

RUNS="${1:-9}"
install_missing
# The same build as scripts/bench, which has made these two already.
TARGETS="vaultrine vaultrine-cli" build build-bench Release -DBUILD_TESTING=OFF -DVAULTRINE_BENCH=ON >/dev/null
VAULTRINE="${VAULTRINE:-$ROOT/build-bench/vaultrine}"

FLOORS="$ROOT/bench/floors"
OUT="$ROOT/build-bench/floors"
mkdir -p "$OUT"
cc -O2 -o "$OUT/mapwait" "$FLOORS/mapwait.c" -lX11
cmake -S "$FLOORS/bareqt-widgets" -B "$OUT/bareqt-widgets" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$OUT/bareqt-widgets" >/dev/null

WORK="$(mktemp -d)"
cleanup() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/store" "$WORK/plain" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"
awk 'BEGIN {
    print "name,url,username,password"
    for (i = 0; i < 1000; i++)
        printf "Site number %d,https://site%d.example.com/login,user%d,Pw%dxY7z\n", i, i, i, i
}' >"$WORK/entries.csv"
echo "correct horse battery staple" >"$WORK/key"
"$ROOT/build-bench/vaultrine-cli" --dir "$WORK/store" import "$WORK/entries.csv" \
    <"$WORK/key" >/dev/null
awk 'BEGIN {
    for (i = 0; i < 1000; i++)
        printf "Site number %d|user%d|Pw%dxY7z|https://site%d.example.com/login\r\n", i, i, i, i
}' >"$WORK/plain/Data.Raw.txt"

start_xvfb 60 99 1024x768 || { echo "Xvfb did not start" >&2; exit 1; }
# One start of each first, untimed, so that both read their files from the cache.
"$OUT/mapwait" Password "$VAULTRINE" --dir "$WORK/store" >/dev/null
"$OUT/mapwait" Vaultrine "$VAULTRINE" --dir "$WORK/plain" >/dev/null
"$OUT/mapwait" Vaultrine "$OUT/bareqt-widgets/bareqtwidgets" >/dev/null
windows=()
dialogs=()
floors=()
for _ in $(seq "$RUNS"); do
    floors+=("$("$OUT/mapwait" Vaultrine "$OUT/bareqt-widgets/bareqtwidgets")")
    windows+=("$("$OUT/mapwait" Vaultrine "$VAULTRINE" --dir "$WORK/plain")")
    dialogs+=("$("$OUT/mapwait" Password "$VAULTRINE" --dir "$WORK/store")")
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
floor="$(median "${floors[@]}")"
echo "Window start, exec to mapped, ms (runs: main window ${windows[*]}; password dialog"
echo "${dialogs[*]}; floor ${floors[*]})"
echo "start, figure, floor, ratio"
row() { awk -v s="$1" -v a="$2" -v b="$floor" 'BEGIN { printf "%s, %.1f, %.1f, %.3f\n", s, a, b, a / b }'; }
row "main window" "$(median "${windows[@]}")"
row "password dialog" "$(median "${dialogs[@]}")"
