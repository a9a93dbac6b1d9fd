#!/bin/sh
# Installs what is missing, builds Chordvolt and runs every test: the plain build, the build with
# the address and undefined-behaviour sanitizers, the thread-sanitizer run of the audio handover,
# the fuzz targets for a bounded time, and a compile of the handheld's device layer.
set -e
cd "$(dirname "$0")/.."
JOBS=$(nproc 2>/dev/null || echo 2)
FUZZ_SECONDS=${FUZZ_SECONDS:-15}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# Each stage says how long the one before it took, and the end lists them all, so a slow stage
# shows up in the CI log at a glance.
STAGE_NAME=""
STAGE_START=$(date +%s)
TIMES=""
endStage() {
    if [ -n "$STAGE_NAME" ]; then
        minutes=$(awk -v s=$(( $(date +%s) - STAGE_START )) 'BEGIN { printf "%.1f", s / 60 }')
        echo "--- $STAGE_NAME: $minutes min"
        TIMES="$TIMES
  $minutes min  $STAGE_NAME"
    fi
}
step() {
    endStage
    STAGE_NAME="$*"
    STAGE_START=$(date +%s)
    echo; echo "=== $* ==="
}

step "install what is missing"
./tools/install-deps.sh test

step "layers: every include points down"
./tools/check_layers.sh

step "build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHORDVOLT_TESTS=ON >/dev/null
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"

step "address and undefined-behaviour sanitizers"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCHORDVOLT_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$JOBS"

step "thread sanitizer (audio thread handover)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DCHORDVOLT_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$JOBS" --target chordvolt_tests
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/chordvolt_tests --gtest_filter='ThreadSafety*'

step "fuzz targets (${FUZZ_SECONDS}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCHORDVOLT_FUZZ=ON -DCHORDVOLT_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz -j "$JOBS"
# Each fuzzer's output stays in build-fuzz/logs; a finding fails the run.
./tools/run_fuzzers.sh "$FUZZ_SECONDS" build-fuzz/logs - build-fuzz/tests/fuzz-*

step "handheld device layer compiles"
cmake -S . -B build-wiz -DCHORDVOLT_WIZ=ON -DCHORDVOLT_TESTS=OFF >/dev/null
cmake --build build-wiz -j "$JOBS" --target chordvolt

endStage
echo; echo "Minutes per stage:$TIMES"
echo; echo "All tests passed."
