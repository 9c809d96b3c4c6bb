#!/usr/bin/env bash
# Installs the Debian packages the player and its tests need. Idempotent: one
# dpkg query for every package, and apt-get runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev
  zlib1g-dev libpng-dev libjpeg-dev libtiff-dev
  libogg-dev libvorbis-dev libopusfile-dev libopus-dev libtheora-dev libyuv-dev
  libcurl4-openssl-dev libssl-dev
  libfluidsynth-dev timgm6mb-soundfont fluid-soundfont-gm
  # The window under a virtual X server (tests, and playing without a desktop).
  xvfb xauth
  # Key presses sent to the virtual display, as a person types them, the X
  # core fonts the system's own message box needs, and a window manager (tests).
  xdotool xfonts-base openbox
  # The names a window manager reads of the window (xprop, tests).
  x11-utils
  # The player's own fonts: it draws its text, and a message box the system
  # cannot show, with these.
  fonts-dejavu-core fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation2
)

# Installed packages, as dpkg knows them: one call for all of them (packages
# dpkg has never heard of are simply not listed, and count as missing).
declare -A installed=()
while read -r name want ok state; do
  if [ "$ok" = ok ] && [ "$state" = installed ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)

missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
