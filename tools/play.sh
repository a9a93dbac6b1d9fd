#!/bin/sh
# Installs what is missing, builds Chordvolt, assembles the game folder ./game (ignored by git:
# settings and high scores are written there) and starts the game in it.
set -e
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target game
cd game
exec ./chordvolt
