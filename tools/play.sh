#!/bin/sh
# Installs what building and playing need, builds Chordvolt, assembles the game folder ./game
# (ignored by git: settings and high scores are written there; shipped files the player replaced
# there are kept) and starts the game in it.
set -e
cd "$(dirname "$0")/.."
./tools/install-deps.sh play
# A fresh build folder is set up without the tests, whose tools the play set does not install;
# one that tools/test.sh set up keeps them.
tests=""
[ -f build/CMakeCache.txt ] || tests="-DCHORDVOLT_TESTS=OFF"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $tests >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target game
cd game
exec ./chordvolt
