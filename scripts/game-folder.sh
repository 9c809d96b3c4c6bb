# Sourced by ./play: is_game FOLDER says whether the player takes FOLDER as a
# game, by the player's own rule (src/shell/GameFolders.h), before anything is
# installed or built. A game folder holds BasicData (a data folder on its own)
# or Data (a game's root), each a folder or a data archive (the name and one
# of the archive extensions), in any letter case. A symbolic link inside the
# folder counts as neither: the player never follows one there. A folder that
# is not there holds no game, whatever lies beside it.

# Every extension a data archive may have.
GAME_ARCHIVE_EXTS="vorn data pak bin assets content res resource"

is_game() {
  local LC_ALL=C  # letter case of ASCII letters only, as the player compares names
  local d=$1 entry name
  [ -d "$d" ] || return 1
  for entry in "$d"/*; do
    [ -L "$entry" ] && continue
    name=${entry##*/}
    name=${name,,}
    case $name in
      basicdata|data)
        [ -d "$entry" ] && return 0 ;;
      basicdata.*|data.*)
        [ -f "$entry" ] && [[ " $GAME_ARCHIVE_EXTS " == *" ${name#*.} "* ]] && return 0 ;;
    esac
  done
  return 1
}
