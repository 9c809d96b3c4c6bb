# Sourced by the window scripts.

# Waits up to $2 seconds for a visible window of process $1; sets w to it
# (empty when none appeared in time).
find_window() {
  w=
  i=0
  while [ -z "$w" ] && [ $i -lt $(($2 * 10)) ]; do
    sleep 0.1
    w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
    i=$((i + 1))
  done
}

# Fails the script, saying $1, when find_window found no window (the
# script's own finish ends the run first).
need_window() {
  [ -n "$w" ] && return 0
  finish
  echo "$1"
  cat "$WORK/err"
  exit 1
}

# Reads the movie's pictures off the window into $WORK/looks ($READER, given
# the window and then the arguments), then ends the run (the script's own
# finish); fails the script when the reader fails.
read_looks() {
  "$READER" "$w" "$@" >"$WORK/looks" 2>"$WORK/reader.err"
  rc=$?
  finish
  if [ "$rc" -ne 0 ]; then
    echo "the reader failed ($rc)"
    cat "$WORK/reader.err"
    exit 1
  fi
}

# Starts the player on $WORK/game with a fresh write folder whose Game.ini
# holds WindowModeFlag=$1, in the background, its output in $WORK/$case.out
# and .err, and waits for its window. Sets pid, and w to the window (empty
# when none appeared within 30 s).
start_game() {
  rm -rf "$WORK/write"
  mkdir -p "$WORK/write"
  printf 'Start=0\r\nWindowModeFlag=%s\r\n' "$1" >"$WORK/write/Game.ini"
  env VORN_HEADLESS=0 VORN_WRITE_DIR="$WORK/write" SDL_AUDIODRIVER=dummy LANG=C \
    "$PLAYER" "$WORK/game" >"$WORK/$case.out" 2>"$WORK/$case.err" &
  pid=$!
  find_window "$pid" 30
}
