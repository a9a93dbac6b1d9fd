#!/bin/sh
# Builds and runs every benchmark (each bench/<name>.cpp is the program bench-<name>; each
# bench/<name>.py, such as the score server under load, runs as it is), prints
# one table of their figures and ratios, and compares each ratio with bench/baseline.txt: a ratio
# more than 25 % worse than its baseline is flagged WORSE and the script exits with status 1; a
# figure the baseline does not know yet is listed as new. The table and every program's output
# are kept in build/bench/results.
#   tools/bench.sh                    measure and compare
#   tools/bench.sh --update-baseline  measure and make the ratios measured now the baseline
set -e
cd "$(dirname "$0")/.."
case "${1:-}" in
    ''|--update-baseline) ;;
    *) echo "usage: $0 [--update-baseline]" >&2; exit 2 ;;
esac
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
programs=""
targets=""
for src in bench/*.cpp; do
    name=bench-$(basename "$src" .cpp)
    targets="$targets $name"
    programs="$programs build/bench/$name"
done
for script in bench/*.py; do
    programs="$programs $script"
done
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHORDVOLT_TESTS=ON >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target $targets
exec python3 tools/bench_table.py ${1:-} bench/baseline.txt build/bench/results $programs
