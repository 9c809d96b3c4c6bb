#!/bin/sh
# A movie its decoder cannot keep up with, in a window: 1920 x 1080 at 30
# frames a second, about 5 MiB a second, a keyframe every 64 frames, shown
# from the first frame while three busy loops of the same priority run on the
# one core the player is given. What the window shows is read off the screen
# (the movie's pictures tell their frame in a band of bars) about twenty
# times a second: the pictures come in order, never one past the movie's
# last, none changes once the movie's clock has ended, none stands still
# longer than a keyframe's distance and half a second while the movie plays
# (64 frames at 30 a second and 0.5 s: 2,633 ms), and none lags the clock
# (as the picture that came most nearly on time tells it) by more than that
# and a keyframe's decode on a core shared four ways (half a second more).
#   movie_lag_window.sh PLAYER MAKER READER WORK
# Exit 77 (skipped) when xdotool or taskset is missing.
set -u
PLAYER=$1
MAKER=$2
READER=$3
WORK=$4
command -v xdotool >/dev/null 2>&1 || exit 77
command -v taskset >/dev/null 2>&1 || exit 77
rm -rf "$WORK"
mkdir -p "$WORK/write"
"$MAKER" "$WORK/game/Data" 60 --timed-movie 6 >/dev/null || exit 1
printf 'Start=0\r\nWindowModeFlag=1\r\n' >"$WORK/write/Game.ini"

# The last core, the player and, from its window's first moment, three busy
# loops on it (the player's threads get a quarter of the core, its decoder
# held to a share of that while the game waits for it: far below the 0.4 of
# a core the movie needs); all bounded in time, so that a run that goes
# wrong leaves nothing spinning.
core=$(($(nproc) - 1))
loop=
env VORN_HEADLESS=0 VORN_WRITE_DIR="$WORK/write" SDL_AUDIODRIVER=dummy LANG=C \
  taskset -c "$core" "$PLAYER" "$WORK/game" >"$WORK/out" 2>"$WORK/err" &
pid=$!
finish() {
  kill "$pid" $loop 2>/dev/null
  wait "$pid" 2>/dev/null
  for l in $loop; do wait "$l" 2>/dev/null; done
}
. "$(dirname "$0")/game_window.sh"
find_window "$pid" 60
need_window "no window"
for k in 1 2 3; do
  timeout 12 taskset -c "$core" sh -c 'while :; do :; done' &
  loop="$loop $!"
done
# The movie stands at the screen's top left, 633 pixels wide (a third of its
# width); its band of bars is its top 45 rows.
read_looks 0 20 630 9

# When the movie's clock was at 0, as told by the picture that came most
# nearly on time: each picture's first look, past the first picture (shown
# from the open, before the clock runs).
awk -v bound=2633 -v lagBound=3133 -v last=179 '
  $2 >= 0 {
    n++
    ms[n] = $1
    frame[n] = $2
    if ($2 > 0 && (n == 1 || $2 != frame[n - 1])) {
      start = $1 - $2 * 1000 / 30
      if (!found || start < best) best = start
      found = 1
    }
  }
  END {
    if (!found) { print "no moving picture of the movie was ever read"; exit 1 }
    end = best + last * 1000 / 30
    bad = 0
    changed = ms[1]
    for (i = 1; i <= n; i++) {
      if (frame[i] > last) { printf "at %d ms frame %d, past the last\n", ms[i], frame[i]; bad = 1 }
      if (i > 1 && frame[i] < frame[i - 1]) { printf "at %d ms frame %d after %d\n", ms[i], frame[i], frame[i - 1]; bad = 1 }
      if (i > 1 && frame[i] != frame[i - 1]) {
        changed = ms[i]
        # Nothing of the movie is shown once its clock has ended (a look
        # or two of room for the screen to show the last picture).
        if (ms[i] > end + 150) { printf "at %d ms frame %d, after the end at %d ms\n", ms[i], frame[i], end; bad = 1 }
      }
      if (ms[i] > end) continue
      lag = ms[i] - frame[i] * 1000 / 30 - best
      if (lag > lagBound) { printf "at %d ms frame %d lags %d ms\n", ms[i], frame[i], lag; bad = 1 }
      # A picture that stood before the clock ran (from the show) is
      # judged from the start of the clock.
      if (ms[i] - (changed > best ? changed : best) > bound) { printf "at %d ms frame %d has stood since %d ms\n", ms[i], frame[i], changed; bad = 1 }
    }
    printf "%d looks, the clock at 0 at %d ms, the last frame read %d\n", n, best, frame[n]
    exit bad
  }' "$WORK/looks"
