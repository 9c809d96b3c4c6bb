#!/bin/sh
# ./play with a stand-in build tool, on a copy of the source tree in a folder
# of its own: what it builds, in which folder, and as whom the build and the
# game run.
#   play_accounts.sh path/to/play WORK
# The stand-in `cmake` records each call (the account and the arguments) and
# writes stand-ins of the player and the demo's writer; the stand-in player
# records the account it runs as. Needs the superuser and the account
# `nobody` (exit 77, skipped, without them).
set -eu
PLAY=$1
WORK=$2
SOURCE=$(cd "$(dirname "$PLAY")" && pwd)

if [ "$(id -u)" -ne 0 ] || ! id -u nobody >/dev/null 2>&1 || ! command -v runuser >/dev/null 2>&1; then
  echo "skipped: needs the superuser, the account nobody and runuser"
  exit 77
fi

fail() {
  echo "FAIL: $*" >&2
  for f in "$WORK"/*.log "$WORK"/*.err; do
    [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }
  done
  exit 1
}

rm -rf "$WORK"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
chmod 755 "$WORK"

# The stand-in build tool, first on PATH.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/cmake" <<'EOF'
#!/bin/sh
echo "$(id -un) $*" >>"$CMAKE_LOG"
if [ "$1" = "-S" ]; then
  # cmake -S SOURCE -B BUILD ...: configure
  mkdir -p "$4" && : >"$4/build.ninja"
elif [ "$1" = "--build" ]; then
  mkdir -p "$2/src/app" "$2/tools" || exit 1
  : >>"$2/.ninja_log" || exit 1
  printf '#!/bin/sh\necho "$(id -un) $*" >>"$PLAYER_LOG"\n' >"$2/src/app/vorn-player"
  printf '#!/bin/sh\nmkdir -p "$2/BasicData" && : >"$2/BasicData/Game.dat"\n' >"$2/tools/vorn-make-demo"
  chmod 755 "$2/src/app/vorn-player" "$2/tools/vorn-make-demo"
fi
EOF
chmod 755 "$WORK/bin/cmake"
export PATH="$WORK/bin:$PATH"
export CMAKE_LOG="$WORK/cmake.log" PLAYER_LOG="$WORK/player.log"
: >"$CMAKE_LOG"
: >"$PLAYER_LOG"
chmod 666 "$CMAKE_LOG" "$PLAYER_LOG"
unset VORN_BUILD_DIR SUDO_USER XDG_CACHE_HOME || true

# A copy of the source tree's scripts: the default build folder is its own.
tree() {
  mkdir -p "$1/scripts"
  cp "$PLAY" "$1/play"
  cp "$SOURCE/scripts/install-deps.sh" "$1/scripts/"
  cp "$SOURCE/scripts/game-folder.sh" "$1/scripts/"
}
mkdir -p "$WORK/here"
chmod 755 "$WORK/here"

# 1. Plain ./play builds the player, the demo's writer and every tool the
# README names, and plays the demo as the one who started it.
tree "$WORK/own"
(cd "$WORK/here" && "$WORK/own/play") 2>"$WORK/own.err" || fail "./play as root: exit $?"
build=$(grep -- "--build $WORK/own/build/release" "$CMAKE_LOG" | tail -n 1)
[ -n "$build" ] || fail "./play did not build in build/release"
for target in vorn-player vorn-make-demo vorn-inspect vorn-pack vorn-make-game vorn-make-walk; do
  echo "$build" | grep -q -- " $target\\b" || fail "./play does not build $target"
done
[ "$(tail -n 1 "$PLAYER_LOG")" = "root $WORK/own/build/release/demo" ] || fail "the demo did not run as root"

# 2. Through sudo: the packages as root, then the build and the game as the
# user who called sudo, in that user's own source tree.
: >"$CMAKE_LOG"
: >"$PLAYER_LOG"
tree "$WORK/users"
chown -R nobody "$WORK/users"
(cd "$WORK/here" && SUDO_USER=nobody "$WORK/users/play") 2>"$WORK/sudo.err" || fail "sudo ./play: exit $?"
grep -q "building and playing as nobody" "$WORK/sudo.err" || fail "sudo ./play does not say whom it plays as"
[ -s "$CMAKE_LOG" ] || fail "sudo ./play built nothing"
if grep -v "^nobody " "$CMAKE_LOG" >/dev/null; then fail "sudo ./play built as root"; fi
[ "$(cat "$PLAYER_LOG")" = "nobody $WORK/users/build/release/demo" ] || fail "sudo ./play did not play as nobody"
[ -z "$(find "$WORK/users" -user root)" ] || fail "sudo ./play left files owned by root: $(find "$WORK/users" -user root)"

# 3. A second account on a tree whose build/release root made: the build goes
# to the account's cache, and a line says so.
: >"$CMAKE_LOG"
: >"$PLAYER_LOG"
mkdir -p "$WORK/cache"
chown nobody "$WORK/cache"
(cd "$WORK/here" && runuser -u nobody -- env XDG_CACHE_HOME="$WORK/cache" "$WORK/own/play") 2>"$WORK/second.err" ||
  fail "./play as a second account: exit $?"
hash=$(printf '%s' "$WORK/own" | sha256sum | cut -c1-12)
cache="$WORK/cache/vorn-player/build-$hash"
grep -q "building in $cache" "$WORK/second.err" || fail "./play does not say where the second account builds"
grep -q "^nobody --build $cache " "$CMAKE_LOG" || fail "the second account did not build in its cache"
[ "$(cat "$PLAYER_LOG")" = "nobody $cache/demo" ] || fail "the second account did not play its own demo"
echo "ok"
