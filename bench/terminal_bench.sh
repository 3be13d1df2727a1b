#!/usr/bin/env bash
# The terminal program against the headless one on the benchmark's data
# set: tbupgrade in a detached 80 x 25 tmux session, its keys typed ahead,
# tbupgrade-headless with the same answers, and tbupgrade-headless keeping
# an undo journal as the terminal program always does. ROUNDS rounds
# (default 21) of the three, each run on a fresh copy and an empty journal,
# taking turns at going first so that all three see the same load; the
# medians of the times and of the ratios within each round.
# Then one more terminal run, untimed, watched from outside: the screen
# captured as often as tmux allows, to show the progress line counting
# while the run works, and the screen it leaves against the headless
# program's.
# Usage: terminal_bench.sh BUILD-DIR WORK-DIR [ROUNDS]
set -euo pipefail

build="$(realpath "$1")"
work="$(realpath -m "$2")"
rounds="${3:-21}"
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# The bench's own journals, so that the state of the user's journal
# neither stops the runs nor is touched by them.
export TBUPGRADE_UNDO_DIR="$work/undo"
unset TMUX
socket="tbupgrade-bench-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT

# The data set, written by the benchmark (run with a program that does
# nothing) into WORK/PRISTINE.
"$build/conversion-bench" /bin/true "$work" >/dev/null

# A fresh copy of the data set, on the disk before the run as a user's data
# set is. Left in the page cache, the figures measure the copy instead: a
# run with a journal, whose syncs commit the file system's journal, waits
# for the copy's writes, and a run without one deletes files whose blocks
# were never allocated, where deleting a file on the disk frees its blocks
# (the journal keeps the originals by hard links and frees nothing).
fresh_copy() {
    rm -rf "$work/DATA" "$work/undo" "$work/undo-headless"
    cp -r "$work/PRISTINE" "$work/DATA"
    sync -f "$work/DATA"
}

# The wall clock of a command in seconds, by the shell's own time.
TIMEFORMAT=%3R

# The headless run; its arguments are added to the answers.
headless_time() {
    fresh_copy
    { time "$build/tbupgrade-headless" --drive "C=$work" --cwd 'C:\DATA' --env 'TB=C:\TB' \
        --date 1989-12-21 --time 15:07 --keys '{Enter}{Enter}yy' "$@" >/dev/null; } 2>&1
}

# Starts tbupgrade in a new session and types its answers ahead: the data
# directory as offered, the fiscal year over today's, and yes to both
# questions. The session stays when the program has ended, for its screen.
start_terminal_run() {
    fresh_copy
    rm -f "$work/time"
    tm new-session -d -s run -x 80 -y 25 -c "$work/DATA" \
        "bash -c \"TIMEFORMAT=%3R; { time TBUPGRADE_DRIVES='C=$work' TB='C:\\\\TB' \
         '$build/tbupgrade' 2>/dev/null; } 2>'$work/time'\"; sleep 600"
    tm send-keys -t run Enter
    tm send-keys -t run -l 1989
    tm send-keys -t run Enter y y
}

terminal_ended() { [ -s "$work/time" ]; }

wait_for_terminal_end() {
    for ((tries = 1200; tries > 0; tries--)); do
        terminal_ended && break
        sleep 0.05
    done
    tm capture-pane -p -t run | grep -q 'Upgrade completed' || {
        echo "the terminal run did not complete:" >&2
        tm capture-pane -p -t run >&2
        exit 1
    }
}

terminal_time() {
    start_terminal_run
    wait_for_terminal_end
    tm kill-session -t run
    cat "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -n | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%.2f to %.2f", low, high }'; }
load() { cut -d' ' -f1 /proc/loadavg; }

load_before=$(load)
: >"$work/rounds"
for ((round = 0; round < rounds; round++)); do
    declare -A took=()
    for ((turn = 0; turn < 3; turn++)); do
        case $(((turn + round) % 3)) in
            0) took[headless]=$(headless_time) ;;
            1) took[journal]=$(headless_time --undo-dir "$work/undo-headless") ;;
            2) took[terminal]=$(terminal_time) ;;
        esac
    done
    echo "${took[headless]} ${took[journal]} ${took[terminal]}" >>"$work/rounds"
done
load_after=$(load)

column() { cut -d' ' -f"$1" "$work/rounds"; }
ratios() { awk -v a="$1" -v b="$2" '{ print $a / $b }' "$work/rounds"; }
printf 'medians of %d rounds (load %s before, %s after)\n' "$rounds" "$load_before" "$load_after"
printf 'headless run                        %6.3f s\n' "$(column 1 | median)"
printf 'headless run with the undo journal  %6.3f s\n' "$(column 2 | median)"
printf 'terminal run                        %6.3f s\n' "$(column 3 | median)"
printf 'terminal / headless                 %6.2f  (rounds from %s)\n' \
    "$(ratios 3 1 | median)" "$(ratios 3 1 | spread)"
printf 'terminal / headless with journal    %6.2f  (rounds from %s)\n' \
    "$(ratios 3 2 | median)" "$(ratios 3 2 | spread)"

# The watched run: every distinct progress line the pane showed while the
# program ran, and its last screen, which it prints again below the shell's
# last line when it ends, against the headless program's --screen.
start_terminal_run
for ((captures = 0; captures < 100000; captures++)); do
    terminal_ended && break
    tm capture-pane -p -t run | grep -a 'Processing record' || true
done | uniq >"$work/progress-lines"
wait_for_terminal_end
echo "progress lines seen while the terminal run worked: $(wc -l <"$work/progress-lines")"
sed -n '1p;$p' "$work/progress-lines" | sed 's/^ */  /'
# The clock in the bottom frame shows the host's time in the terminal run
# and the given one in the headless run.
comparable() { sed -E 's/ *$//; s:[A-Z][a-z]{2} [0-9]{2}/[A-Z][a-z]{2}/[0-9]{2} +[0-9]+[:][0-9]{2}[ap]m:CLOCK:'; }
tm capture-pane -p -J -S - -t run | comparable >"$work/terminal-screen"
headless_time --screen "$work/headless-screen" >/dev/null
if diff <(grep -B25 -m1 'puts every file back' "$work/terminal-screen" | head -25) \
    <(comparable <"$work/headless-screen") >/dev/null; then
    echo "the terminal's last screen is the headless program's --screen"
else
    echo "the terminal's last screen differs from the headless program's --screen"
    exit 1
fi
