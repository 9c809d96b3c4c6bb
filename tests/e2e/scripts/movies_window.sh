#!/bin/sh
# Four looping movies played in a window, their pictures decoded on their own
# threads while the frames go on without them: the player shows them for
# 180 frames (three seconds, nearly a loop of each), ends in order and leaves
# nothing in its error log; under the sanitizers, a use of a movie's decoder
# after it went, or of a picture after its graph went, ends the run.
# Runs on a virtual display of its own (no window manager).
#   movies_window.sh PLAYER MAKER WORK
set -u
PLAYER=$1
MAKER=$2
WORK=$3
rm -rf "$WORK"
mkdir -p "$WORK"
"$MAKER" "$WORK/game/Data" 60 --movies 4 --movie-size 320x176 >/dev/null || exit 1
env VORN_HEADLESS=0 VORN_FRAMES=180 VORN_WRITE_DIR="$WORK/write" SDL_AUDIODRIVER=dummy LANG=C \
  "$PLAYER" "$WORK/game" >"$WORK/out" 2>"$WORK/err"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "exit $rc, expected 0"
  cat "$WORK/err"
  exit 1
fi
if [ -e "$WORK/write/Game_ErrorLog.txt" ]; then
  echo "the error log says:"
  cat "$WORK/write/Game_ErrorLog.txt"
  exit 1
fi
exit 0
