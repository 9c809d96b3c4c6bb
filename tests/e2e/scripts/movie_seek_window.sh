#!/bin/sh
# A movie shown and sought to 5 s in the command after its show, in a window:
# 1920 x 1080 at 30 frames a second, eight seconds, a keyframe every 64, its
# pictures telling their frame in a band of bars (the keyframe before the
# place is frame 128, the place frame 150). What the window shows is read off
# the screen about twenty times a second: the first picture of the movie is
# of the place sought or after it, never the keyframe before the place nor a
# picture between (the map's dark ground reads as frame 0, so frame 0 tells
# nothing); the pictures come in order, none past the movie's last (239);
# and the movie plays on from there (a picture past frame 190 is read).
#   movie_seek_window.sh PLAYER MAKER READER WORK
# Exit 77 (skipped) when xdotool is missing.
set -u
PLAYER=$1
MAKER=$2
READER=$3
WORK=$4
command -v xdotool >/dev/null 2>&1 || exit 77
rm -rf "$WORK"
mkdir -p "$WORK/write"
"$MAKER" "$WORK/game/Data" 60 --timed-movie 8 --movie-seek 5000 >/dev/null || exit 1
printf 'Start=0\r\nWindowModeFlag=1\r\n' >"$WORK/write/Game.ini"

env VORN_HEADLESS=0 VORN_WRITE_DIR="$WORK/write" SDL_AUDIODRIVER=dummy LANG=C \
  "$PLAYER" "$WORK/game" >"$WORK/out" 2>"$WORK/err" &
pid=$!
finish() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
. "$(dirname "$0")/game_window.sh"
find_window "$pid" 60
need_window "no window"
# The movie stands at the screen's top left, 633 pixels wide (a third of its
# width); its band of bars is its top 45 rows. It is shown three seconds
# into the game and plays three seconds from the place.
read_looks 0 20 630 12

awk -v place=150 -v last=239 -v later=190 '
  $2 > 0 {
    n++
    if (n == 1) {
      first = $2
      if ($2 < place) { printf "at %d ms frame %d, before the place sought\n", $1, $2; bad = 1 }
    }
    if (n > 1 && $2 < prev) { printf "at %d ms frame %d after %d\n", $1, $2, prev; bad = 1 }
    if ($2 > last) { printf "at %d ms frame %d, past the last\n", $1, $2; bad = 1 }
    if ($2 > later) on = 1
    prev = $2
  }
  END {
    if (n == 0) { print "no picture of the movie was ever read"; exit 1 }
    if (!on) { printf "the movie never played on past frame %d (the last read %d)\n", later, prev; bad = 1 }
    printf "%d looks, the first frame read %d, the last %d\n", n, first, prev
    exit bad
  }' "$WORK/looks"
