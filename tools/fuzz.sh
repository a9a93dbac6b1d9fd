#!/bin/sh
# Longer fuzzing than the test command's: builds the fuzz targets (clang, address and
# undefined-behaviour sanitizers) and runs every one of them for MINUTES minutes, one after the
# other. Each target's corpus grows from run to run outside git, in CORPUS_DIR (default
# ~/.cache/chordvolt/fuzz-corpus); logs and failing inputs land in build-fuzz/logs. Exits with
# status 1 when any target found a crash, a leak or a hang.
#   tools/fuzz.sh MINUTES [CORPUS_DIR]
set -e
cd "$(dirname "$0")/.."
case "${1:-}" in
    ''|*[!0-9]*|0) echo "usage: $0 MINUTES [CORPUS_DIR]   (MINUTES: a whole number, at least 1)" >&2; exit 2 ;;
esac
minutes=$1
corpus=${2:-${XDG_CACHE_HOME:-$HOME/.cache}/chordvolt/fuzz-corpus}
./tools/install-deps.sh test
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCHORDVOLT_FUZZ=ON -DCHORDVOLT_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)"
echo "corpus: $corpus"
exec ./tools/run_fuzzers.sh $((minutes * 60)) build-fuzz/logs "$corpus" build-fuzz/tests/fuzz-*
