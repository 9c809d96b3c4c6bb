#!/bin/sh
# Without a window manager (the virtual display runs none), F11 switches the
# player's window to full screen and back three times: each full screen covers
# the monitor, each window stands where the first did, at its size. A game
# that starts in full screen (WindowModeFlag=0 in Game.ini) does the same from
# its first switch on.
#   fullscreen_bare.sh PLAYER MAKER WORK
# Exit 77 (skipped) when xdotool is missing.
set -u
PLAYER=$1
MAKER=$2
WORK=$3
command -v xdotool >/dev/null 2>&1 || exit 77
rm -rf "$WORK"
mkdir -p "$WORK"
"$MAKER" "$WORK/game/Data" 60 >/dev/null || exit 1
# The virtual display's monitor (virtual-display.sh).
monitor="0,0 1280x1024"
fail=0
pid=
w=
. "$(dirname "$0")/game_window.sh"

# place: "x,y WxH" of the game's window as the X server has it.
place() {
  xdotool getwindowgeometry "$w" 2>/dev/null |
    sed -n 's/.*Position: \([0-9-]*,[0-9-]*\).*/\1/p; s/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p' | paste -sd' '
}

# expect WHAT PLACE: waits for the window to stand at PLACE (the bound only
# keeps a wrong place from hanging the run), then looks once more a moment
# later: a window put elsewhere after it arrived is caught too.
expect() {
  i=0
  while [ "$(place)" != "$2" ] && [ $i -lt 100 ]; do sleep 0.2; i=$((i + 1)); done
  sleep 0.5
  now=$(place)
  if [ "$now" != "$2" ]; then
    echo "$case: $1: the window is $now, expected $2"
    fail=1
  fi
}

# Each key is held for a moment, as a person presses it.
hold() {
  xdotool windowfocus "$w" 2>/dev/null
  xdotool keydown "$1"
  sleep 0.3
  xdotool keyup "$1"
}

# press KEY: F11, pressed again while the window stays where it stood (on a
# loaded machine the X server or the window manager can be slow to act on
# the switch). A press seen twice, or a switch to the wrong place, still
# fails the next expect.
press() {
  before=$(place)
  tries=0
  while :; do
    hold "$1"
    tries=$((tries + 1))
    i=0
    while [ "$(place)" = "$before" ] && [ $i -lt 25 ]; do sleep 0.2; i=$((i + 1)); done
    [ "$(place)" = "$before" ] && [ $tries -lt 3 ] || break
  done
}

start() {
  start_game "$1"
  [ -n "$w" ] || { echo "$case: the game's window did not appear"; fail=1; }
}

stop() {
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ "$fail" -eq 0 ] || cat "$WORK/$case.err"
}

case=window-first
start 1
if [ -n "$w" ]; then
  sleep 1
  window=$(place)
  for n in 1 2 3; do
    press F11
    expect "full screen $n" "$monitor"
    press F11
    expect "window $n" "$window"
  done
fi
stop

case=full-screen-first
if [ "$fail" -eq 0 ]; then
  start 0
  if [ -n "$w" ]; then
    expect "the start" "$monitor"
    for n in 1 2; do
      press F11
      expect "window $n" "$window"
      press F11
      expect "full screen $((n + 1))" "$monitor"
    done
  fi
  stop
fi
exit $fail
