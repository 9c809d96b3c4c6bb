#!/usr/bin/env bash
# Installs the Debian packages the player and its tests need. Idempotent: apt-get
# runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libpixman-1-dev libfreetype-dev libfontconfig-dev
  zlib1g-dev libpng-dev libjpeg-dev libtiff-dev
  libogg-dev libvorbis-dev libopusfile-dev libopus-dev libtheora-dev
  libcurl4-openssl-dev libssl-dev
  xvfb xauth fonts-dejavu-core
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation2
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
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
