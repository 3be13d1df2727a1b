#!/usr/bin/env bash
# Runs tbupgrade in a detached 80 x 25 tmux session, as a person at a shell
# prompt would, on the sample data set, and checks the screen it leaves
# behind and that the shell works after it.
# Usage: tmux_test.sh PATH-TO-TBUPGRADE PATH-TO-TBWRITE-OLD. Exit 77: no tmux.
set -euo pipefail

program="$(realpath "$1")"
writer="$(realpath "$2")"
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
work="$(mktemp -d)"
socket="tbupgrade-test-$$"
session="run"

tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "---- screen ----"
    screen
    exit 1
}

# The visible pane, one line per row.
screen() { tm capture-pane -p -t "$session"; }

# Types keys into the pane, in tmux's notation ("Enter", "Escape", "C-p").
send_keys() { tm send-keys -t "$session" "$@"; }

# Waits until the pane shows a line matching the extended regular
# expression, or fails after the given seconds (default 30).
wait_for() {
    local pattern="$1" seconds="${2:-30}" tries
    for ((tries = seconds * 10; tries > 0; tries--)); do
        screen | grep -qE -- "$pattern" && return 0
        sleep 0.1
    done
    fail "no line matching '$pattern' after ${seconds}s"
}

# Waits until the program has ended and the shell wrote its exit status.
wait_for_exit() {
    local tries
    for ((tries = 600; tries > 0; tries--)); do
        [ -s "$work/exit-status" ] && return 0
        sleep 0.1
    done
    fail "tbupgrade did not end"
}

# The sample data set of the earlier version: drive C: is its folder, the
# program directory C:\TB is found through TB, the run starts in the data
# directory C:\DATA.
"$writer" --sample "$work/sample" >/dev/null
tm new-session -d -s "$session" -x 80 -y 25 -c "$work/sample/DATA" \
    "env PS1='$ ' bash --norc --noprofile -i"
wait_for '^\$ ?$'
send_keys "TBUPGRADE_DRIVES='C=$work/sample' TB='C:\\TB' '$program'; echo \$? >'$work/exit-status'" Enter

# The data directory: retype it with the field editor's keys, as a person
# would: blank the field, type the path in lower case with two stray
# letters, then remove them with Left, Del and Backspace, and wander with
# Home, End, arrows and Ins before accepting.
wait_for 'Enter drive and directory path where the data files are going to be'
send_keys Home C-End
send_keys -l "c:\\dataxy"
send_keys Left DC BSpace Home Right Right End IC IC Left Right Enter
wait_for 'Enter Fiscal Year:'
send_keys -l 1989
send_keys Enter
wait_for 'Convert Phone Directory Files\?'
send_keys y
wait_for 'Convert REMINDER File\?'
send_keys y

wait_for_exit
[ "$(cat "$work/exit-status")" = 0 ] || fail "exit status $(cat "$work/exit-status")"

# The last screen stays on the terminal, with the prompt below it.
after="$(screen)"
# The number of the first (or with "last", the last) line of $after that
# matches the extended regular expression; empty when none does.
line_of() {
    local numbers
    numbers="$(grep -nE -- "$1" <<<"$after" | cut -d: -f1)" || true
    if [ "${2:-}" = last ]; then tail -1 <<<"$numbers"; else head -1 <<<"$numbers"; fi
}
title_line="$(line_of '════════════ UPGRADE ═════════════')"
done_line="$(line_of 'Congratulations!   Upgrade completed\.')"
prompt_line="$(line_of '^\$ ?$' last)"
[ -n "$title_line" ] || fail "the title line is not on the screen"
[ -n "$done_line" ] || fail "the completion message is not on the screen"
[ -n "$prompt_line" ] || fail "no shell prompt after the run"
((title_line < done_line && done_line < prompt_line)) ||
    fail "title (line $title_line), message (line $done_line), prompt (line $prompt_line) out of order"

# The terminal is usable again: the shell answers, and input is back in
# line mode with echo.
send_keys "echo TERMINAL-OK" Enter
wait_for '^TERMINAL-OK$' 10
send_keys "stty -a | grep -qwE -- '-(icanon|echo)' && echo MODES-RAW || echo MODES-OK" Enter
wait_for '^MODES-(OK|RAW)$' 10
screen | grep -qx 'MODES-OK' || fail "the terminal was left in raw mode"

# The exit status tells a script how a run ended. A second run finds the
# data set converted and says so: 0. A run that stops on a file error (a
# directory where TB.PH1 should be) ends with 1, after its alarm.
run_to_the_year() {
    rm -f "$work/exit-status"
    send_keys "clear; TBUPGRADE_DRIVES='C=$work/sample' TB='C:\\TB' '$program' $1; echo \$? >'$work/exit-status'" Enter
    wait_for 'Enter drive and directory path where the data files are going to be'
    send_keys Enter
    wait_for 'Enter Fiscal Year:'
    send_keys -l 1989
    send_keys Enter
}
run_to_the_year ""
wait_for "Convertion of Tallybook' files has been done already"
wait_for_exit
[ "$(cat "$work/exit-status")" = 0 ] || fail "exit status $(cat "$work/exit-status") when converted already"
rm "$work/sample/DATA/TB.PH1"
mkdir "$work/sample/DATA/TB.PH1"
run_to_the_year UP
wait_for 'Error on File: C:\\DATA\\TB\.PH1'
wait_for_exit
[ "$(cat "$work/exit-status")" = 1 ] || fail "exit status $(cat "$work/exit-status") after a stop"

echo "PASS: tbupgrade in tmux"
