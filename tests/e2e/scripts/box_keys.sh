#!/bin/sh
# A box the player shows in a window on an X server without a window manager
# answers real key presses (Return, Space, Escape) sent to the display, as a
# person at the keyboard sends them. Runs on a virtual display of its own (no window manager).
#   box_keys.sh PLAYER MAKER WORK
# Exit 77 (skipped) when xdotool is missing.
set -u
PLAYER=$1
MAKER=$2
WORK=$3
command -v xdotool >/dev/null 2>&1 || exit 77
rm -rf "$WORK"
mkdir -p "$WORK"
# A game whose start map is missing: the player says so in a box once its
# window is open, and ends with exit code 1 when the box is answered.
"$MAKER" "$WORK/game/Data" 60 >/dev/null || exit 1
rm "$WORK/game/Data/MapData/Map000.mps"
fail=0
for key in Return space Escape; do
  rm -rf "$WORK/write"
  env VORN_HEADLESS=0 VORN_WRITE_DIR="$WORK/write" SDL_AUDIODRIVER=dummy LANG=C \
    "$PLAYER" "$WORK/game" >"$WORK/$key.out" 2>"$WORK/$key.err" &
  pid=$!
  # The box's text goes to stderr as it is shown; give the window a moment to draw it.
  i=0
  while ! grep -q "Map000.mps" "$WORK/$key.err" && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
  sleep 1
  # The pointer away from every window: the key must reach the box anyway.
  xdotool mousemove 0 0
  xdotool key "$key"
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$key: the box did not answer the key"
    kill -9 "$pid"
    fail=1
  fi
  wait "$pid"
  rc=$?
  if [ "$fail" -eq 0 ] && [ "$rc" -ne 1 ]; then
    echo "$key: exit $rc, expected 1 (the missing map ends the run once the box is answered)"
    fail=1
  fi
  if [ "$fail" -ne 0 ]; then
    cat "$WORK/$key.err"
    break
  fi
done
exit $fail
