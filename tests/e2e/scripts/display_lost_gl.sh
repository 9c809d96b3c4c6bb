#!/bin/sh
# The X server goes away under a game that presents through GL (the
# accelerated renderer, on Xvfb Mesa's software GL): each try ends through the
# normal shutdown with the message, exit code 0 and its settings written, and
# no sanitizer report. A driver that meets the lost connection in the middle
# of a present crashes in some tries only, so the run is repeated; the game
# plays in full screen on a large screen, so presents take most of its time
# and the loss is met inside one more often.
# Usage: display_lost_gl.sh PLAYER GAME WORK TRIES. Exit 77 (skipped) without
# Xvfb or xdotool (which tells when the window is up), or when no GL driver could be had (the window then presents in
# software, which display_lost.sh covers).
command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 || exit 77
player=$1
game=$2
work=$3
tries=$4
rm -rf "$work"
fail=0
gl_seen=0

for try in $(seq "$tries"); do
  dir="$work/$try"
  mkdir -p "$dir/write"
  printf 'Start=0\r\nWindowModeFlag=0\r\n' >"$dir/write/Game.ini"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xvfb=$!
  for i in $(seq 1200); do [ -s "$dir/display" ] && break; sleep 0.1; done
  [ -s "$dir/display" ] || { echo "try $try: Xvfb did not start"; kill $xvfb; exit 1; }
  DISPLAY=":$(cat "$dir/display")" VORN_HEADLESS=0 VORN_RENDERER=accelerated VORN_FRAMES=1000000 \
    VORN_WRITE_DIR="$dir/write" timeout 120 "$player" -f "$game" >"$dir/out.txt" 2>&1 &
  run=$!
  # Playing: its window is up (the loss is watched from then on), or at
  # least it runs; then the display goes.
  sleep 1
  player_pid=$(cut -d' ' -f1 /proc/$run/task/$run/children 2>/dev/null)
  for i in $(seq 600); do
    DISPLAY=":$(cat "$dir/display")" xdotool search --onlyvisible --pid "$player_pid" >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 3
  # The settings written at start go: only the shutdown can bring them back.
  rm -f "$dir/write/Game.ini"
  grep -q -E '(_dri\.so|libGLX_[a-z]+\.so|libEGL_[a-z]+\.so)' "/proc/$player_pid/maps" 2>/dev/null && gl_seen=1
  kill $xvfb
  wait $run
  code=$?
  wait $xvfb 2>/dev/null
  bad=0
  [ $code -eq 0 ] || { echo "try $try: exit code $code, expected 0"; bad=1; }
  grep -q "the display was lost" "$dir/out.txt" || { echo "try $try: no word of the lost display"; bad=1; }
  grep -q "Sanitizer\|runtime error" "$dir/out.txt" && { echo "try $try: a sanitizer report"; bad=1; }
  grep -q "^Start=0" "$dir/write/Game.ini" || { echo "try $try: the settings were not written"; bad=1; }
  if [ $bad -ne 0 ]; then
    cat "$dir/out.txt"
    fail=1
  fi
done
[ $fail -eq 0 ] && [ $gl_seen -eq 0 ] && { echo "no GL driver was loaded: nothing presented through GL"; exit 77; }
exit $fail
