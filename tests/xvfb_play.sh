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

# Every wait below is for a state of the game (its window title names the screen that is up),
# never for a fixed time: a game slowed down by the sanitizers or a busy machine takes as long
# as it needs, up to this many seconds per state.
DEADLINE=${XVFB_STATE_DEADLINE:-240}

shot() {
    timeout 10 import -window "$win" "$work/$1.png" 2>/dev/null || echo "xvfb_play: screenshot $1 failed" >&2
}

# A tap: the game keeps a key that went down between two of its frames until the next frame
# reads it, so however slow the game is, the tap is seen once.
key() {
    # Down and up from one xdotool: two processes could be minutes apart on a busy machine,
    # long enough for the menus' key repeat to take the held key as several presses.
    xdotool keydown "$1" keyup "$1"
}

alive() {
    kill -0 "$pid" 2>/dev/null
}

now() {
    date +%s
}

# The screen that is up: the window title "Chordvolt - <screen>".
screen() {
    timeout 10 xdotool getwindowname "$win" 2>/dev/null | sed 's/^Chordvolt - //'
}

# The highlighted row of a main-menu style list (-1 without a bar).
bar_row() {
    timeout 10 import -window "$win" -crop "1x${HEIGHT}+$((WIDTH - 30))+0" txt:- 2>/dev/null |
        awk -F'[,:]' -v h="$HEIGHT" '/srgb\(25,255,25\)/ { if (first == "") first = $2; last = $2 }
            END { if (first == "") print -1; else printf "%d\n", ((first + last) / 2 / h - 0.28) / 0.1 + 0.5 }'
}

# Waits until screen $1 is up (and, when $2 is given, the highlight stands in row $2).
wait_for() {
    limit=$(($(now) + DEADLINE))
    while :; do
        alive || fail "the game ended waiting for $1"
        if [ "$(screen)" = "$1" ]; then
            [ -z "${2:-}" ] && return 0
            [ "$(bar_row)" = "$2" ] && return 0
        fi
        [ "$(now)" -lt "$limit" ] || fail "no $1 after ${DEADLINE}s (screen '$(screen)')"
        sleep 0.2
    done
}

# Waits until the play screen has drawn its neck (the intro starts without it): the green
# strike ring shows in the row of pixels at nine tenths of the window's height.
wait_for_neck() {
    limit=$(($(now) + DEADLINE))
    while :; do
        alive || fail "the game ended waiting for the neck"
        timeout 10 import -window "$win" -crop "${WIDTH}x1+0+$((HEIGHT * 9 / 10))" txt:- 2>/dev/null |
            awk -F'srgb[(]' 'NF > 1 { split($2, c, "[,)]"); if (c[2] > 150 && c[1] < 90 && c[3] < 90) found = 1 }
                END { exit !found }' && return 0
        [ "$(now)" -lt "$limit" ] || fail "no neck on the play screen after ${DEADLINE}s"
        sleep 0.2
    done
}

cd "$work/game" || fail "no game folder"
./chordvolt >"$work/game.stdout" 2>"$work/game.stderr" &
pid=$!
limit=$(($(now) + DEADLINE))
while [ -z "$win" ] && alive && [ "$(now)" -lt "$limit" ]; do
    win=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1)
    [ -z "$win" ] && sleep 0.1
done
[ -n "$win" ] || { cat "$work/game.stderr" >&2; fail "no game window appeared"; }
xdotool windowfocus "$win" 2>/dev/null
eval "$(xdotool getwindowgeometry --shell "$win")"
wait_for "Main menu" 0

# Play: the song list shows the group folder; Return opens it, Return picks the song.
key Return
wait_for "Songs"
shot song_list
key Return
wait_for "Songs: Demo"
shot song_list_folder
key Return
wait_for "Stages"
shot stage_menu
# The stage menu's first row picks a stage at random.
key Return
wait_for "Set-up"
shot setup
key Return          # join
wait_for "Set-up: choosing"
shot setup_joined
key Return          # "Ready!"
wait_for "Playing"
wait_for_neck
shot play
# Nobody plays the notes: the player fails or the song ends; either way the results follow.
wait_for "Results"
shot results
key Return
wait_for "Songs: Demo"
shot song_list_after
# Back out of the folder and out of the song list: the main menu again, "Play" highlighted.
key Escape
wait_for "Songs"
key Escape
wait_for "Main menu" 0
shot main_menu_after

# Quit: up from "Play" to the fourth row, confirm.
key Up
wait_for "Main menu" 3
key Return
limit=$(($(now) + DEADLINE))
while alive && [ "$(now)" -lt "$limit" ]; do
    sleep 0.1
done
alive && { kill "$pid" 2>/dev/null; fail "the game did not end after Quit"; }
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { cat "$work/game.stderr" >&2; fail "exit status $status, expected 0"; }
echo "xvfb_play: played a song from the main menu to the results and back, quit with 0"
echo "xvfb_play: screenshots in $work"
