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

# packed_beside FOLDER: when FOLDER is not there, is called Data or BasicData
# (in any letter case) and a data archive of its name lies beside it (a file,
# no link), prints that archive's name as spelled on the disk, as the player
# does when it points at the folder to name instead.
packed_beside() {
  local LC_ALL=C
  local d=$1 name parent ext entry want
  while [ "${#d}" -gt 1 ] && [ "${d%/}" != "$d" ]; do d=${d%/}; done
  [ -e "$d" ] && return 1
  name=${d##*/}
  case ${name,,} in
    data|basicdata) ;;
    *) return 1 ;;
  esac
  parent=$(dirname -- "$d")
  [ -d "$parent" ] || return 1
  for ext in $GAME_ARCHIVE_EXTS; do
    # The name as it was given first, then any other letter case, the first
    # in byte order.
    if [ -f "$parent/$name.$ext" ] && [ ! -L "$parent/$name.$ext" ]; then
      printf '%s\n' "$name.$ext"
      return 0
    fi
    want=${name,,}.$ext
    for entry in "$parent"/*; do
      [ -f "$entry" ] && [ ! -L "$entry" ] || continue
      entry=${entry##*/}
      if [ "${entry,,}" = "$want" ]; then
        printf '%s\n' "$entry"
        return 0
      fi
    done
  done
  return 1
}
