#!/usr/bin/env bash
# The terminal program against the headless one on the benchmark's data
# set: tbupgrade in a detached 80 x 25 tmux session, its keys typed ahead,
# and tbupgrade-headless with the same answers, each the fastest of five
# runs on a fresh copy, and the ratio of the two.
# Usage: terminal_bench.sh BUILD-DIR WORK-DIR
set -euo pipefail

build="$(realpath "$1")"
work="$(realpath -m "$2")"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
socket="tbupgrade-bench-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT

# The data set, written by the benchmark (run with a program that does
# nothing) into WORK/PRISTINE.
"$build/conversion-bench" /bin/true "$work" >/dev/null

fresh_copy() {
    rm -rf "$work/DATA"
    cp -r "$work/PRISTINE" "$work/DATA"
}

best() { sort -n | head -1; }

# The wall clock of a command in seconds, by the shell's own time.
TIMEFORMAT=%3R

headless_time() {
    fresh_copy
    { time "$build/tbupgrade-headless" --drive "C=$work" --cwd 'C:\DATA' --env 'TB=C:\TB' \
        --date 1989-12-21 --time 15:07 --keys '{Enter}{Enter}yy' >/dev/null; } 2>&1
}

terminal_time() {
    fresh_copy
    rm -f "$work/time"
    tm new-session -d -s run -x 80 -y 25 -c "$work/DATA" \
        "bash -c \"TIMEFORMAT=%3R; { time TBUPGRADE_DRIVES='C=$work' TB='C:\\\\TB' \
         '$build/tbupgrade' 2>/dev/null; } 2>'$work/time'\"; sleep 60"
    # Typed ahead: the data directory as offered, the fiscal year over
    # today's, and yes to both questions.
    tm send-keys -t run Enter
    tm send-keys -t run -l 1989
    tm send-keys -t run Enter y y
    for ((tries = 600; tries > 0; tries--)); do
        [ -s "$work/time" ] && break
        sleep 0.05
    done
    tm capture-pane -p -t run | grep -q 'Upgrade completed' || {
        echo "the terminal run did not complete:" >&2
        tm capture-pane -p -t run >&2
        exit 1
    }
    tm kill-session -t run
    cat "$work/time"
}

headless=$(for i in 1 2 3 4 5; do headless_time; done | best)
terminal=$(for i in 1 2 3 4 5; do terminal_time; done | best)
awk -v h="$headless" -v t="$terminal" \
    'BEGIN { printf "headless run    %6.3f s\nterminal run    %6.3f s\nratio           %6.2f\n", h, t, t / h }'
