#!/usr/bin/env bash
# Sets up, builds and runs the game on the demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh
# A build folder of its own: the game and the tools need none of the test-only packages.
cmake -S "$root" -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF >/dev/null
cmake --build build/run -j "$(nproc)" --target quillon
exec build/run/game/quillon "$@"
