#!/usr/bin/env bash
# Times the desktop start beside its floor: from exec to the first window
# mapped, Vaultrine on a sealed store of 1,000 entries (its first window is
# the master-password dialog, titled "Password") against bareqt-widgets (a
# window with the main window's kinds of controls and no logic, titled
# "Vaultrine"). Both run alternately under Xvfb, timed by mapwait; prints the
# medians and their ratio. Usage: bench/window_start.sh [RUNS] (default 9);
# VAULTRINE=path times another build of the program instead.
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
mkdir -p "$WORK/store" "$WORK/runtime"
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

start_xvfb 60 99 1024x768 || { echo "Xvfb did not start" >&2; exit 1; }
# One start of each first, untimed, so that both read their files from the cache.
"$OUT/mapwait" Password "$VAULTRINE" --dir "$WORK/store" >/dev/null
"$OUT/mapwait" Vaultrine "$OUT/bareqt-widgets/bareqtwidgets" >/dev/null
figures=()
floors=()
for _ in $(seq "$RUNS"); do
    figures+=("$("$OUT/mapwait" Password "$VAULTRINE" --dir "$WORK/store")")
    floors+=("$("$OUT/mapwait" Vaultrine "$OUT/bareqt-widgets/bareqtwidgets")")
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
figure="$(median "${figures[@]}")"
floor="$(median "${floors[@]}")"
echo "Window start, exec to mapped, ms (runs: vaultrine ${figures[*]}; floor ${floors[*]})"
echo "figure, floor, ratio"
awk -v a="$figure" -v b="$floor" 'BEGIN { printf "%.1f, %.1f, %.3f\n", a, b, a / b }'
