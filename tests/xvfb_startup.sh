#!/bin/sh
# End-to-end start-up under a virtual X server: assembles a game folder, starts chordvolt there,
# drives the main menu with real key events and checks that Quit ends the game cleanly.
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

if [ "$inside" = 0 ]; then
    for tool in xvfb-run xdotool import; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (tools/install-deps.sh installs it)"
    done
    rm -rf "$work"
    mkdir -p "$work/game" || fail "cannot create $work"
    [ -d "$data" ] && cp -r "$data"/. "$work/game/"
    cp "$bin" "$work/game/chordvolt" || fail "cannot copy $bin"
    # SDL's offscreen driver would hide the window from the X server.
    unset SDL_VIDEODRIVER
    exec xvfb-run -a -s "-screen 0 1280x960x24" sh "$0" --inside "$bin" "$data" "$work"
fi

# Inside the X server from here on.
cd "$work/game" || fail "no game folder"
./chordvolt >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!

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
    cat "$work/stderr.txt" >&2
    fail "no game window appeared"
fi
xdotool windowfocus "$win" 2>/dev/null
sleep 2
alive || fail "the game ended before the main menu"
shot main_menu

# Backing out of the main menu must not end the game.
key Escape
sleep 0.5
alive || fail "backing out of the main menu ended the game"

# Down three times to "Quit", then confirm.
key Down
key Down
key Down
shot main_menu_quit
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
    fail "the game did not end after Quit"
fi
[ "$status" -eq 0 ] || { cat "$work/stderr.txt" >&2; fail "exit status $status, expected 0"; }
last=$(tail -n 1 "$work/stdout.txt")
[ "$last" = "GLAPI_Exit done." ] || { cat "$work/stdout.txt"; fail "standard output ends with '$last'"; }
echo "xvfb_startup: Quit ended the game with status 0; screenshots in $work"
