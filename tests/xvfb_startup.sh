#!/bin/sh
# End-to-end start-up under a virtual X server: assembles a game folder, starts chordvolt there,
# drives the main menu with real key events and checks that Quit ends the game cleanly. A second
# run does the same in a folder whose art files are damaged.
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
    # SDL's offscreen driver would hide the window from the X server.
    unset SDL_VIDEODRIVER
    exec xvfb-run -a -s "-screen 0 1280x960x24" sh "$0" --inside "$bin" "$data" "$work"
fi

# Inside the X server from here on.
pid=""
win=""

shot() {
    import -window "$win" "$work/$1.png" 2>/dev/null || echo "xvfb_startup: screenshot $1 failed" >&2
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

# Starts the game in folder $1 (output to $work/$2.stdout / .stderr) and waits for its window.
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
    sleep 2
    alive || fail "$2: the game ended before the main menu"
}

# Down three times to "Quit", confirm, and check the exit status and the last output line.
quit_game() {
    key Down
    key Down
    key Down
    [ -n "${1:-}" ] && shot "$1"
    key Return
    status=""
    i=0
    while [ $i -lt 100 ]; do
        if ! alive; then
            wait "$pid"
            status=$?
            break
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
shot main_menu
# Backing out of the main menu must not end the game.
key Escape
sleep 0.5
alive || fail "backing out of the main menu ended the game"
quit_game main_menu_quit game
echo "xvfb_startup: Quit ended the game with status 0"

start_game damaged damaged
shot damaged_art
quit_game "" damaged
echo "xvfb_startup: with damaged art the game still ran and quit with status 0; screenshots in $work"
