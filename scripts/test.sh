#!/usr/bin/env bash
# Installs the packages, builds everything and runs every test (unit, window
# and benchmark smoke tests) on a virtual display. Exits with ctest's code.
#
# KESTRUM_BUILD_DIR chooses the build folder (default: build/ in the checkout).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRUM_BUILD_DIR:-$root/build}"
export KESTRUM_BUILD_DIR="$build"

"$root/scripts/build.sh"

# The window tests need an X server; a private virtual one keeps them off the
# user's screen and works the same on a machine without any display.
cd "$build"
# Two tests more than cores: many of them spend their time waiting on a
# window, a server or a program they started.
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --output-on-failure -j"$(( $(nproc) + 2 ))" || status=$?
exit "$status"
