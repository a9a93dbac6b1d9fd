#!/bin/sh
# Records the regression replays of the demo songs anew: for each song in data/songs, a perfect
# run of Guitar Expert by the auto-player and a run that lets go after 20 seconds and fails,
# into tests/replays/<song>-perfect.cvr and <song>-failed.cvr, with the results each replays to
# in tests/replays/results.txt. Run it after building (build/tools/chordvolt-inspect, or the
# inspector given as the first argument) when a deliberate change of the rules has changed the
# scores, and commit what it writes.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
inspect=${1:-$root/build/tools/chordvolt-inspect}
out=$root/tests/replays
mkdir -p "$out"
results=$out/results.txt.new
: > "$results"
for dir in "$root"/data/songs/*/; do
    song=$(basename "$dir")
    for run in perfect failed; do
        file=$song-$run.cvr
        if [ "$run" = failed ]; then
            set -- --let-go-at 20000
        else
            set --
        fi
        json=$("$inspect" play "$dir" --instrument guitar --difficulty expert "$@" \
               --record "$out/$file")
        printf '%s %s\n' "$file" "$json" >> "$results"
    done
done
mv "$results" "$out/results.txt"
echo "recorded $(wc -l < "$out/results.txt") replays into $out"
