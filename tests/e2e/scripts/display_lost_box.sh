#!/bin/sh
# The X server goes away while the player's window shows a box waiting for an
# answer (a drawn one: the server runs no window manager). No answer can come:
# the box stands cancelled and the player ends as after it, through its normal
# shutdown, saying that the display was lost, instead of waiting for ever.
# Usage: display_lost_box.sh PLAYER MAKER WORK. Exit 77 (skipped) without Xvfb.
command -v Xvfb >/dev/null 2>&1 || exit 77
player=$1
maker=$2
work=$3
rm -rf "$work"
mkdir -p "$work/write"
# A game whose start map is missing: the player says so in a box once its
# window is open, and ends with exit code 1 when the box is answered.
"$maker" "$work/game/Data" 60 >/dev/null || exit 1
rm "$work/game/Data/MapData/Map000.mps"

Xvfb -displayfd 3 -screen 0 800x600x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 1200); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; kill $xvfb; exit 1; }

DISPLAY=":$(cat "$work/display")" VORN_HEADLESS=0 VORN_WRITE_DIR="$work/write" SDL_AUDIODRIVER=dummy LANG=C \
    timeout 60 "$player" "$work/game" >"$work/out.txt" 2>&1 &
run=$!
# The box's text goes to stderr as it is shown; then the display goes.
for i in $(seq 300); do grep -q "Map000.mps" "$work/out.txt" && break; sleep 0.1; done
sleep 1
kill $xvfb
wait $run
code=$?
cat "$work/out.txt"
fail=0
[ $code -eq 1 ] || { echo "exit code $code, expected 1 as after the box (124: still waiting when killed)"; fail=1; }
grep -q "the display was lost" "$work/out.txt" || { echo "no word of the lost display"; fail=1; }
grep -q "Sanitizer\|runtime error" "$work/out.txt" && { echo "a sanitizer report"; fail=1; }
grep -q "^Start=0" "$work/write/Game.ini" || { echo "the settings were not written by the shutdown"; fail=1; }
exit $fail
