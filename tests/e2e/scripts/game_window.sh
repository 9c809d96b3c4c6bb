# Sourced by the window scripts: starts the player on $WORK/game with a fresh
# write folder whose Game.ini holds WindowModeFlag=$1, in the background, its
# output in $WORK/$case.out and .err, and waits for its window. Sets pid, and
# w to the window (empty when none appeared within 30 s).
start_game() {
  rm -rf "$WORK/write"
  mkdir -p "$WORK/write"
  printf 'Start=0\r\nWindowModeFlag=%s\r\n' "$1" >"$WORK/write/Game.ini"
  env VORN_HEADLESS=0 VORN_WRITE_DIR="$WORK/write" SDL_AUDIODRIVER=dummy LANG=C \
    "$PLAYER" "$WORK/game" >"$WORK/$case.out" 2>"$WORK/$case.err" &
  pid=$!
  w=
  i=0
  while [ -z "$w" ] && [ $i -lt 150 ]; do
    sleep 0.2
    w=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
    i=$((i + 1))
  done
}
