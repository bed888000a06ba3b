#!/usr/bin/env bash
# Installs the packages, builds Kestrum and starts it.
#
#   scripts/run.sh              # on the current display
#   scripts/run.sh --headless   # on a private virtual display (no screen needed)
#
# On a machine without a sound card the application gets a private JACK server
# with the dummy backend (48000 Hz, 256 samples, 2 in / 2 out), so the whole
# audio path runs, silently; the server stops when the application exits. It
# runs real-time where the system allows (root, or a real-time priority limit),
# as a sound card's server would, and without real-time scheduling otherwise.
#
# KESTRUM_BUILD_DIR chooses the build folder (default: build/ in the checkout).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRUM_BUILD_DIR:-$root/build}"
export KESTRUM_BUILD_DIR="$build"

usage()
{
    sed -n '2,6p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}

headless=0
for arg in "$@"; do
    case "$arg" in
        --headless) headless=1 ;;
        -h|--help)  usage; exit 0 ;;
        *)          echo "run.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
    esac
done

# Said before the build, so nobody waits minutes to learn it.
if [ -z "${DISPLAY:-}" ] && [ "$headless" -eq 0 ]; then
    cat >&2 <<'MSG'
run.sh: there is no display (DISPLAY is not set), and Kestrum is a desktop
application that needs an X11 display (a desktop session, or ssh -X).

To try it anyway without a screen, start it on a private virtual display:

    scripts/run.sh --headless

and look at it with a screenshot (the command is printed once it runs).
MSG
    exit 1
fi

"$root/scripts/build.sh" Kestrum

app="$build/src/Kestrum"
run_dir="$(mktemp -d "${TMPDIR:-/tmp}/kestrum-run.XXXXXX")"
jack_pid=""
xvfb_pid=""

stop_process()
{
    local pid="$1"
    kill -TERM "$pid" 2>/dev/null || return 0

    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done

    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup()
{
    [ -n "$jack_pid" ] && stop_process "$jack_pid"
    [ -n "$xvfb_pid" ] && stop_process "$xvfb_pid"
    rm -rf "$run_dir"
}

trap cleanup EXIT
# A signal to this script alone still lets the cleanup stop the servers.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# ALSA playback devices appear as /dev/snd/pcmC<card>D<device>p.
has_sound_card()
{
    compgen -G "/dev/snd/pcmC*D*p" > /dev/null
}

if [ "$headless" -eq 1 ]; then
    # Xvfb picks a free display number itself and writes it to the file. Like
    # the JACK server below, it runs in a session of its own, so that Ctrl-C
    # reaches only Kestrum, which can then still close cleanly on it.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$run_dir/display" 2> "$run_dir/xvfb.log" &
    xvfb_pid=$!

    for _ in $(seq 100); do
        [ -s "$run_dir/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done

    if [ ! -s "$run_dir/display" ]; then
        echo "run.sh: the virtual display did not start:" >&2
        cat "$run_dir/xvfb.log" >&2
        exit 1
    fi

    export DISPLAY=":$(tr -d '[:space:]' < "$run_dir/display")"
    echo "run.sh: running on the virtual display $DISPLAY; to look at it:"
    echo "        DISPLAY=$DISPLAY import -window root kestrum.png"
fi

# Real-time scheduling for the server and its clients' process threads (the
# application's audio thread among them) needs root or a real-time priority
# limit (ulimit -r, e.g. from the audio group's limits).
may_use_realtime()
{
    [ "$(id -u)" -eq 0 ] && return 0
    local limit
    limit="$(ulimit -r 2>/dev/null || echo 0)"
    [ "$limit" = "unlimited" ] || [ "${limit:-0}" -gt 0 ] 2>/dev/null
}

# Starts the private server with the given scheduling option and waits until
# a client can list its ports; false when it did not come up.
start_jack()
{
    setsid jackd "$1" -n "$jack_name" -d dummy -r 48000 -p 256 > "$run_dir/jackd.log" 2>&1 &
    jack_pid=$!

    for _ in $(seq 100); do
        jack_lsp -s "$jack_name" > /dev/null 2>&1 && return 0
        kill -0 "$jack_pid" 2>/dev/null || break
        sleep 0.1
    done

    stop_process "$jack_pid"
    jack_pid=""
    return 1
}

if ! has_sound_card; then
    # Short on purpose: this JACK's clients crash on server names of 24, 40 or
    # 56 characters.
    jack_name="kestrum-$$"
    echo "run.sh: no sound card here; starting a private JACK server '$jack_name' (dummy backend, 48000 Hz, 256 samples)"

    # The application must meet this server and no other, and libjack must
    # never start one of its own.
    export JACK_DEFAULT_SERVER="$jack_name"
    export JACK_NO_START_SERVER=1

    started=0

    if may_use_realtime; then
        if start_jack --realtime; then
            started=1
            echo "run.sh: the JACK server runs real-time; so does Kestrum's audio thread"
        else
            echo "run.sh: the JACK server did not start real-time; trying without" >&2
        fi
    fi

    if [ "$started" -eq 0 ]; then
        if ! start_jack --no-realtime; then
            echo "run.sh: the JACK server did not start:" >&2
            cat "$run_dir/jackd.log" >&2
            exit 1
        fi

        echo "run.sh: the JACK server runs WITHOUT real-time scheduling (needs root or a real-time"
        echo "        priority limit, ulimit -r); Kestrum's audio thread is not real-time either"
    fi
fi

# The application runs as a child the script waits for, so that a signal to
# the script reaches it as well: on SIGINT it quits cleanly, as on Ctrl-C.
"$app" &
app_pid=$!
trap 'kill -INT "$app_pid" 2>/dev/null || true' INT TERM HUP

status=0
while :; do
    wait "$app_pid" && status=0 || status=$?
    kill -0 "$app_pid" 2>/dev/null || break # still running: the wait was cut short by a signal
done

exit "$status"
