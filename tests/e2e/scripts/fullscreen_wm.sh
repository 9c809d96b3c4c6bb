#!/bin/sh
# Under a window manager (openbox), the player's window moved by the user
# comes back to that place when F11 switches full screen on and off again.
# Runs on a virtual display of its own; exit 77 (skipped) when openbox or xdotool is missing.
#   fullscreen_wm.sh PLAYER MAKER WORK
set -u
PLAYER=$1
MAKER=$2
WORK=$3
command -v openbox >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 || exit 77
rm -rf "$WORK"
mkdir -p "$WORK/write"
"$MAKER" "$WORK/game/Data" 60 >/dev/null || exit 1
printf 'Start=0\r\nWindowModeFlag=1\r\n' >"$WORK/write/Game.ini"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1
env VORN_HEADLESS=0 VORN_WRITE_DIR="$WORK/write" SDL_AUDIODRIVER=dummy LANG=C \
  "$PLAYER" "$WORK/game" >"$WORK/out" 2>"$WORK/err" &
pid=$!
fail=0
# The game's window, once it is shown.
. "$(dirname "$0")/game_window.sh"
find_window "$pid" 20
position() { xdotool getwindowgeometry "$w" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p'; }
# Each key is held for a moment, as a person presses it.
press() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; sleep 2; }
if [ -z "$w" ]; then
  echo "the game's window did not appear"
  fail=1
else
  sleep 2
  xdotool windowmove --sync "$w" 301 220
  sleep 1
  before=$(position)
  xdotool windowactivate --sync "$w" 2>/dev/null
  xdotool windowfocus --sync "$w" 2>/dev/null
  press F11
  during=$(position)
  press F11
  after=$(position)
  if [ "$during" = "$before" ]; then
    echo "F11 did not make the window full screen (it stayed at $before)"
    fail=1
  elif [ "$after" != "$before" ]; then
    echo "back from full screen the window stands at $after, not at $before where it stood"
    fail=1
  fi
fi
kill -9 "$pid" 2>/dev/null
kill "$wm" 2>/dev/null
wait "$pid" 2>/dev/null
[ "$fail" -eq 0 ] || cat "$WORK/err"
exit $fail
