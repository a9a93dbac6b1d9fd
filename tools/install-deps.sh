#!/bin/sh
# Installs the Debian packages Chordvolt needs; only missing packages are installed, so a second
# run is quick.
#   install-deps.sh play   what building and playing the game need (tools/play.sh)
#   install-deps.sh test   that and the test tools: GoogleTest, clang for the sanitizers and
#                          fuzzers, a virtual X server, the handheld build's tslib, the
#                          programs the art, sound and test scripts run, and PostgreSQL and
#                          Chromium for the score server's tests (tools/test.sh, CI)
set -e
PLAY="build-essential cmake pkg-config
libsdl2-dev libx11-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
libvorbis-dev libopusfile-dev libmpg123-dev libsoxr-dev libsoundtouch-dev liblua5.1-0-dev libpng-dev
libjpeg62-turbo-dev"
TEST="$PLAY python3 libgtest-dev googletest
clang libclang-rt-dev xvfb xauth libts-dev
vorbis-tools opus-tools lame mpg123 sox espeak-ng midicsv fonts-dejavu-core python3-pil
xdotool imagemagick
postgresql python3-psycopg2 chromium"
case "${1:-}" in
    play) PKGS=$PLAY ;;
    test) PKGS=$TEST ;;
    *) echo "usage: $0 play|test" >&2; exit 2 ;;
esac
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
