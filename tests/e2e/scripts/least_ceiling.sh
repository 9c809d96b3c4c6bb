#!/bin/sh
# The least memory ceiling the player accepts (the number its refusal of a
# smaller one names) lets every library it starts come up: the demo headless,
# the demo and a MIDI game (its synthesiser and the system's SoundFont loaded
# at start) in a window presented through GL on this display, each playing its
# frames to the end with exit code 0. Run on a virtual display
# (virtual-display.sh); exit 77 (skipped) without a display or a SoundFont.
# Usage: least_ceiling.sh PLAYER MAKE_DEMO MAKE_GAME WORK
[ -n "$DISPLAY" ] || exit 77
player=$1
make_demo=$2
make_game=$3
work=$4
rm -rf "$work"
mkdir -p "$work"
"$make_demo" "$work/demo" >/dev/null || exit 1
"$make_game" "$work/midi" --midi >/dev/null || exit 1

VORN_HEADLESS=1 VORN_MEMORY_MB=1 "$player" -f "$work/demo" >/dev/null 2>"$work/refused.txt"
least=$(sed -n 's/.*VORN_MEMORY_MB must be a size in MiB from \([0-9][0-9]*\) (the least.*/\1/p' "$work/refused.txt")
[ -n "$least" ] || { echo "the refusal names no least:"; cat "$work/refused.txt"; exit 1; }
echo "the least ceiling: $least MiB"

fail=0
run() {
  name=$1
  game=$2
  shift 2
  mkdir -p "$work/$name"
  printf 'Start=0\r\n' >"$work/$name/Game.ini"
  env VORN_WRITE_DIR="$work/$name" VORN_MEMORY_MB="$least" VORN_FRAMES=120 "$@" \
    timeout 120 "$player" -f "$game" >"$work/$name/out.txt" 2>&1
  code=$?
  if [ $code -ne 0 ] || grep -q "Sanitizer\|runtime error\|needs more memory" "$work/$name/out.txt"; then
    echo "$name: exit code $code at $least MiB"
    cat "$work/$name/out.txt"
    fail=1
  fi
}
run demo-headless "$work/demo" VORN_HEADLESS=1
run demo-accelerated "$work/demo" VORN_HEADLESS=0 VORN_RENDERER=accelerated
if [ -f /usr/share/sounds/sf2/FluidR3_GM.sf2 ] || [ -f /usr/share/sounds/sf2/TimGM6mb.sf2 ]; then
  run midi-accelerated "$work/midi" VORN_HEADLESS=0 VORN_RENDERER=accelerated
  grep -q "MIDI is off" "$work/midi-accelerated/out.txt" && { echo "midi: MIDI did not load"; fail=1; }
fi
exit $fail
