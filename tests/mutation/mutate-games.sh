#!/usr/bin/env bash
# A short mutation run: damages every file kind of a game made by our own
# writers (the demo game, and the same game with its BasicData folder packed
# into a data archive), a save the demo game writes itself (loaded from the
# title in the damaged run), and a CSV file that a small game imports every
# frame; plays each damaged game headless with the sanitizer build under a
# time limit, and counts what went wrong:
#   - a sanitizer report (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer),
#   - a run over its time limit,
#   - a file written outside the game folder and the write folder.
# Not part of ./test; run it by hand after ./test has built build/test:
#
#   tests/mutation/mutate-games.sh [RUNS] [SECONDS] [SEED]
#
# RUNS damaged games (default 60), SECONDS each (default 60), SEED for the
# damage (default the time). Failing games are kept under the work folder it
# names at the end; the exit code is 1 when anything failed.
set -uo pipefail
cd "$(dirname "$0")/../.."

RUNS=${1:-60}
LIMIT=${2:-60}
SEED=${3:-$(date +%s)}
BUILD=${VORN_BUILD_DIR:-build/test}
PLAYER=$BUILD/src/app/vorn-player
MAKE_DEMO=$BUILD/tools/vorn-make-demo
MAKE_GAME=$BUILD/tools/vorn-make-game
PACK=$BUILD/tools/vorn-pack
FRAMES=${VORN_MUTATION_FRAMES:-180}
for tool in "$PLAYER" "$MAKE_DEMO" "$MAKE_GAME" "$PACK"; do
  if [[ ! -x $tool ]]; then
    echo "missing $tool: run ./test first (or set VORN_BUILD_DIR)" >&2
    exit 2
  fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vorn-mutation-XXXXXX")
RANDOM=$((SEED % 32768))

# The program folder: a link to the player (or a copy), so that a write beside
# the program shows up there.
mkdir -p "$WORK/prog"
ln "$PLAYER" "$WORK/prog/vorn-player" 2>/dev/null || cp "$PLAYER" "$WORK/prog/vorn-player"

"$MAKE_DEMO" "$WORK/base/loose" >/dev/null || { echo "vorn-make-demo failed" >&2; exit 2; }
cp -r "$WORK/base/loose" "$WORK/base/packed"
"$PACK" "$WORK/base/packed/BasicData" "$WORK/base/packed/BasicData.vorn" >/dev/null ||
  { echo "vorn-pack failed" >&2; exit 2; }
rm -r "$WORK/base/packed/BasicData"

# A save of the demo game, written by the game itself: two steps down the road,
# read the sign, choose "Save the journey". Damaged copies are put in the write
# folder and loaded from the title (X continues).
SAVE_INPUT="@5 key Z down\n@7 key Z up\n@40 key Down down\n@70 key Down up\n@100 key Left down\n@102 key Left up\n"
SAVE_INPUT+="@140 key Z down\n@142 key Z up\n@260 key Z down\n@262 key Z up\n"
SAVE_INPUT+="@380 key Z down\n@382 key Z up\n@500 key Z down\n@502 key Z up\n"
printf "$SAVE_INPUT" >"$WORK/save-input.txt"
printf "# no input\n" >"$WORK/no-input.txt"
printf "@5 key X down\n@7 key X up\n@100 key Z down\n@102 key Z up\n" >"$WORK/continue-input.txt"
mkdir -p "$WORK/base/save" "$WORK/savecwd"
(cd "$WORK/savecwd" && VORN_HEADLESS=1 VORN_FRAMES=640 VORN_INPUT="$WORK/save-input.txt" \
  VORN_WRITE_DIR="$WORK/base/save" SDL_AUDIODRIVER=dummy LANG=C ASAN_OPTIONS=detect_leaks=0 \
  timeout -k 5 600 "$WORK/prog/vorn-player" -f "$WORK/base/loose/" >"$WORK/save-run.txt" 2>&1)
rm -rf "$WORK/savecwd"
if [[ ! -f $WORK/base/save/Save/SaveData01.sav ]]; then
  echo "the demo game wrote no save; save mutations are left out (see $WORK/save-run.txt)" >&2
  rm -rf "$WORK/base/save"
fi

# A small game that imports mut.csv into the BGM list every frame, and the
# file: a header line, then rows of numbers, quoted texts with doubled quotes,
# names of sound files, and an empty field.
"$MAKE_GAME" "$WORK/base/csv" --csv-import mut.csv >/dev/null || { echo "vorn-make-game failed" >&2; exit 2; }
{
  printf '\xEF\xBB\xBF"name","volume","pitch","loop",\r\n'
  for ((row = 0; row < 20; row++)); do
    printf '"BGM/tune%d.ogg",%d,%d,"say ""%d""",\r\n' "$row" $((row * 5)) $((100 + row)) "$row"
  done
  printf ',,,,\r\n'
} >"$WORK/base/csv/mut.csv"

# Every file of both games is a target. The runs go round the file kinds
# (extensions) in turn and take a file of that kind at random, so the many
# images do not crowd out the one archive.
mapfile -t TARGETS < <(cd "$WORK/base" && find . -type f | sed 's|^\./||' | sort)
mapfile -t KINDS < <(printf '%s\n' "${TARGETS[@]}" | sed 's|.*\.||' | sort -u)

rand32() { echo $(((RANDOM << 17) ^ (RANDOM << 2) ^ (RANDOM & 3))); }

put_byte() {  # file offset value
  printf "\\x$(printf %02x "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

put_int() {  # file offset value (little-endian int32)
  local v=$3 i
  for i in 0 1 2 3; do
    put_byte "$1" $(($2 + i)) $(((v >> (8 * i)) & 255))
  done
}

# Damages one file in one of five ways; prints what it did.
mutate() {
  local file=$1 size kind at n i
  size=$(stat -c %s "$file")
  kind=$((RANDOM % 5))
  if ((size == 0)); then kind=4; fi
  case $kind in
    0)  # a few random bytes
      n=$((1 + RANDOM % 8))
      for ((i = 0; i < n; i++)); do put_byte "$file" $(($(rand32) % size)) $((RANDOM % 256)); done
      echo "bytes x$n" ;;
    1)  # cut short
      at=$(($(rand32) % size))
      truncate -s "$at" "$file"
      echo "cut at $at" ;;
    2)  # a count or size made huge, negative or zero
      at=$(($(rand32) % size))
      ((at > size - 4)) && at=$((size > 4 ? size - 4 : 0))
      local values=(2147483647 4294967295 0 65536 16777216 2147483648)
      put_int "$file" "$at" "${values[$((RANDOM % ${#values[@]}))]}"
      echo "int at $at" ;;
    3)  # one bit
      at=$(($(rand32) % size))
      local old
      old=$(od -An -tu1 -j "$at" -N1 "$file" | tr -d ' ')
      put_byte "$file" "$at" $((old ^ (1 << (RANDOM % 8))))
      echo "bit at $at" ;;
    4)  # emptied
      : >"$file"
      echo "emptied" ;;
  esac
}

declare -A RUNS_BY_EXT=() FAIL_BY_EXT=()
sanitizer=0 timeouts=0 outside=0 crashes=0 total=0
declare -A EXITS=()
started=$(date +%s)

for ((run = 0; run < RUNS; run++)); do
  want=${KINDS[$((run % ${#KINDS[@]}))]}
  mapfile -t same < <(printf '%s\n' "${TARGETS[@]}" | grep -E "\.${want}\$")
  target=${same[$((RANDOM % ${#same[@]}))]}
  game_kind=${target%%/*}
  rel=${target#*/}
  dir="$WORK/run"
  rm -rf "$dir"
  mkdir -p "$dir/write" "$dir/cwd"
  input=$WORK/no-input.txt
  if [[ $game_kind == save ]]; then
    # The save goes into the write folder of the demo game; the run continues it.
    cp -r "$WORK/base/loose" "$dir/game"
    cp -r "$WORK/base/save/." "$dir/write/"
    what=$(mutate "$dir/write/$rel")
    input=$WORK/continue-input.txt
  else
    cp -r "$WORK/base/$game_kind" "$dir/game"
    what=$(mutate "$dir/game/$rel")
  fi
  before=$(cd "$WORK" && find . -path ./run -prune -o -print | sort)

  rc=0
  (cd "$dir/cwd" &&
    VORN_HEADLESS=1 VORN_FRAMES=$FRAMES VORN_WRITE_DIR="$dir/write" VORN_INPUT="$input" SDL_AUDIODRIVER=dummy LANG=C \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    timeout -k 5 "$LIMIT" "$WORK/prog/vorn-player" -f "$dir/game/" >"$dir/out.txt" 2>&1) || rc=$?
  total=$((total + 1))
  EXITS[$rc]=$((${EXITS[$rc]:-0} + 1))
  ext=$want
  RUNS_BY_EXT[$ext]=$((${RUNS_BY_EXT[$ext]:-0} + 1))

  problem=""
  if grep -qE "Sanitizer|runtime error" "$dir/out.txt"; then
    problem="sanitizer"; sanitizer=$((sanitizer + 1))
  elif ((rc == 124 || rc == 137)); then
    problem="time limit"; timeouts=$((timeouts + 1))
  elif ((rc > 128)); then
    problem="signal $((rc - 128))"; crashes=$((crashes + 1))
  fi
  after=$(cd "$WORK" && find . -path ./run -prune -o -print | sort)
  stray=$(cd "$dir" && find . -mindepth 1 -maxdepth 1 ! -name game ! -name write ! -name cwd ! -name out.txt;
          cd "$dir/cwd" && find . -mindepth 1 | head -5)
  if [[ $before != "$after" || -n $stray ]]; then
    problem="${problem:+$problem, }written outside"; outside=$((outside + 1))
  fi
  if [[ -n $problem ]]; then
    FAIL_BY_EXT[$ext]=$((${FAIL_BY_EXT[$ext]:-0} + 1))
    keep="$WORK/failures/$run"
    mkdir -p "$keep"
    cp -r "$dir/game" "$dir/write" "$dir/out.txt" "$keep/"
    echo "run $run: $game_kind/$rel ($what): $problem (exit $rc)"
  fi
done

elapsed=$(($(date +%s) - started))
echo
echo "mutation run: $total damaged games, seed $SEED, ${LIMIT}s limit, $FRAMES frames, ${elapsed}s in all"
echo "  sanitizer reports: $sanitizer"
echo "  over the time limit: $timeouts"
echo "  other crashes: $crashes"
echo "  written outside the game and write folders: $outside"
printf "  exit codes:"
for rc in $(printf '%s\n' "${!EXITS[@]}" | sort -n); do printf " %s x%s" "$rc" "${EXITS[$rc]}"; done
echo
printf "  runs by file kind:"
for ext in $(printf '%s\n' "${!RUNS_BY_EXT[@]}" | sort); do
  printf " %s %s" "$ext" "${RUNS_BY_EXT[$ext]}"
  [[ -n ${FAIL_BY_EXT[$ext]:-} ]] && printf " (%s failed)" "${FAIL_BY_EXT[$ext]}"
done
echo
rm -rf "$WORK/run" "$WORK/base"
if ((sanitizer + timeouts + crashes + outside > 0)); then
  echo "  failing games kept in $WORK/failures"
  exit 1
fi
rm -rf "$WORK"
exit 0
