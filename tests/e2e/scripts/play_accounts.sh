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
# nobody plays in trees made here, so it must reach them. A build folder below
# a folder closed to other accounts (a checkout in /root or in a private
# temporary folder) is out of its reach: the trees then go to a fresh folder
# in the temporary folder, removed at the end.
if ! runuser -u nobody -- test -x "$WORK"; then
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/vorn-play-accounts.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
  chmod 755 "$WORK"
  if ! runuser -u nobody -- test -x "$WORK"; then
    echo "skipped: the account nobody can reach neither the build folder nor ${TMPDIR:-/tmp}"
    exit 77
  fi
fi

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
  # Builds what is not there yet and says so, as ninja does; nothing when
  # all is built.
  if [ ! -e "$2/src/app/vorn-player" ]; then
    echo "[1/1] Linking CXX executable src/app/vorn-player"
    printf '#!/bin/sh\necho "$(id -un) $*" >>"$PLAYER_LOG"\n' >"$2/src/app/vorn-player"
    printf '#!/bin/sh\nmkdir -p "$2/BasicData" && : >"$2/BasicData/Game.dat"\n' >"$2/tools/vorn-make-demo"
    chmod 755 "$2/src/app/vorn-player" "$2/tools/vorn-make-demo"
  fi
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

# A stand-in sudo: it runs the command as its child with the variables sudo
# sets, so ./play's parent is sudo, as with the real one.
mkdir -p "$WORK/sudo-bin"
printf '#!/bin/sh\nSUDO_USER=nobody SUDO_COMMAND="$*" "$@"\n' >"$WORK/sudo-bin/sudo"
chmod 755 "$WORK/sudo-bin/sudo"

# 2. Through sudo: the packages as root, then the build and the game as the
# user who called sudo, in that user's own source tree.
: >"$CMAKE_LOG"
: >"$PLAYER_LOG"
tree "$WORK/users"
chown -R nobody "$WORK/users"
(cd "$WORK/here" && "$WORK/sudo-bin/sudo" "$WORK/users/play") 2>"$WORK/sudo.err" || fail "sudo ./play: exit $?"
grep -q "building and playing as nobody" "$WORK/sudo.err" || fail "sudo ./play does not say whom it plays as"
[ -s "$CMAKE_LOG" ] || fail "sudo ./play built nothing"
if grep -v "^nobody " "$CMAKE_LOG" >/dev/null; then fail "sudo ./play built as root"; fi
[ "$(cat "$PLAYER_LOG")" = "nobody $WORK/users/build/release/demo" ] || fail "sudo ./play did not play as nobody"
[ -z "$(find "$WORK/users" -user root)" ] || fail "sudo ./play left files owned by root: $(find "$WORK/users" -user root)"

# 2b. A root shell opened with sudo -i or sudo -s keeps SUDO_USER, but this
# ./play was started by the shell, not by sudo: root plays as root, on the
# tree root owns and built, with nothing built as another account.
: >"$CMAKE_LOG"
: >"$PLAYER_LOG"
(cd "$WORK/here" && SUDO_USER=nobody SUDO_COMMAND=/bin/bash sh -c '"$0"; exit $?' "$WORK/own/play") \
  2>"$WORK/sudo-shell.err" || fail "./play in a sudo shell: exit $?"
if grep -q "started through sudo" "$WORK/sudo-shell.err"; then fail "./play in a root shell took the sudo road"; fi
if grep -v "^root " "$CMAKE_LOG" >/dev/null; then fail "./play in a root shell built as another account"; fi
[ "$(cat "$PLAYER_LOG")" = "root $WORK/own/build/release/demo" ] || fail "./play in a root shell did not play as root"
# sudo ./play on a tree the caller does not own is root's own start too.
: >"$CMAKE_LOG"
: >"$PLAYER_LOG"
(cd "$WORK/here" && "$WORK/sudo-bin/sudo" "$WORK/own/play") 2>"$WORK/sudo-root-tree.err" ||
  fail "sudo ./play on root's tree: exit $?"
if grep -q "started through sudo" "$WORK/sudo-root-tree.err"; then fail "sudo ./play on root's tree played as nobody"; fi
[ "$(cat "$PLAYER_LOG")" = "root $WORK/own/build/release/demo" ] || fail "sudo ./play on root's tree did not play as root"

# private FOLDER: a folder of nobody's that no one else may write.
private() {
  [ -d "$1" ] && [ ! -L "$1" ] && [ "$(stat -c %U "$1")" = nobody ] && [ $((0$(stat -c %a "$1") & 022)) -eq 0 ]
}

# 3. A second account on a tree whose build/release root made: the build goes
# to the account's cache, and a line says so when something is built.
: >"$CMAKE_LOG"
: >"$PLAYER_LOG"
mkdir -p "$WORK/cache"
chown nobody "$WORK/cache"
(cd "$WORK/here" && runuser -u nobody -- env XDG_CACHE_HOME="$WORK/cache" "$WORK/own/play") 2>"$WORK/second.err" ||
  fail "./play as a second account: exit $?"
hash=$(printf '%s' "$WORK/own" | sha256sum | cut -c1-12)
cache="$WORK/cache/vorn-player/build-$hash"
[ "$(grep -c "building in $cache\$" "$WORK/second.err")" -eq 1 ] ||
  fail "./play does not say once where the second account builds"
grep -q "^nobody --build $cache " "$CMAKE_LOG" || fail "the second account did not build in its cache"
# The demo played from the cache keeps no saves there: it is played as a
# data folder on its own, whose write folder the player keeps in the user's
# data folder.
[ "$(cat "$PLAYER_LOG")" = "nobody $cache/VornVillage" ] || fail "the second account did not play its own demo"
[ -f "$cache/VornVillage/BasicData/Game.dat" ] || fail "the demo in the cache is not a data folder"
private "$WORK/cache/vorn-player" && private "$cache" || fail "the cache build folder is not the account's alone"
# Nothing to build: no word about where.
: >"$PLAYER_LOG"
(cd "$WORK/here" && runuser -u nobody -- env XDG_CACHE_HOME="$WORK/cache" "$WORK/own/play") 2>"$WORK/second-again.err" ||
  fail "./play as a second account, again: exit $?"
if grep -q "cannot be written" "$WORK/second-again.err"; then fail "./play names its build folder with nothing built"; fi
[ "$(cat "$PLAYER_LOG")" = "nobody $cache/VornVillage" ] || fail "the second account did not play its demo again"
# A demo whose files are gone is written again.
rm -f "$cache/VornVillage/BasicData/Game.dat"
(cd "$WORK/here" && runuser -u nobody -- env XDG_CACHE_HOME="$WORK/cache" "$WORK/own/play") 2>"$WORK/second-demo.err" ||
  fail "./play as a second account with its demo to write again: exit $?"
[ -f "$cache/VornVillage/BasicData/Game.dat" ] || fail "the demo was not written again"

# 4. A cache all accounts may write (as /tmp): a build folder another account
# made there first (open to all, or closed to others: 755), or one that others
# may write, is never built in or run from; a fresh one of the account's own
# is made, and used again next time.
plant() {
  mkdir -p "$1/src/app" "$1/tools" "$1/VornVillage/BasicData"
  printf 'CMAKE_MAKE_PROGRAM:FILEPATH=%s/ninja\n' "$1" >"$1/CMakeCache.txt"
  : >"$1/build.ninja"
  : >"$1/VornVillage/BasicData/Game.dat"
  printf '#!/bin/sh\necho "planted $(id -un) $*" >>"$PLAYER_LOG"\n' >"$1/src/app/vorn-player"
  cp "$1/src/app/vorn-player" "$1/tools/vorn-make-demo"
  chmod -R a+rwX "$1"
  chmod a+x "$1/src/app/vorn-player" "$1/tools/vorn-make-demo"
}
for planted_as in root:777 nobody:777 root:755; do
  owner=${planted_as%:*}
  mode=${planted_as#*:}
  shared="$WORK/shared-$owner-$mode"
  mkdir -p "$shared"
  chmod 1777 "$shared"
  planted="$shared/vorn-player/build-$hash"
  plant "$planted"
  chmod 777 "$shared/vorn-player"
  # Another account's folders no one else may write: only the owner is wrong.
  [ "$mode" = 777 ] || chmod -R go-w "$shared/vorn-player"
  # The folders are the other account's, or the account's own but open to all.
  chown -R "$owner" "$shared/vorn-player"
  for run in first again; do
    : >"$CMAKE_LOG"
    : >"$PLAYER_LOG"
    (cd "$WORK/here" && runuser -u nobody -- env XDG_CACHE_HOME="$shared" "$WORK/own/play") \
      2>"$WORK/shared-$owner-$mode-$run.err" || fail "./play with a shared cache ($owner's, $mode, $run): exit $?"
    if grep -q planted "$PLAYER_LOG" || grep -q -- "--build $planted " "$CMAKE_LOG"; then
      fail "./play built in or ran from a build folder not nobody's alone ($owner's, $mode, $run)"
    fi
    used=$(sed -n 's/^nobody \(.*\)\/VornVillage$/\1/p' "$PLAYER_LOG")
    case "$used" in
      "$shared"/?*) ;;
      *) fail "./play with a shared cache did not play from a folder there ($owner's, $run): '$used'" ;;
    esac
    private "$used" || fail "./play's fresh build folder is not nobody's alone: $used ($owner's, $run)"
    if [ "$run" = first ]; then
      first=$used
      grep -q "building in $used\$" "$WORK/shared-$owner-$mode-$run.err" || fail "./play does not say where it builds"
    else
      [ "$used" = "$first" ] || fail "./play made another build folder on the next start: $first, then $used"
    fi
  done
done
echo "ok"
