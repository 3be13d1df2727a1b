#!/usr/bin/env bash
# Runs tbupgrade in a detached 80 x 25 tmux session, as a person at a shell
# prompt would, on the sample data set: a failed start without a terminal
# type, keys in several terminals' forms and a window made too small, then
# a whole conversion, checking the screen it leaves behind and that the
# shell works after it; then a run that stops on a file error and one whose
# terminal is closed half way, each put back with tbupgrade --undo.
# Usage: tmux_test.sh PATH-TO-TBUPGRADE PATH-TO-TBWRITE-OLD. Exit 77: no tmux.
set -euo pipefail

program="$(realpath "$1")"
writer="$(realpath "$2")"
# shellcheck source=tests/terminal/tmux_session.sh
source "$(dirname "$0")/tmux_session.sh"
session="run"

fail() {
    echo "FAIL: $*"
    echo "---- screen ----"
    screen
    exit 1
}

# The visible pane, one line per row; joined: with the lines the terminal
# wrapped joined again.
screen() { tm capture-pane -p -t "$session"; }
joined_screen() { tm capture-pane -p -J -t "$session"; }
# The command printed on the screen under the line "WHAT:", its lines as
# the shell joins them; each of its lines fits the window's 80 columns.
printed_command() {
    local lines
    lines="$(screen | awk -v what="$1:" '
        found && /^  / { print; if ($0 !~ / \\$/) exit; next }
        found { exit }
        $0 == what { found = 1 }')"
    if awk 'length($0) > 80 { bad = 1 } END { exit !bad }' <<<"$lines"; then
        fail "a line of the command under \"$1\" is wider than the window: $lines"
    fi
    sed -e ':a' -e '/ \\$/{N;s/ \\\n */ /;ba' -e '}' -e 's/^  //' <<<"$lines"
}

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

# Waits until the program has ended and the shell wrote its exit status
# (into the file named, by default exit-status).
wait_for_exit() {
    local tries file="$work/${1:-exit-status}"
    for ((tries = 600; tries > 0; tries--)); do
        [ -s "$file" ] && return 0
        sleep 0.1
    done
    fail "tbupgrade did not end"
}

# Clears the pane and waits until only the shell's prompt is left, so that
# nothing of an earlier run is taken for the next one's screen.
clear_screen() {
    local tries
    send_keys clear Enter
    for ((tries = 100; tries > 0; tries--)); do
        [ "$(screen | grep -c .)" = 1 ] && screen | grep -qE '^\$ ?$' && return 0
        sleep 0.1
    done
    fail "the screen was not cleared"
}

# Types bytes into the pane as a terminal would send them.
send_bytes() { tm send-keys -t "$session" -l "$1"; }

# The line of the data directory prompt where the field is typed.
field_line() { screen | sed -n 25p; }

# The sample data set of the earlier version: drive C: is its folder, the
# program directory C:\TB is found through TB, the run starts in the data
# directory C:\DATA.
"$writer" --sample "$work/sample" >/dev/null
cp -a "$work/sample" "$work/pristine"
export TBUPGRADE_UNDO_DIR="$work/undo"
tm new-session -d -s "$session" -x 80 -y 25 -c "$work/sample/DATA" \
    "env PS1='$ ' bash --norc --noprofile -i"
wait_for '^\$ ?$'
run="TBUPGRADE_DRIVES='C=$work/sample' TB='C:\\TB'"

# Without a usable terminal type the program says so and ends with status 2,
# its memory given back (the sanitizer build reports nothing).
failed_start() {
    local environment="$1" message="$2"
    clear_screen
    send_keys "env $environment $run '$program' 2>&1; echo status \$?" Enter
    wait_for '^status [0-9]+$'
    screen | grep -qF -- "$message" || fail "no message \"$message\""
    screen | grep -q 'LeakSanitizer' && fail "memory left behind"
    screen | grep -qx 'status 2' || fail "a failed start does not end with status 2"
}
failed_start "-u TERM" "TERM does not name the terminal type"
failed_start "TERM=no-such-terminal" 'cannot use the terminal type "no-such-terminal"'

# Keys as xterm and its kin send them, whatever TERM names; the output
# is logged to see the cursor shapes.
clear_screen
send_keys "TERM=vt100 $run script -q -e -c '$program' '$work/output'; echo \$? >'$work/keys-status'" Enter
wait_for 'Enter drive and directory path where the data files are going to be'
# A window too small: the run waits behind the notice, and keys typed
# then (Esc would end the run) are dropped, not kept for later.
tm resize-window -t "$session" -x 60 -y 20
wait_for 'needs a window of at least 80 x 25'
wait_for 'The run goes on when the window is large enough'
send_keys Escape x Enter
sleep 1
tm resize-window -t "$session" -x 80 -y 25
wait_for 'Enter drive and directory path where the data files are going to be'
sleep 0.3
[ -e "$work/keys-status" ] && fail "keys typed behind the notice reached the program"
field_line | grep -qE '^C:\\DATA\\ *$' || fail "keys typed behind the notice changed the field"
# Home and End in the VT220 form, the cursor-key application form and
# the xterm form; Alt-X (Esc x) is not Esc; Ins gives the block cursor.
send_bytes $'\e[1~'
send_bytes z
send_bytes $'\e[4~'
send_bytes y
send_bytes $'\eOH'
send_bytes w
send_bytes $'\e[F'
send_bytes $'\ex'
send_bytes $'\e[2~'
send_bytes v
wait_for '^W:\\DATA\\YV *$' 10
# Ctrl-Left in xterm's modifier form goes to the first word, Del there.
send_bytes $'\e[1;5D'
send_bytes $'\e[3~'
wait_for '^:\\DATA\\YV *$' 10
# Esc alone ends the run once the short delay has passed.
send_keys Escape
wait_for_exit keys-status
[ "$(cat "$work/keys-status")" = 0 ] || fail "exit status $(cat "$work/keys-status") after Esc"
screen | grep -q '\$<' && fail "terminal padding written as text"
grep -qF $'\e[2 q' "$work/output" || fail "insert mode did not show the block cursor"
grep -qF $'\e[4 q' "$work/output" || fail "overwrite mode did not show the underline cursor"

clear_screen
send_keys "$run '$program'; echo \$? >'$work/exit-status'" Enter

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
# Under the kept screen, how the run is undone.
# Under the kept screen, how the run is undone, with the program's own path
# and the journal's directory, so that it works when pasted.
[ "$(printed_command 'To put every file back as it was before this run')" = \
    "TBUPGRADE_UNDO_DIR=$work/undo $program --undo --data-dir $work/sample/DATA" ] ||
    fail "no line on how to undo the run"

# The terminal is usable again: the shell answers, and input is back in
# line mode with echo.
terminal_sane() {
    clear_screen
    send_keys "echo TERMINAL-OK" Enter
    wait_for '^TERMINAL-OK$' 10
    send_keys "stty -a | grep -qwE -- '-(icanon|echo)' && echo MODES-RAW || echo MODES-OK" Enter
    wait_for '^MODES-(OK|RAW)$' 10
    screen | grep -qx 'MODES-OK' || fail "the terminal was left in raw mode"
}
terminal_sane

# The exit status tells a script how a run ended. A second run finds the
# data set converted and says so: 0. A run that stops on a file error (a
# directory where TB.PH1 should be) ends with 1, after its alarm. The
# journal goes first: its memory of the phone files that the first run
# converted would skip the phone pass.
rm -rf "$work/undo"
run_to_the_year() {
    rm -f "$work/exit-status"
    clear_screen
    send_keys "TBUPGRADE_DRIVES='C=$work/sample' TB='C:\\TB' '$program' $1; echo \$? >'$work/exit-status'" Enter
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

# A fresh copy of the data set in directory $1 as the sample, and a run on
# it up to the phone directory question, when the first families are
# converted.
run_to_phone_question() {
    rm -rf "$work/sample" "$work/undo" "$work/exit-status"
    cp -a "$1" "$work/sample"
    clear_screen
    send_keys "$run '$program'; echo \$? >'$work/exit-status'" Enter
    wait_for 'Enter drive and directory path where the data files are going to be'
    send_keys Home C-End
    send_keys -l "c:\\data"
    send_keys Enter
    wait_for 'Enter Fiscal Year:'
    send_keys -l 1989
    send_keys Enter
    wait_for 'Convert Phone Directory Files\?'
}

# Puts every file back with tbupgrade --undo and checks that the sample is
# the data set in directory $1 again, name for name and byte for byte.
undo_to() {
    "$program" --undo --data-dir "$work/sample/DATA" >"$work/undo-output" ||
        fail "tbupgrade --undo failed: $(cat "$work/undo-output")"
    grep -q '^put back .*/CODES.FIL$' "$work/undo-output" || fail "the undo did not name CODES.FIL"
    diff -r "$1" "$work/sample" >/dev/null || fail "the files differ after the undo"
    [ "$(cd "$1" && find . | sort)" = "$(cd "$work/sample" && find . | sort)" ] ||
        fail "the names differ after the undo"
}

# A run that stops on a file error: a phone directory that counts more
# entries than it holds. Under the kept screen, how to put the files back.
cp -a "$work/pristine" "$work/short"
printf '\377\177' | dd of="$work/short/DATA/TB.PH1" conv=notrunc status=none
run_to_phone_question "$work/short"
send_keys y
wait_for_exit
[ "$(printed_command 'The run stopped. To put every file back as it was before the run')" = \
    "TBUPGRADE_UNDO_DIR=$work/undo $program --undo --data-dir $work/sample/DATA" ] ||
    fail "no line on how to undo the stopped run"
undo_to "$work/short"

# Ctrl-C in the middle of the error report's tones and waits (7 s in all)
# ends the run within a second, status 130, with the line of a run stopped.
run_to_phone_question "$work/short"
send_keys y
wait_for 'Error on File: C:.DATA.TB\.PH1'
started=$(date +%s%N)
send_keys C-c
wait_for_exit
took=$((($(date +%s%N) - started) / 1000000))
((took < 1000)) || fail "Ctrl-C during the error report took ${took} ms to end the run"
[ "$(cat "$work/exit-status")" = 130 ] || fail "exit status $(cat "$work/exit-status") after Ctrl-C during the error report"
[ "$(printed_command 'The run stopped. To put every file back as it was before the run')" = \
    "TBUPGRADE_UNDO_DIR=$work/undo $program --undo --data-dir $work/sample/DATA" ] ||
    fail "no line on how to undo the run ended during the error report"
undo_to "$work/short"

# A run whose terminal is closed half way: the run on top of it is
# refused, and tbupgrade --undo puts every file back.
run_to_phone_question "$work/pristine"
tm kill-session -t "$session"
# The closed run has ended once no process runs the program any more.
program_running() {
    local process
    for process in /proc/[0-9]*; do
        [ "$(readlink "$process/exe" 2>/dev/null)" = "$program" ] && return 0
    done
    return 1
}
for ((tries = 50; tries > 0; tries--)); do
    program_running || break
    sleep 0.1
done
cat "$work"/undo/set-*/run-*/journal 2>/dev/null | grep -q '^absent ' ||
    fail "the closed run kept no journal"
status=0
(cd "$work/sample/DATA" && TBUPGRADE_DRIVES="C=$work/sample" TB='C:\TB' "$program" \
    </dev/null >/dev/null 2>"$work/refused") || status=$?
[ "$status" = 2 ] || fail "a run on top of the unfinished one gave exit status $status"
grep -q 'tbupgrade --undo' "$work/refused" && grep -q 'tbupgrade --discard-undo' "$work/refused" ||
    fail "the refusal names neither --undo nor --discard-undo: $(cat "$work/refused")"
undo_to "$work/pristine"

# An unknown option is refused before anything starts: status 2 and one
# line naming the option and --help.
status=0
"$program" --bogus </dev/null >/dev/null 2>"$work/bogus" || status=$?
[ "$status" = 2 ] || fail "tbupgrade --bogus gave exit status $status"
[ "$(cat "$work/bogus")" = 'tbupgrade: unknown option "--bogus"; see tbupgrade --help' ] ||
    fail "tbupgrade --bogus said: $(cat "$work/bogus")"

# Runs the command of a printed hint in a fresh shell, elsewhere, with no
# setting but the ones it names.
run_hint() {
    (cd / && env -i HOME="$work/home" PATH=/usr/bin:/bin bash --norc --noprofile -c "$1") \
        >"$work/hint-output" 2>&1 || fail "the hint \"$1\" failed: $(cat "$work/hint-output")"
}

# Ctrl-C at the waits, in a window of 80 x 24, a common default. The
# program directory holds no TB.CFG: start-up writes one, which does not
# count as a change of the data set.
tm new-session -d -s "$session" -x 80 -y 24 -c "$work/sample/DATA" \
    "env PS1='$ ' bash --norc --noprofile -i"
wait_for '^\$ ?$'
start_run() {
    rm -f "$work/exit-status"
    clear_screen
    send_keys "$run '$program' $*; echo \$? >'$work/exit-status'" Enter
}
# Behind the notice of the small window, Ctrl-C ends the program: 130, and
# the terminal is sane.
start_run
wait_for 'needs a window of at least 80 x 25'
send_keys C-c
wait_for_exit
[ "$(cat "$work/exit-status")" = 130 ] || fail "exit status $(cat "$work/exit-status") after Ctrl-C behind the notice"
! screen | grep -q 'B A S I C' || fail "the screen behind the notice was printed into the small window"
terminal_sane
tm resize-window -t "$session" -x 80 -y 25
# The next start is not refused; Ctrl-C at the fiscal-year prompt ends it
# with the data set as it was.
start_run
wait_for 'Enter drive and directory path where the data files are going to be'
send_keys Home C-End
send_keys -l "c:\\data"
send_keys Enter
wait_for 'Enter Fiscal Year:'
send_keys C-c
wait_for_exit
[ "$(cat "$work/exit-status")" = 130 ] || fail "exit status $(cat "$work/exit-status") after Ctrl-C at the fiscal year"
diff -r "$work/pristine/DATA" "$work/sample/DATA" >/dev/null || fail "Ctrl-C at the fiscal year changed the data set"
# Esc and Ctrl-C at the first prompt of a fresh data set (no TB.CFG yet):
# the lines under the screen say that only TB.CFG was written, the history
# marks the run "settings only", no data file changed, and the command
# printed second puts TB.CFG back.
for key in Escape C-c; do
    case "$key" in
    Escape) status=0 label="completed, settings only" ;;
    C-c) status=130 label="ended by Ctrl-C, settings only" ;;
    esac
    rm -f "$work/sample/TB/TB.CFG"
    start_run
    wait_for 'Enter drive and directory path where the data files are going to be'
    send_keys "$key"
    wait_for_exit
    [ "$(cat "$work/exit-status")" = "$status" ] || fail "exit status $(cat "$work/exit-status") after $key at the first prompt"
    screen | grep -qxF 'Only TB.CFG was written; no data file changed.' ||
        fail "no line saying that only TB.CFG was written after $key: $(screen)"
    "$program" --history --data-dir "$work/sample/DATA" >"$work/history" ||
        fail "--history failed after $key at the first prompt"
    grep '^run ' "$work/history" | tail -1 | grep -qF "  $label  " ||
        fail "the history does not mark the run \"$label\": $(cat "$work/history")"
    diff -r "$work/pristine/DATA" "$work/sample/DATA" >/dev/null || fail "$key at the first prompt changed the data set"
    run_hint "$(printed_command 'To put TB.CFG back as it was before this run')"
    [ ! -e "$work/sample/TB/TB.CFG" ] || fail "the pasted command left TB.CFG after $key"
done
# Ctrl-C at the phone question, after CONTROL, CODES and BILLS were
# converted: the run ends as stopped, the journal says so, and the line
# under the screen says how to undo; that line, pasted, puts the files back.
run_to_phone_question "$work/pristine"
send_keys C-c
wait_for_exit
[ "$(cat "$work/exit-status")" = 130 ] || fail "exit status $(cat "$work/exit-status") after Ctrl-C at the question"
hint="$(printed_command 'The run stopped. To put every file back as it was before the run')"
[ -n "$hint" ] || fail "no line on how to undo the run ended by Ctrl-C"
journal="$(ls -d "$work"/undo/set-*/run-* | tail -1)/journal"
[ "$(tail -1 "$journal")" = "end interrupted" ] || fail "the journal does not say the run was ended by Ctrl-C: $(tail -1 "$journal")"
run_hint "$hint"
diff -r "$work/pristine" "$work/sample" >/dev/null || fail "the pasted undo hint did not put the files back"

# A newcomer's copy with mixed-case names, converted with --program-dir and
# --data-dir and no drive map or TB; the journal in its default place.
rm -rf "$work/newcomer"
mkdir -p "$work/newcomer/dos"
cp -a "$work/pristine/TB" "$work/newcomer/dos/Tb"
cp -a "$work/pristine/DATA" "$work/newcomer/dos/Data"
mv "$work/newcomer/dos/Tb/TB.EXE" "$work/newcomer/dos/Tb/Tb.exe"
for file in "$work/newcomer/dos/Data/1989"/* "$work/newcomer/dos/Data"/TB.*; do
    name="$(basename "$file")"
    mv "$file" "$(dirname "$file")/${name:0:1}$(tr '[:upper:]' '[:lower:]' <<<"${name:1}")"
done
cp -a "$work/newcomer" "$work/newcomer-pristine"
rm -f "$work/exit-status"
clear_screen
send_keys "env -u TBUPGRADE_DRIVES -u TB -u TBUPGRADE_UNDO_DIR HOME='$work/home' '$program' --program-dir '$work/newcomer/dos/Tb' --data-dir '$work/newcomer/dos/Data'; echo \$? >'$work/exit-status'" Enter
wait_for 'Enter drive and directory path where the data files are going to be'
field_line | grep -qE '^C:\\DATA\\ *$' || fail "the prompt does not offer the --data-dir: $(field_line)"
send_keys Enter
wait_for 'Enter Fiscal Year:'
send_keys -l 1989
send_keys Enter
wait_for 'Convert Phone Directory Files\?'
send_keys y
wait_for 'Convert REMINDER File\?'
send_keys y
wait_for_exit
[ "$(cat "$work/exit-status")" = 0 ] || fail "exit status $(cat "$work/exit-status") converting the newcomer's copy"
screen | grep -q 'Congratulations!   Upgrade completed\.' || fail "the newcomer's copy was not converted"
[ -f "$work/newcomer/dos/Tb/TB.CFG" ] || fail "no TB.CFG in the program directory"
hint="$(printed_command 'To put every file back as it was before this run')"
[ "$hint" = "$program --undo --data-dir $work/newcomer/dos/Data" ] || fail "the undo hint is \"$hint\""
run_hint "$hint"
diff -r "$work/newcomer-pristine" "$work/newcomer" >/dev/null || fail "the pasted undo hint did not put the newcomer's copy back"

# No TB.EXE where the run looks: the suite's message, status 1, and one
# line on standard error naming where it looked.
rm -f "$work/exit-status"
clear_screen
send_keys "TBUPGRADE_DRIVES='C=$work/sample' TB='C:\\NOWHERE' '$program' 2>'$work/not-found'; echo \$? >'$work/exit-status'" Enter
wait_for 'TB file\(s\) not found\.    Please, follow installation procedure'
wait_for_exit
[ "$(cat "$work/exit-status")" = 1 ] || fail "exit status $(cat "$work/exit-status") without TB.EXE"
[ "$(wc -l <"$work/not-found")" = 1 ] &&
    grep -qE '^tbupgrade: no TB.EXE in the current directory C:.*, in the directories of PATH \(' "$work/not-found" &&
    grep -qF ') or of TB ("C:\NOWHERE"), with the drives C='"$work"'/sample (TBUPGRADE_DRIVES); --program-dir DIR names the directory that holds it' "$work/not-found" ||
    fail "without TB.EXE, standard error said: $(cat "$work/not-found")"

echo "PASS: tbupgrade in tmux"
