#!/usr/bin/env bash
# ./play's check of a game folder, without a build: the same rule as the
# player's layout check (tests/shell/GameFoldersTest.cpp), names in any letter
# case, no link taken for a data folder or an archive, nothing beside a
# missing folder counted.
#   play_is_game.sh path/to/scripts/game-folder.sh
set -u
. "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

folder() { mkdir -p "$work/$1"; }
file() { mkdir -p "$(dirname "$work/$1")" && printf 'x' > "$work/$1"; }
link() { mkdir -p "$(dirname "$work/$2")" && ln -s "$1" "$work/$2"; }

folder Root/Data/BasicData
folder Lower/data/BasicData
folder Upper/DATA
file Packed/Data.vorn
file PackedLower/data.vorn
file PackedUpper/DATA.VORN
file OtherExt/Data.pak
folder Flat/BasicData
folder FlatLower/basicdata
file FlatPacked/BASICDATA.vorn
folder Empty
file NotAnArchive/Data.txt
file PlainFile/Data
folder outside/BasicData
link ../outside Linked/Data
link ../Packed/Data.vorn LinkedArchive/Data.vorn
link ../outside/BasicData LinkedBasic/BasicData
link Root RootLink

failed=0
check() {
  local want=$1 name=$2 got=no
  if is_game "$work/$name"; then got=yes; fi
  if [ "$got" != "$want" ]; then
    echo "is_game $name: $got, expected $want" >&2
    failed=1
  fi
}
check yes Root
check yes Root/Data
check yes Lower
check yes Lower/data
check yes Upper
check yes Packed
check yes PackedLower
check yes PackedUpper
check yes OtherExt
check yes Flat
check yes FlatLower
check yes FlatPacked
check yes RootLink
check no Empty
check no Missing
check no Packed/Data
check no NotAnArchive
check no PlainFile
check no Linked
check no LinkedArchive
check no LinkedBasic
check no Root/Data/BasicData

# A missing data folder with its archive beside it: the archive to point at,
# as the player names it (any letter case, no link, nothing for other names
# or for a folder that is there).
file PackedTwo/data.PAK
file PackedTwo/Other.vorn
link ../Packed/Data.vorn LinkedOnly/Data.vorn
beside() {
  local want=$1 name=$2 got
  got=$(packed_beside "$work/$name") || got=-
  if [ "$got" != "$want" ]; then
    echo "packed_beside $name: '$got', expected '$want'" >&2
    failed=1
  fi
}
beside Data.vorn Packed/Data
beside Data.vorn Packed/Data/
beside Data.vorn Packed/DATA
beside DATA.VORN PackedUpper/Data
beside data.PAK PackedTwo/Data
beside - PackedTwo/Other
beside - PackedTwo/Missing
beside - LinkedOnly/Data
beside - Root/Data
beside - Empty/Data
beside - Missing/Data
exit $failed
