#!/bin/sh
# The X server goes away while the first start-up box waits, before the game's
# window exists (a damaged Game.dat; the server runs no window manager, so the
# player draws the box in a window of its own). The start-up ends as the box's
# answer would (exit code 1), with the player's own word of the lost display,
# not Xlib's line and its exit() from inside the call that met the loss.
# Usage: display_lost_first_box.sh PLAYER MAKER WORK. Exit 77 (skipped) without Xvfb.
command -v Xvfb >/dev/null 2>&1 || exit 77
player=$1
maker=$2
work=$3
rm -rf "$work"
mkdir -p "$work/write"
"$maker" "$work/game/Data" 60 >/dev/null || exit 1
truncate -s 50 "$work/game/Data/BasicData/Game.dat" || exit 1
( cd "$work/game" && find . -type f | sort | xargs cksum ) >"$work/game-before.txt"

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 1200); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; kill $xvfb; exit 1; }

DISPLAY=":$(cat "$work/display")" VORN_HEADLESS=0 VORN_WRITE_DIR="$work/write" SDL_AUDIODRIVER=dummy LANG=C \
    timeout 60 "$player" "$work/game" >"$work/out.txt" 2>&1 &
run=$!
# The display goes once the box's window stands on it (a busy machine may
# take long to open it).
for i in $(seq 600); do
    DISPLAY=":$(cat "$work/display")" xdotool search --name "Read Error" >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 1
kill $xvfb
wait $run
code=$?
cat "$work/out.txt"
fail=0
[ $code -eq 2 ] || { echo "exit code $code, expected 2 as a start-up without a display (124: still waiting when killed)"; fail=1; }
grep -q "Game.dat is damaged" "$work/out.txt" || { echo "the box was not shown"; fail=1; }
grep -q "the display was lost" "$work/out.txt" || { echo "no word of the lost display"; fail=1; }
[ "$(grep -c "vorn-player: the display was lost" "$work/out.txt")" -le 1 ] || { echo "the loss was told twice"; fail=1; }
grep -q "X connection to\|XIO:" "$work/out.txt" && { echo "Xlib's own report of the loss"; fail=1; }
grep -q "Sanitizer\|runtime error" "$work/out.txt" && { echo "a sanitizer report"; fail=1; }
# The game folder as it was; in the write folder only the settings the
# start-up writes before it opens the window, whole, the start guard cleared.
( cd "$work/game" && find . -type f | sort | xargs cksum ) >"$work/game-after.txt"
cmp -s "$work/game-before.txt" "$work/game-after.txt" || { echo "the game folder changed"; fail=1; }
[ "$(ls -A "$work/write")" = "Game.ini" ] || { echo "files written: $(ls -A "$work/write")"; fail=1; }
grep -q "^Start=0" "$work/write/Game.ini" || { echo "the settings were not written whole"; fail=1; }
exit $fail
