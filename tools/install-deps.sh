#!/bin/sh
# Installs the Debian packages needed to build, play and test Chordvolt.
# Only packages that are missing are installed, so a second run is quick.
set -e
PKGS="build-essential cmake pkg-config python3
libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
libvorbis-dev liblua5.1-0-dev libpng-dev libgtest-dev googletest
clang libclang-rt-dev xvfb xauth
vorbis-tools sox espeak-ng midicsv fonts-dejavu-core libts-dev python3-pil
xdotool imagemagick"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
