#!/usr/bin/env bash
# Builds the game, the tools and the demo's install folder, records that folder in the profile
# store, puts a menu entry for the game in place, and starts the game in a window in the folder
# the profile store names.
#   scripts/run.sh            build, record, install the menu entry, start
#   scripts/run.sh --launch   only start (what the menu entry runs)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/run"
key='Software\Quillon\Demo'

launch() {
  # The install folder is the one the store names, whoever recorded it. When none is recorded or
  # it has gone, the game starts all the same: with no terminal to read, its own box tells the
  # player that it is not installed, and it ends with a failure status.
  local folder=""
  folder=$("$build/tools/profile/profile" get "$key" 'Install folder' path 2>/dev/null) || folder=""
  if [ -z "$folder" ] || [ ! -d "$folder" ]; then
    echo "run.sh: no install folder is recorded under $key, or it has gone; run scripts/run.sh" >&2
    folder="$build/demo/install"
    [ -d "$folder" ] || folder="$build/game"
  fi
  cd "$folder"
  exec "$build/game/quillon"
}

if [ "${1:-}" = "--launch" ]; then
  launch
fi

bash scripts/setup.sh
# A build folder of its own: the game and the tools need none of the test-only packages.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillon demo profile

profile="$build/tools/profile/profile"
"$profile" set "$key" 'Install folder' path "$build/demo/install"
"$profile" set "$key" Type dword 1

# The menu entry of the desktop, which starts the game the same way.
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
desktop="$apps/quillon-demo.desktop"
sed -e "s|@RUN@|$root/scripts/run.sh|g" -e "s|@FOLDER@|$build/demo/install|g" \
  "$root/demo/quillon-demo.desktop.in" >"$desktop.tmp"
mv "$desktop.tmp" "$desktop"

launch
