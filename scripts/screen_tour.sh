#!/usr/bin/env bash
# Plays the demo's screen tour headless (the whole-program test ScreenTour in build/release, which
# writes one picture of each screen, the Japanese ones as "*-ja.png", to
# build/release/screen-tour/) and copies the README's pictures from it into docs/screens/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
cmake --build "$build" --target test_game demo
"$build/tests/test_game" --gtest_filter='ScreenTour.*'
mkdir -p docs/screens
rm -f docs/screens/*.png
for shot in title page map save gallery music-ja; do
  cp "$build/screen-tour/$shot.png" docs/screens/
done
