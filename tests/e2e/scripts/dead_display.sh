#!/bin/sh
# The player in a window when the display named does not answer: no server
# there, a dead Wayland socket, a server that refuses the connection. Each must
# end at once with exit code 2 and a message that names the display.
#   dead_display.sh PLAYER GAME WORK
# Exit 77 (skipped) when Xvfb or xauth is missing.
set -u
PLAYER=$1
GAME=$2
WORK=$3
command -v Xvfb >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1 || exit 77
rm -rf "$WORK"
mkdir -p "$WORK/run" "$WORK/write"
chmod 700 "$WORK/run"
fail=0

# A display number nobody serves: neither its socket nor its lock exists.
free_display() {
  n=$1
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo "$n"
}

# run NAME EXPECTED_TEXT ENV...: (env's arguments: -u options first) the player must end within the bound with
# exit 2, name the display on stderr, and not claim that none is set.
run() {
  name=$1
  want=$2
  shift 2
  start=$(date +%s)
  env "$@" VORN_HEADLESS=0 VORN_WRITE_DIR="$WORK/write" XDG_RUNTIME_DIR="$WORK/run" SDL_AUDIODRIVER=dummy \
    timeout 30 "$PLAYER" "$GAME" >"$WORK/$name.out" 2>"$WORK/$name.err"
  rc=$?
  took=$(($(date +%s) - start))
  if [ "$rc" -ne 2 ]; then
    echo "$name: exit $rc after ${took}s, expected 2 at once (124: still running when killed)"
    fail=1
  elif [ "$took" -gt 20 ]; then
    echo "$name: took ${took}s to give up"
    fail=1
  fi
  if ! grep -q -- "$want" "$WORK/$name.err"; then
    echo "$name: stderr does not name the display ($want)"
    fail=1
  fi
  if [ "$(grep -c "does not answer" "$WORK/$name.err")" -ne 1 ]; then
    echo "$name: the reason is not given exactly once"
    fail=1
  fi
  if grep -q "neither DISPLAY nor WAYLAND_DISPLAY is set" "$WORK/$name.err"; then
    echo "$name: says no display is set while one is"
    fail=1
  fi
  if [ "$fail" -ne 0 ]; then
    cat "$WORK/$name.err"
  fi
}

# No server at all, X and Wayland both named.
n=$(free_display 77)
run no-server "DISPLAY=:$n" DISPLAY=":$n" WAYLAND_DISPLAY=vorn-no-such-socket
run dead-wayland "WAYLAND_DISPLAY=vorn-no-such-socket" -u DISPLAY WAYLAND_DISPLAY=vorn-no-such-socket

# A server that wants a cookie the player does not have.
n=$(free_display 120)
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$WORK/server.auth" add ":$n" . "$cookie" 2>/dev/null
Xvfb ":$n" -auth "$WORK/server.auth" -screen 0 320x240x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
server=$!
i=0
while [ ! -e "/tmp/.X11-unix/X$n" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
run refused "DISPLAY=:$n" -u WAYLAND_DISPLAY DISPLAY=":$n" XAUTHORITY="$WORK/no-cookie"
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $fail
