#!/bin/sh
# The X server goes away under a playing game: the player ends through its
# normal shutdown (its settings written, the start guard cleared), says that
# the display was lost, and no sanitizer finds anything on the way out.
# Usage: display_lost.sh PLAYER GAME WORK. Exit 77 (skipped) without Xvfb.
command -v Xvfb >/dev/null 2>&1 || exit 77
player=$1
game=$2
work=$3
rm -rf "$work"
mkdir -p "$work/write"

Xvfb -displayfd 3 -screen 0 800x600x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 1200); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; kill $xvfb; exit 1; }

DISPLAY=":$(cat "$work/display")" VORN_HEADLESS=0 VORN_RENDERER= VORN_FRAMES=1000000 VORN_WRITE_DIR="$work/write" \
    timeout 60 "$player" -f "$game" >"$work/out.txt" 2>&1 &
run=$!
# Playing once its settings are written at start; then the display goes.
for i in $(seq 900); do [ -f "$work/write/Game.ini" ] && break; sleep 0.1; done
sleep 3
# On a virtual display (no direct rendering) the window presents without GL:
# Mesa's software GL driver that meets the lost connection in the middle of a
# present crashes the player now and then in an optimised build, before any
# shutdown. The driver the player has loaded shows that without waiting for the
# unlucky run.
player_pid=$(cat /proc/$run/task/$run/children 2>/dev/null | cut -d' ' -f1)
gl=$(grep -E -o '[^/]*(_dri\.so|libGLX_[a-z]+\.so|libEGL_[a-z]+\.so)' "/proc/$player_pid/maps" 2>/dev/null | sort -u | tr '\n' ' ')
kill $xvfb
wait $run
code=$?
cat "$work/out.txt"
fail=0
[ $code -eq 0 ] || { echo "exit code $code, expected 0"; fail=1; }
grep -q "the display was lost" "$work/out.txt" || { echo "no word of the lost display"; fail=1; }
grep -q "Sanitizer\|runtime error" "$work/out.txt" && { echo "a sanitizer report"; fail=1; }
grep -q "^Start=0" "$work/write/Game.ini" || { echo "the settings were not written by the shutdown"; fail=1; }
[ -z "$gl" ] || { echo "the window presents through a GL driver: $gl"; fail=1; }
exit $fail
