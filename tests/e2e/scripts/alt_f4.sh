#!/bin/sh
# Alt+F4 on the game's window ends the game through its normal shutdown (exit
# 0, the settings written again at the end), without a window manager (the
# virtual display runs none; F4 alone would step the window size) and under
# one (openbox, which takes the chord for its own close).
#   alt_f4.sh PLAYER MAKER WORK
# Exit 77 (skipped) when xdotool is missing; the window manager's case is left
# out when openbox is.
set -u
PLAYER=$1
MAKER=$2
WORK=$3
command -v xdotool >/dev/null 2>&1 || exit 77
rm -rf "$WORK"
mkdir -p "$WORK"
"$MAKER" "$WORK/game/Data" 60 >/dev/null || exit 1
fail=0
. "$(dirname "$0")/game_window.sh"

run() {
  case=$1
  start_game 1
  if [ -z "$w" ]; then
    echo "$case: the game's window did not appear"
    fail=1
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  # Playing: the settings written at start go, so only the shutdown can
  # bring them back.
  sleep 1
  rm -f "$WORK/write/Game.ini"
  before=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: //p')
  xdotool windowactivate "$w" 2>/dev/null
  xdotool windowfocus "$w" 2>/dev/null
  sleep 0.3
  xdotool keydown alt+F4
  sleep 0.1
  xdotool keyup alt+F4
  # The game ends within moments; the bound only keeps a game that goes on
  # from holding the run.
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.2; i=$((i + 1)); done
  if kill -0 "$pid" 2>/dev/null; then
    after=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: //p')
    echo "$case: the game goes on after Alt+F4 (its window was $before, now $after)"
    fail=1
    kill -9 "$pid" 2>/dev/null
  fi
  wait "$pid"
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "$case: exit code $code, expected 0"
    fail=1
  fi
  if ! grep -q "^Start=0" "$WORK/write/Game.ini" 2>/dev/null; then
    echo "$case: the shutdown did not write Game.ini"
    fail=1
  fi
  if grep -q "Sanitizer\|runtime error" "$WORK/$case.err"; then
    echo "$case: a sanitizer report"
    fail=1
  fi
  [ "$fail" -eq 0 ] || cat "$WORK/$case.err"
}

run bare
if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  sleep 1
  run openbox
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
fi
exit $fail
