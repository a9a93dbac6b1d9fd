#!/bin/sh
# End-to-end start-up under a virtual X server: assembles a game folder, starts chordvolt there,
# drives the main menu with real key events (and visits the calibration screen through the
# settings menu) and checks that Quit ends the game cleanly and writes settings.ini only when a
# setting changed. A second run does the same in a folder whose
# art files are damaged, without a sound device, and lowers the volume first.
#   xvfb_startup.sh <chordvolt binary> <data folder> <work folder>
# Leaves the game's output and screenshots of the main menu in the work folder (the loading
# screen is up for too short a time to catch here; the AppScreens tests picture it).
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

fail() {
    echo "xvfb_startup: $*" >&2
    exit 1
}

# A game folder: the binary beside a copy of the data.
assemble() {
    mkdir -p "$1" || fail "cannot create $1"
    [ -d "$data" ] && cp -r "$data"/. "$1/"
    cp "$bin" "$1/chordvolt" || fail "cannot copy $bin"
}

if [ "$inside" = 0 ]; then
    for tool in xvfb-run xdotool import; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (tools/install-deps.sh installs it)"
    done
    rm -rf "$work"
    assemble "$work/game"
    # Damaged art: a cut-off font, an icon atlas of noise, note models of nonsense.
    assemble "$work/damaged"
    mkdir -p "$work/damaged/gfx"
    if [ -f "$work/damaged/gfx/font.png" ]; then
        head -c 120 "$work/game/gfx/font.png" >"$work/damaged/gfx/font.png"
    fi
    head -c 4096 /dev/urandom >"$work/damaged/gfx/menu_objects.png"
    printf '3\n1 2\nnan nan nan x\n-99999999999 1e400\n' >"$work/damaged/gfx/note.raw"
    head -c 2000 /dev/urandom >"$work/damaged/gfx/note_pull.raw"
    : >"$work/damaged/gfx/note_bg.raw"
    # SDL's offscreen driver would hide the window from the X server; a machine without a sound
    # card plays into the dummy driver.
    unset SDL_VIDEODRIVER
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
    # xvfb-run -a takes the first free display from its start number on; two runs starting at
    # the same moment from the same number can end up on one server, so each starts at a
    # random number. -noreset keeps the server up between the two games: by default it resets
    # when its last client leaves, and a game starting during that reset finds no display.
    first=$((100 + $(od -An -N2 -tu2 /dev/urandom) % 800))
    exec xvfb-run -a -n "$first" -s "-screen 0 1280x960x24 -noreset" sh "$0" --inside "$bin" "$data" "$work"
fi

# Inside the X server from here on.
pid=""
win=""

# Every wait below is for a state of the game (its window title names the screen that is up, a
# green bar marks the highlighted row), never for a fixed time: a game slowed down by the
# sanitizers or a busy machine takes as long as it needs, up to this many seconds per state.
DEADLINE=${XVFB_STATE_DEADLINE:-240}

shot() {
    timeout 10 import -window "$win" "$work/$1.png" 2>/dev/null || echo "xvfb_startup: screenshot $1 failed" >&2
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

# The screen that is up: the window title "Chordvolt - <screen>".
screen() {
    timeout 10 xdotool getwindowname "$win" 2>/dev/null | sed 's/^Chordvolt - //'
}

# The highlighted main-menu row, read from the green bar's position in a one-pixel column at
# the right edge of the window (clear of text and icons); -1 when no bar is showing.
bar_row() {
    # import waits for ever on a window that has gone: the timeout ends it.
    timeout 10 import -window "$win" -crop "1x${HEIGHT}+$((WIDTH - 30))+0" txt:- 2>/dev/null |
        awk -F'[,:]' -v h="$HEIGHT" '/srgb\(25,255,25\)/ { if (first == "") first = $2; last = $2 }
            END { if (first == "") print -1; else printf "%d\n", ((first + last) / 2 / h - 0.28) / 0.1 + 0.5 }'
}

# Seconds since the epoch, for the deadlines.
now() {
    date +%s
}

# Waits until screen $1 is up with the highlight in row $2 ("" = any row, -1 = none).
wait_for() {
    limit=$(($(now) + DEADLINE))
    while :; do
        alive || fail "the game ended waiting for $1 (row ${2:-any})"
        if [ "$(screen)" = "$1" ]; then
            [ -z "$2" ] && return 0
            [ "$(bar_row)" = "$2" ] && return 0
        fi
        [ "$(now)" -lt "$limit" ] || fail "no $1 with the highlight in row ${2:-any} after ${DEADLINE}s (screen '$(screen)', row $(bar_row))"
        sleep 0.2
    done
}

# Moves the highlight of screen $2 to row $1 with Down and Up, one key at a time, each time
# waiting for the bar to leave the row it was in. A key that never shows (two taps of one key
# read in one frame count once) is pressed again after the deadline's tenth; the walk looks
# at the row before every key, so it cannot overshoot for good.
goto_row() {
    limit=$(($(now) + DEADLINE))
    while :; do
        alive || fail "$2: the game ended moving to row $1"
        r=$(bar_row)
        [ "$r" = "$1" ] && return 0
        [ "$(now)" -lt "$limit" ] || fail "$2: could not move the highlight to row $1 (at $r)"
        if [ "$r" -lt 0 ]; then
            sleep 0.2
            continue
        elif [ "$r" -lt "$1" ]; then
            key Down
        else
            key Up
        fi
        step_limit=$(($(now) + DEADLINE / 10))
        while [ "$(bar_row)" = "$r" ] && [ "$(now)" -lt "$step_limit" ]; do
            alive || break
            sleep 0.2
        done
    done
}

# Starts the game in folder $1 (output to $work/$2.stdout / .stderr) and waits for its window
# and its main menu.
start_game() {
    cd "$work/$1" || fail "no folder $1"
    ./chordvolt >"$work/$2.stdout" 2>"$work/$2.stderr" &
    pid=$!
    win=""
    limit=$(($(now) + DEADLINE))
    while [ -z "$win" ]; do
        alive || break
        win=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1)
        [ -z "$win" ] && [ "$(now)" -lt "$limit" ] || break
        sleep 0.1
    done
    if [ -z "$win" ]; then
        kill "$pid" 2>/dev/null
        cat "$work/$2.stderr" >&2
        fail "$2: no game window appeared"
    fi
    xdotool windowfocus "$win" 2>/dev/null
    eval "$(xdotool getwindowgeometry --shell "$win")"
    wait_for "Main menu" 0
}

# Goes to "Quit", confirms, and checks the exit status and the last output line.
quit_game() {
    goto_row 3 "$2"
    [ -n "${1:-}" ] && shot "$1"
    key Return
    limit=$(($(now) + DEADLINE))
    while alive && [ "$(now)" -lt "$limit" ]; do
        sleep 0.1
    done
    if alive; then
        kill "$pid" 2>/dev/null
        fail "$2: the game did not end after Quit"
    fi
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || { cat "$work/$2.stderr" >&2; fail "$2: exit status $status, expected 0"; }
    last=$(tail -n 1 "$work/$2.stdout")
    [ "$last" = "GLAPI_Exit done." ] || { cat "$work/$2.stdout"; fail "$2: standard output ends with '$last'"; }
}

start_game game game
goto_row 1 game
shot main_menu
# Backing out of the main menu must not end the game (the in-process tests check that the
# highlight stays): the walk to "Settings" below needs the game still running.
key Escape
# Settings, then Calibrate (below Volumes, Internet and Send replays): the calibration screen, a
# run with its notes on the neck stopped by Escape, and back out to the main menu, each step
# waiting for the screen it leads to. Nothing changed, so neither file is written.
goto_row 2 game
key Return
wait_for "Settings" 0
goto_row 3 game
key Return
wait_for "Calibration" 0
shot calibration
key Return
wait_for "Calibration run" -1
shot calibration_run
key Escape
wait_for "Calibration" 0
shot calibration_stopped
key Escape
wait_for "Settings" 3
key Escape
wait_for "Main menu" 2
[ ! -e "$work/game/options.ini" ] || fail "game: the calibration screen wrote options.ini though nothing changed"
quit_game main_menu_quit game
# Nothing was changed, so Quit wrote no settings file.
[ ! -e "$work/game/settings.ini" ] || fail "game: Quit wrote settings.ini though nothing changed"
echo "xvfb_startup: Quit ended the game with status 0"

# The second game also runs on a machine without a sound device: it starts all the same and says
# so in one line.
export SDL_AUDIODRIVER=no-such-driver
start_game damaged damaged
shot damaged_art
[ "$(grep -c '^No sound device: playing silently (' "$work/damaged.stderr")" = 1 ] ||
    { cat "$work/damaged.stderr" >&2; fail "damaged: no line saying it plays without a sound device"; }
# The volume-down key acts once per press: one tap lowers the volume by one step, and Quit
# saves the changed volume.
key minus
quit_game "" damaged
grep -qx "wizvolume:0 = 90" "$work/damaged/settings.ini" ||
    fail "damaged: Quit did not save the lowered volume in settings.ini"
echo "xvfb_startup: with damaged art and no sound device the game still ran, saved a changed volume and quit with 0"
echo "xvfb_startup: screenshots in $work"
