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

# Taking a picture holds the X server for a moment, which stalls the game's frames: a key
# pressed and released during the stall would reach the game in one go and count for nothing,
# so the game gets a second to catch up afterwards.
shot() {
    timeout 10 import -window "$win" "$work/$1.png" 2>/dev/null || echo "xvfb_startup: screenshot $1 failed" >&2
    sleep 1
}

# Holds a key long enough for the game to see it in a frame even on a busy machine, yet short
# of the 500 ms after which a held key repeats.
key() {
    xdotool keydown "$1"
    sleep 0.3
    xdotool keyup "$1"
    sleep 0.3
}

alive() {
    kill -0 "$pid" 2>/dev/null
}

# The highlighted main-menu row, read from the green bar's position in a one-pixel column at
# the right edge of the window (clear of text and icons); -1 when no bar is showing.
bar_row() {
    # import waits for ever on a window that has gone: the timeout ends it.
    timeout 10 import -window "$win" -crop "1x${HEIGHT}+$((WIDTH - 30))+0" txt:- 2>/dev/null |
        awk -F'[,:]' -v h="$HEIGHT" '/srgb\(25,255,25\)/ { if (first == "") first = $2; last = $2 }
            END { if (first == "") print -1; else printf "%d\n", ((first + last) / 2 / h - 0.28) / 0.1 + 0.5 }'
}

# Moves the highlight to row $1 with Down and Up. Under load a key can come in while the game
# is between frames for longer than the key is held and go unseen, or be held past the repeat
# delay and count twice, so each step looks where the highlight went before the next key.
goto_row() {
    n=0
    while [ $n -lt 30 ]; do
        alive || fail "$2: the game ended in the main menu"
        r=$(bar_row)
        [ "$r" = "$1" ] && return 0
        if [ "$r" -lt 0 ]; then
            sleep 0.5
        elif [ "$r" -lt "$1" ]; then
            key Down
        else
            key Up
        fi
        sleep 0.3
        n=$((n + 1))
    done
    fail "$2: could not move the highlight to row $1 (at $r)"
}

# Waits up to ten seconds for the highlight to stand in row $1 (-1: no highlight) in screen $2.
wait_row() {
    n=0
    while [ "$(bar_row)" != "$1" ]; do
        alive || fail "the game ended waiting for $2"
        n=$((n + 1))
        [ $n -lt 20 ] || fail "no highlight in row $1 in $2 (at $(bar_row))"
        sleep 0.5
    done
}

# Starts the game in folder $1 (output to $work/$2.stdout / .stderr) and waits for its window
# and its main menu.
start_game() {
    cd "$work/$1" || fail "no folder $1"
    ./chordvolt >"$work/$2.stdout" 2>"$work/$2.stderr" &
    pid=$!
    win=""
    i=0
    while [ $i -lt 150 ] && [ -z "$win" ]; do
        alive || break
        win=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1)
        [ -z "$win" ] && sleep 0.1
        i=$((i + 1))
    done
    if [ -z "$win" ]; then
        kill "$pid" 2>/dev/null
        cat "$work/$2.stderr" >&2
        fail "$2: no game window appeared"
    fi
    xdotool windowfocus "$win" 2>/dev/null
    eval "$(xdotool getwindowgeometry --shell "$win")"
    i=0
    while [ "$(bar_row)" != 0 ]; do
        alive || fail "$2: the game ended before the main menu"
        i=$((i + 1))
        [ $i -lt 60 ] || fail "$2: no main menu after 30 seconds"
        sleep 0.5
    done
    sleep 0.5
}

# Goes to "Quit", confirms, and checks the exit status and the last output line.
quit_game() {
    goto_row 3 "$2"
    [ -n "${1:-}" ] && shot "$1"
    key Return
    status=""
    i=0
    while [ $i -lt 200 ]; do
        if ! alive; then
            wait "$pid"
            status=$?
            break
        fi
        # A confirm lost between frames leaves the highlight on "Quit": press it again.
        if [ $i -eq 50 ] && [ "$(bar_row)" = 3 ]; then
            key Return
        fi
        sleep 0.1
        i=$((i + 1))
    done
    if [ -z "$status" ]; then
        kill "$pid" 2>/dev/null
        fail "$2: the game did not end after Quit"
    fi
    [ "$status" -eq 0 ] || { cat "$work/$2.stderr" >&2; fail "$2: exit status $status, expected 0"; }
    last=$(tail -n 1 "$work/$2.stdout")
    [ "$last" = "GLAPI_Exit done." ] || { cat "$work/$2.stdout"; fail "$2: standard output ends with '$last'"; }
}

start_game game game
goto_row 1 game
shot main_menu
# Backing out of the main menu must not end the game, and the highlight stays where it was.
key Escape
sleep 1
alive || fail "backing out of the main menu ended the game"
[ "$(bar_row)" = 1 ] || fail "backing out of the main menu moved the highlight"
# Settings, then Calibrate: the calibration screen, a run with its notes on the neck stopped by
# Escape, and back out to the main menu, each step waiting for the highlight it leads to (the run
# shows none). Nothing changed, so neither file is written.
goto_row 2 game
key Return
wait_row 0 "the settings menu"
goto_row 2 game
key Return
wait_row 0 "the calibration screen"
shot calibration
key Return
wait_row -1 "the calibration run"
sleep 2
shot calibration_run
key Escape
wait_row 0 "the calibration screen after the run"
shot calibration_stopped
key Escape
wait_row 2 "the settings menu after calibrating"
key Escape
wait_row 2 "the main menu after the settings"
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
# The volume-down key acts once per press however long it is held: held for a second it is
# seen on a busy machine too. The changed volume is saved by Quit.
xdotool keydown minus
sleep 1
xdotool keyup minus
sleep 0.5
quit_game "" damaged
grep -qx "wizvolume:0 = 90" "$work/damaged/settings.ini" ||
    fail "damaged: Quit did not save the lowered volume in settings.ini"
echo "xvfb_startup: with damaged art and no sound device the game still ran, saved a changed volume and quit with 0"
echo "xvfb_startup: screenshots in $work"
