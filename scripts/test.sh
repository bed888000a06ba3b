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
jobs=$(( $(nproc) + 2 ))
display=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")
status=0
"${display[@]}" ctest --output-on-failure -j"$jobs" || status=$?

# A window test (label "window": the tests with a virtual screen of their
# own) that failed is run once more: on a loaded machine a real window now
# and then misses what a test's pointer or keys did. Any other test that
# failed, and a window test that fails twice, fail the run; the summary names
# every test that needed its second try, so that it is seen and mended.
failed_log=Testing/Temporary/LastTestsFailed.log
if [ "$status" -ne 0 ] && [ -s "$failed_log" ]; then
    mapfile -t failed < <(cut -d: -f2- "$failed_log")
    # Names are looked up in tables, not with grep -q at the end of a pipe:
    # under pipefail the writer that grep leaves early fails the test.
    declare -A is_window=()
    while IFS= read -r name; do
        if [ -n "$name" ]; then
            is_window["$name"]=1
        fi
    done < <(ctest -N -L '^window$' | sed -n 's/^ *Test *#[0-9]*: //p')
    again=()
    others=()
    for name in "${failed[@]}"; do
        if [ -n "${is_window[$name]+set}" ]; then
            again+=("$name")
        else
            others+=("$name")
        fi
    done

    if [ ${#again[@]} -gt 0 ]; then
        echo
        echo "Window tests that failed, run once more:"
        printf '    %s\n' "${again[@]}"
        pattern="^($(printf '%s\n' "${again[@]}" | sed 's/[][\.*^$+?(){}|/]/\\&/g' | paste -sd '|'))\$"
        second=0
        "${display[@]}" ctest --output-on-failure -j"$jobs" -R "$pattern" || second=$?
        declare -A failed_again=()
        if [ "$second" -ne 0 ]; then
            if [ -s "$failed_log" ]; then
                while IFS= read -r name; do
                    if [ -n "$name" ]; then
                        failed_again["$name"]=1
                    fi
                done < <(cut -d: -f2- "$failed_log")
            else
                for name in "${again[@]}"; do
                    failed_again["$name"]=1
                done
            fi
        fi

        echo
        echo "Window tests that needed a second try:"
        for name in "${again[@]}"; do
            if [ -n "${failed_again[$name]+set}" ]; then
                echo "    $name: failed again"
            else
                echo "    $name: passed the second time"
            fi
        done

        status=$second
        if [ ${#others[@]} -gt 0 ] && [ "$status" -eq 0 ]; then
            status=1
        fi
    fi

    if [ ${#others[@]} -gt 0 ]; then
        echo
        echo "Tests that failed (not run again):"
        printf '    %s\n' "${others[@]}"
    fi
fi
exit "$status"
