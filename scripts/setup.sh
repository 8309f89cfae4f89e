#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the tools and the game need.
# Idempotent: quiet when everything is there; runs apt-get update only when something is missing.
# Run by a user other than root it installs through sudo; where there is no sudo it names the command
# to run as root and exits with status 1.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache lld clang libclang-rt-14-dev strace
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  libsdl2-dev libpng-dev libjpeg-dev zlib1g-dev
  libogg-dev libvorbis-dev libtheora-dev
  libfreetype-dev libfontconfig-dev libmpg123-dev libbullet-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  xvfb xauth
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  fonts-ipafont-gothic
  imagemagick netpbm libjpeg-turbo-progs python3-pil python3-fonttools xfonts-shinonome
  vorbis-tools sox
)
packages+=("$@") # what a caller needs beside these (scripts/fixture_tools.sh)

# One query of the package database for all of them; a package it does not know is missing too.
declare -A installed=()
while read -r name want ok state; do
  [ "$want $ok $state" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

# Installing needs root: as root apt-get runs here, otherwise through sudo; without sudo the user is
# told what to run as root. The front end is set through env, as sudo drops the caller's environment.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: missing ${missing[*]}; as root, run: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo "${as_root[@]}")
fi
echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
