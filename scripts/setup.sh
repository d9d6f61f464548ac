#!/usr/bin/env bash
# Installs the Debian packages that building and running the game need; with --test also those
# that only the tests use. Does nothing when all of them are already present.
#   scripts/setup.sh          build and run (scripts/run.sh)
#   scripts/setup.sh --test   build, run and test (scripts/test.sh)
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libsdl2-dev libx11-dev libasound2-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-dejavu-core fonts-wqy-microhei
  libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libjson-c-dev libvorbis-dev libogg-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  zenity
)
test_packages=(
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  xvfb xauth xdotool x11-utils openbox sox vorbis-tools ffmpeg
)

case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: scripts/setup.sh [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
