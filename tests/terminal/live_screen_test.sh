#!/usr/bin/env bash
# The terminal shows the conversion as it goes: tbupgrade in a detached
# 80 x 25 tmux session converts a data set of long registers, its answers
# typed in, while the pane is captured again and again from outside. The
# progress line must be seen counting (two different records at least, each
# within its register), and the screen left at the end must be the headless
# program's for the same data set. A refresh
# reaches the terminal in a few writes, one at each cursor move, so a
# capture may fall between two of them: the test asks nothing that such a
# capture would break.
# Usage: live_screen_test.sh TBUPGRADE TBUPGRADE-HEADLESS TBWRITE-OLD.
# Exit 77: no tmux.
set -euo pipefail

program="$(realpath "$1")"
headless="$(realpath "$2")"
writer="$(realpath "$3")"
# shellcheck source=tests/terminal/tmux_session.sh
source "$(dirname "$0")/tmux_session.sh"

fail() {
    echo "FAIL: $*"
    exit 1
}

# Four accounts of 60,000 entries (the progress line counts to 99,999), so
# that each register takes several of the captures below.
accounts=4
entries=60000
awk -v accounts="$accounts" -v entries="$entries" 'BEGIN {
    print "control current=1 fiscal=1989-01-01"
    print "codes"
    print "main 5 \"Housing\""
    print "sub 5 1 \"Rent\""
    for (a = 1; a <= accounts; a++) {
        printf "account %d checking \"Account %d\" 0\n", a, a
        for (e = 1; e <= entries; e++)
            printf "entry %d 1989-%02d-%02d \"Rent\" 5 1 -1.25 %.2f\n", a, e % 12 + 1, e % 28 + 1, -1.25 * e
    }
}' >"$work/description"
"$writer" --program-dir "$work/set/TB" "$work/description" "$work/set/DATA" 1989 >/dev/null
cp -a "$work/set" "$work/terminal"
cp -a "$work/set" "$work/headless"

# The run, in a pane of its own.
export TBUPGRADE_UNDO_DIR="$work/undo"
tm new-session -d -s run -x 80 -y 25 -c "$work/terminal/DATA" \
    "bash -c \"TBUPGRADE_DRIVES='C=$work/terminal' TB='C:\\\\TB' '$program'; echo \\\$? >'$work/status'\"; sleep 600"

# The program among the pane's processes (a shell, the shell it starts, the
# program), not another test's run of the same program.
descendant_running() {
    local child
    for child in $(pgrep -P "$1"); do
        if [ "$(tr '\0' ' ' </proc/"$child"/cmdline 2>/dev/null)" = "$2 " ]; then
            echo "$child"
        else
            descendant_running "$child" "$2"
        fi
    done
}
shell="$(tm list-panes -t run -F '#{pane_pid}')"
for ((tries = 100; tries > 0; tries--)); do
    program_pid="$(descendant_running "$shell" "$program")"
    [ -n "$program_pid" ] && break
    sleep 0.05
done
[ -n "$program_pid" ] || fail "the program did not start"
# The answers, once the program is there to be held: the data directory
# as offered and the fiscal year over today's.
tm send-keys -t run Enter
tm send-keys -t run -l 1989
tm send-keys -t run Enter

# The screens the pane showed while the program ran. An optimised build
# converts a register in a few milliseconds, less than the 33 ms between
# two refreshes, so the program is held (SIGSTOP) while the pane is
# captured and let go for a moment between captures: each time it goes on,
# more than 33 ms have passed, so it refreshes the terminal at the next
# video write, wherever the run is then. After 80 captures, enough in any
# build, the run goes on unheld.
for ((captures = 0; captures < 80; captures++)); do
    [ -s "$work/status" ] && break
    kill -STOP "$program_pid" 2>/dev/null || break
    sleep 0.04
    tm capture-pane -p -t run >>"$work/screens"
    echo "==== end of screen" >>"$work/screens"
    kill -CONT "$program_pid" 2>/dev/null || break
    sleep 0.002
done
kill -CONT "$program_pid" 2>/dev/null || true
for ((tries = 600; tries > 0; tries--)); do
    [ -s "$work/status" ] && break
    sleep 0.1
done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "the run ended with status $(cat "$work/status" 2>/dev/null)"

# The screens seen while the registers were converted: the account and
# the file named on one line, the record and the count on the next.
awk '
    /^Processing Account: Account [0-9]+  File: / { account = $0; next }
    /^Processing record +[0-9]+ of +[0-9]+$/ && account != "" { print account " | " $0 }
    /^==== end of screen$/ { account = "" }
' "$work/screens" | uniq >"$work/progress"
# Counting: records seen between the first and the last of a register,
# two different ones at least. A line drawn but never settled would show
# only a register's first record, and its last once the next register's
# name settles it.
declare -A midway=()
while IFS= read -r line; do
    [[ "$line" =~ ^Processing\ Account:\ Account\ [0-9]+\ \ File:\ Account\.[0-9]{3}\ \|\ Processing\ record\ +([0-9]+)\ of\ +([0-9]+)$ ]] ||
        fail "a screen no drawing leaves: $line"
    ((BASH_REMATCH[1] <= BASH_REMATCH[2])) || fail "a count outside its register: $line"
    ((BASH_REMATCH[1] > 0 && BASH_REMATCH[1] < BASH_REMATCH[2])) && midway["$line"]=1
done <"$work/progress"
((${#midway[@]} >= 2)) || fail "the progress line was not seen counting during the run: $(cat "$work/progress")"

# The last screen, printed again below the shell's last line when the
# program ends, against the headless run's --screen; the clock in the
# bottom frame shows the host's time in one and the given time in the other.
comparable() { sed -E 's/ *$//; s:[A-Z][a-z]{2} [0-9]{2}/[A-Z][a-z]{2}/[0-9]{2} +[0-9]+[:][0-9]{2}[ap]m:CLOCK:'; }
"$headless" --drive "C=$work/headless" --cwd 'C:\DATA' --env 'TB=C:\TB' --date 1989-12-21 \
    --time 15:07 --keys '{Enter}{Enter}' --screen "$work/headless-screen" >/dev/null
tm capture-pane -p -J -S - -t run | comparable >"$work/terminal-output"
grep -B25 -m1 -x 'To put every file back as it was before this run:' "$work/terminal-output" | head -25 >"$work/terminal-screen"
diff "$work/terminal-screen" <(comparable <"$work/headless-screen") ||
    fail "the last screen is not the headless program's"
diff -r "$work/terminal/DATA" "$work/headless/DATA" >/dev/null || fail "the converted files differ"

echo "PASS: the terminal showed ${#midway[@]} records midway through a register over $captures captures"
