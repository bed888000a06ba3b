#!/usr/bin/env bash
# Installs the packages, then configures and builds Kestrum (Release, Ninja):
# everything, or only the Ninja targets given as arguments.
#
#   scripts/build.sh              # application, tests and benchmarks
#   scripts/build.sh Kestrum      # the application only
#
# KESTRUM_BUILD_DIR chooses the build folder (default: build/ in the checkout).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRUM_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

# The compiler cache's settings (paths relative to the checkout, the time
# macros and the precompiled header) come with the build itself: see
# CMakeLists.txt.

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DKESTRUM_BUILD_APP=ON \
    -DKESTRUM_BUILD_TESTS=ON \
    -DKESTRUM_BUILD_BENCHMARKS=ON \
    -DKESTRUM_TSAN=OFF

if [ $# -gt 0 ]; then
    cmake --build "$build" --target "$@"
else
    cmake --build "$build"
fi
