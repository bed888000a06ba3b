#!/bin/sh
# Ends a fuzz target's run the ways a run ends (its ordinary end, a TERM as
# from a terminal or a job control, a KILL, a KILL of its whole process group
# as `timeout -s KILL` or a cancelled CI job sends) and checks after each that the
# run left nothing in its temporary folder. The killed runs are first seen to
# have made their folder there, so a run that writes elsewhere fails too.
#
# usage: check-run-folders.sh <target> <seed folder> seeds|libfuzzer
set -u
target=$1
seeds=$2
mode=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/run-folders-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir "$TMPDIR" "$work/corpus"
cp "$seeds"/* "$work/corpus/"
failures=0

fail()
{
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Starts the target in the background, for a short run or a long one; to be
# ended by KILL-GROUP, as the leader of a process group of its own.
start()
{
    lead=
    [ "${2:-}" = KILL-GROUP ] && lead=setsid

    if [ "$mode" = libfuzzer ]; then
        $lead "$target" -max_total_time="$1" -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1 &
    elif [ "$1" -le 2 ]; then
        $lead "$target" "$work/corpus" >"$work/log" 2>&1 &
    else
        # The seeds over and over, for long enough to be ended on the way.
        set -- "$work/corpus"
        for i in $(seq 100); do set -- "$@" "$work/corpus"; done
        $lead "$target" "$@" >"$work/log" 2>&1 &
    fi

    pid=$!
}

# Waits up to the given seconds for the shell command to succeed.
waitFor()
{
    seconds=$1
    shift
    tries=$((seconds * 20))

    while [ $tries -gt 0 ]; do
        if eval "$1"; then return 0; fi
        sleep 0.05
        tries=$((tries - 1))
    done

    return 1
}

isEmpty() { [ -z "$(ls -A "$TMPDIR")" ]; }
hasFolder() { ls -d "$TMPDIR"/kestrum-*-"$pid"-* >/dev/null 2>&1; }

# The ordinary end: the folder goes before the process does.
start 2
wait $pid
status=$?
[ $status -eq 0 ] || { fail "the ordinary run ended with $status"; cat "$work/log"; }
isEmpty || fail "the ordinary run left: $(ls -A "$TMPDIR")"

for signal in TERM KILL KILL-GROUP; do
    start 120 $signal
    waitFor 60 hasFolder || fail "$signal: the run made no folder in $TMPDIR"

    if [ $signal = KILL-GROUP ]; then
        # A background job of this shell leads no group, so setsid made the
        # run's own in place: its process id is the group's.
        [ "$(cut -d " " -f 5 /proc/$pid/stat)" = "$pid" ] || fail "$signal: the run leads no group of its own"
        kill -s KILL -- -$pid
    else
        kill -s $signal $pid
    fi
    wait $pid
    status=$?
    [ $status -ne 0 ] || fail "$signal: the run ended on its own before the signal"
    # Its watcher removes the folder once the process is gone.
    waitFor 30 isEmpty || fail "$signal: the run left: $(ls -A "$TMPDIR")"
done

[ $failures -eq 0 ] && echo "every run removed what it made"
exit $failures
