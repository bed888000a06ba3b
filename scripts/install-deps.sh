#!/usr/bin/env bash
# Installs every Debian package the build, the application and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
    # toolchain
    g++ cmake ninja-build pkg-config ccache git
    # JUCE and what its modules link against on Linux
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libx11-dev libxext-dev
    libxrandr-dev libxinerama-dev libxcursor-dev libgl-dev libpng-dev libjpeg-dev
    libflac-dev libvorbis-dev libogg-dev zlib1g-dev libcurl4-openssl-dev
    # the checker of XML files from outside
    libexpat1-dev
    # tests and benchmarks (stress-ng: the benchmarks' run under load)
    libgtest-dev libgmock-dev libbenchmark-dev stress-ng
    # what the tests run against
    xvfb xauth jackd2 fontconfig-config imagemagick x11-apps liblo-tools sox openssl python3 python3-mido libxml2-utils
    mda-lv2 x42-plugins
    # MP3 files for the audio cues' tests (sox here writes no MP3)
    lame
    # a GLib program (gsettings) for the test support's check that such a
    # program a test starts writes no settings into its home
    libglib2.0-bin
    # the list of installed LV2 plug-ins that the scanner's results are checked against
    lilv-utils
    # user-interface tests: a font metric-compatible with Arial, window
    # properties (xprop, xwininfo) and driving real windows under Xvfb
    fonts-liberation x11-utils xdotool
    # reading the crash archive the program writes
    unzip
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo_cmd apt-get update -q
    $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
