#!/bin/sh
# F11 tapped (pressed and let go at once, as xdotool's key does) four times
# while a 1920 x 1080 movie plays in the player's window under a window
# manager (openbox), the player on two cores with a busy loop of the same
# priority on LOOPS of them (the machine besides as it is): each tap
# switches the window to full screen or back within half a second, read
# from the window's _NET_WM_STATE as the window manager sets it (xprop
# -spy, each change stamped as it comes), and no tap is lost or taken twice.
# The release player takes a loop on each core (LOOPS 2) within BOUND 500
# ms; the sanitized build, whose drawing costs it about three times as much
# and whose full-screen frames wait on the X server for a picture four
# times the size, one loop within 1000 ms.
#   f11_movie_window.sh PLAYER MAKER WORK LOOPS BOUND
# Exit 77 (skipped) when openbox, xdotool, xprop, taskset or perl's
# Time::HiRes is missing, or the machine has fewer than two cores.
set -u
PLAYER=$1
MAKER=$2
WORK=$3
LOOPS=$4
BOUND=$5
for tool in openbox xdotool xprop taskset perl; do command -v "$tool" >/dev/null 2>&1 || exit 77; done
perl -MTime::HiRes -e 1 2>/dev/null || exit 77
cores=$(nproc)
[ "$cores" -ge 2 ] || exit 77
rm -rf "$WORK"
mkdir -p "$WORK/write"
# Nine seconds of movie, shown from the game's first frame.
"$MAKER" "$WORK/game/Data" 60 --timed-movie 9 >/dev/null || exit 1
printf 'Start=0\r\nWindowModeFlag=1\r\n' >"$WORK/write/Game.ini"
now() { perl -MTime::HiRes=time -e 'printf "%d\n", time * 1000'; }

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1
pair="$((cores - 2)),$((cores - 1))"
env VORN_HEADLESS=0 VORN_WRITE_DIR="$WORK/write" SDL_AUDIODRIVER=dummy LANG=C \
  taskset -c "$pair" "$PLAYER" "$WORK/game" >"$WORK/out" 2>"$WORK/err" &
pid=$!
loops=
spy=
finish() {
  kill "$pid" $loops $spy 2>/dev/null
  wait "$pid" 2>/dev/null
  for l in $loops $spy; do wait "$l" 2>/dev/null; done
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
}
. "$(dirname "$0")/game_window.sh"
find_window "$pid" 30
need_window "the game's window did not appear"
# A busy loop on each of the player's cores, bounded in time so that a run
# that goes wrong leaves nothing spinning.
for c in $(seq $((cores - LOOPS)) $((cores - 1))); do
  timeout 20 taskset -c "$c" sh -c 'while :; do :; done' &
  loops="$loops $!"
done
xdotool windowactivate --sync "$w" >/dev/null 2>&1
xdotool windowfocus --sync "$w" >/dev/null 2>&1
xprop -spy -id "$w" _NET_WM_STATE | perl -MTime::HiRes=time -ne '$| = 1; printf "%d %d\n", time * 1000, /FULLSCREEN/ ? 1 : 0' >"$WORK/states" &
spy=$!
# The taps fall in the movie's middle, from two seconds after its first
# picture on (the frames that show a movie are another matter).
sleep 2
: >"$WORK/taps"
for tap in 1 2 3 4; do
  now >>"$WORK/taps"
  xdotool key F11
  sleep 1.5
done
finish

# Each tap: the first change to the state it asks for (full screen after the
# first and third, a window after the second and fourth) comes within BOUND
# and before the next tap; the window ends where the fourth tap put it.
awk -v bound="$BOUND" '
  FNR == NR { tap[++taps] = $1; next }
  { at[++n] = $1; full[n] = $2 }
  END {
    bad = 0
    for (t = 1; t <= taps; t++) {
      want = t % 2
      until = t < taps ? tap[t + 1] : tap[t] + 10000
      took = -1
      for (i = 1; i <= n; i++)
        if (at[i] >= tap[t] && at[i] < until && full[i] == want) { took = at[i] - tap[t]; break }
      if (took < 0) { printf "tap %d: the window never went to %s\n", t, want ? "full screen" : "a window"; bad = 1 }
      else if (took > bound) { printf "tap %d: the switch took %d ms\n", t, took; bad = 1 }
      else printf "tap %d: %d ms\n", t, took
    }
    if (n > 0 && full[n] != 0) { print "the window ends in full screen after an even number of taps"; bad = 1 }
    exit bad
  }' "$WORK/taps" "$WORK/states"
rc=$?
[ "$rc" -eq 0 ] || cat "$WORK/err"
exit "$rc"
