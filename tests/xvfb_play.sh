#!/bin/sh
# End-to-end play under a virtual X server: assembles a game folder with a short generated song
# in a group folder and a plain stage, starts chordvolt there and, with real key events, goes
# from the main menu through Play, the song list and its folder, the stage menu, the set-up
# screen and the song to the result screen, back to the song list (on the song just played)
# and out to the main menu, then quits. Screenshots of every screen land in the work folder.
#   xvfb_play.sh <chordvolt binary> <data folder> <work folder> <source folder>
set -u

if [ "${1:-}" = "--inside" ]; then
    inside=1
    shift
else
    inside=0
fi
bin=$1
data=$2
work=$3
src=$4
# The game runs in its own folder: every path is made absolute first.
for v in bin data work src; do
    eval "p=\$$v"
    case $p in /*) ;; *) eval "$v=\$PWD/\$p" ;; esac
done

fail() {
    echo "xvfb_play: $*" >&2
    exit 1
}

if [ "$inside" = 0 ]; then
    for tool in xvfb-run xdotool import oggenc python3; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (tools/install-deps.sh installs it)"
    done
    rm -rf "$work"
    mkdir -p "$work/game" || fail "cannot create $work/game"
    [ -d "$data" ] && cp -r "$data"/. "$work/game/"
    cp "$bin" "$work/game/chordvolt" || fail "cannot copy $bin"
    mkdir -p "$work/game/songs/Demo" "$work/game/stage/Plain"
    python3 "$src/tests/make_flow_song.py" "$work/game/songs/Demo/Flow Demo" 10 ||
        fail "cannot generate the song"
    # A stage whose script draws nothing: the stage menu then has something to offer.
    printf 'function draw()\nend\n' >"$work/game/stage/Plain/stage.lua"
    unset SDL_VIDEODRIVER
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
    first=$((100 + $(od -An -N2 -tu2 /dev/urandom) % 800))
    exec xvfb-run -a -n "$first" -s "-screen 0 1280x960x24 -noreset" sh "$0" --inside "$bin" "$data" "$work" "$src"
fi

pid=""
win=""

shot() {
    timeout 10 import -window "$win" "$work/$1.png" 2>/dev/null || echo "xvfb_play: screenshot $1 failed" >&2
    sleep 1
}

# A short tap: the desktop layer reports a key pressed and released between two frames as
# held for one frame, so it is never lost, and it is far too short to repeat on a machine whose
# frames come slowly.
key() {
    xdotool keydown "$1"
    sleep 0.05
    xdotool keyup "$1"
    sleep 0.5
}

alive() {
    kill -0 "$pid" 2>/dev/null
}

# How many pixels of a one-pixel column near the right edge have the colour $1 (an
# ImageMagick "srgb(r,g,b)" text): the menus' green bar and the result screen's dark green
# panel reach that far, text and icons do not.
column_count() {
    timeout 10 import -window "$win" -crop "1x${HEIGHT}+$((WIDTH - 30))+0" txt:- 2>/dev/null |
        grep -c "$1"
}

# The highlighted row of a main-menu style list (-1 without a bar).
bar_row() {
    timeout 10 import -window "$win" -crop "1x${HEIGHT}+$((WIDTH - 30))+0" txt:- 2>/dev/null |
        awk -F'[,:]' -v h="$HEIGHT" '/srgb\(25,255,25\)/ { if (first == "") first = $2; last = $2 }
            END { if (first == "") print -1; else printf "%d\n", ((first + last) / 2 / h - 0.28) / 0.1 + 0.5 }'
}

# Waits up to $2 half-seconds for the colour $1 in the right-hand column.
wait_for_colour() {
    i=0
    while [ "$(column_count "$1")" -lt 20 ]; do
        alive || fail "the game ended while waiting for $3"
        i=$((i + 1))
        [ $i -lt "$2" ] || fail "no $3 after $(($2 / 2)) seconds"
        sleep 0.5
    done
}

cd "$work/game" || fail "no game folder"
./chordvolt >"$work/game.stdout" 2>"$work/game.stderr" &
pid=$!
i=0
while [ $i -lt 150 ] && [ -z "$win" ]; do
    alive || break
    win=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1)
    [ -z "$win" ] && sleep 0.1
    i=$((i + 1))
done
[ -n "$win" ] || { cat "$work/game.stderr" >&2; fail "no game window appeared"; }
xdotool windowfocus "$win" 2>/dev/null
eval "$(xdotool getwindowgeometry --shell "$win")"
i=0
while [ "$(bar_row)" != 0 ]; do
    alive || fail "the game ended before the main menu"
    i=$((i + 1))
    [ $i -lt 60 ] || fail "no main menu after 30 seconds"
    sleep 0.5
done
sleep 0.5

# Play: the song list shows the group folder; Return opens it, Return picks the song.
key Return
sleep 1
shot song_list
key Return
sleep 1
shot song_list_folder
key Return
sleep 1.5
shot stage_menu
# The stage menu's first row picks a stage at random.
key Return
sleep 1.5
shot setup
key Return          # join
sleep 0.5
shot setup_joined
key Return          # "Ready!"
sleep 0.5
shot loading
sleep 3
shot play
# Nobody plays the notes: the player fails or the song ends; either way the results follow.
wait_for_colour 'srgb(12,128,12)' 120 "result screen"
sleep 0.5
shot results
key Return
sleep 1.5
shot song_list_after
# Back out of the folder and out of the song list: the main menu again, "Play" highlighted.
key Escape
sleep 1
key Escape
sleep 1.5
alive || fail "the game ended after the song list"
[ "$(bar_row)" = 0 ] || fail "not back on the main menu's Play after the song list"
shot main_menu_after

# Quit: up from "Play" to the fourth row, confirm.
key Up
sleep 0.5
[ "$(bar_row)" = 3 ] || fail "Up from Play did not reach Quit"
key Return
i=0
status=""
while [ $i -lt 100 ]; do
    if ! alive; then
        wait "$pid"
        status=$?
        break
    fi
    sleep 0.1
    i=$((i + 1))
done
[ -n "$status" ] || { kill "$pid" 2>/dev/null; fail "the game did not end after Quit"; }
[ "$status" -eq 0 ] || { cat "$work/game.stderr" >&2; fail "exit status $status, expected 0"; }
echo "xvfb_play: played a song from the main menu to the results and back, quit with 0"
echo "xvfb_play: screenshots in $work"
