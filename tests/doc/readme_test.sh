#!/usr/bin/env bash
# The README as a newcomer follows it: its length, then every command of
# its ```sh blocks, in order, in a home of its own with the programs of the
# build installed into ~/.local/bin as the README says and an earlier-
# version data set in ~/dos. /tmp/ in a command is a private directory;
# every command runs with ~/.local/bin on PATH, as the README's export line
# puts it.
# The runs of tbupgrade on the terminal go through tmux with the answers
# the README gives. Left to others: the two scripts (scripts/test.sh is
# the CI's test command, scripts/run.sh is the terminal test's sample run)
# and the configure and build lines, which made the build this test uses.
# Usage: readme_test.sh SOURCE-DIR BUILD-DIR; exit 77 without tmux.
set -uo pipefail
source_dir="$1"
build_dir="$(cd "$2" && pwd)"
readme="$source_dir/README.md"
command -v tmux >/dev/null || { echo "SKIP: no tmux"; exit 77; }
work="$(mktemp -d)"
session="readme-$$"
trap 'tmux -L "$session" kill-server 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# At most a third of the 57 KB the README once was.
size=$(wc -c <"$readme")
((size <= 57230 / 3)) || fail "the README is $size bytes, more than a third of 57230"

home="$work/home"
mkdir -p "$home" "$work/tmp"
"$build_dir/tbwrite-old" --sample "$home/dos" >/dev/null || fail "no sample data set in ~/dos"
base_path="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"

# Runs a command of the terminal program in tmux and answers its prompts:
# at the data directory prompt, what follows the offered path (or nothing),
# then the fiscal year and yes to both questions.
run_on_terminal() {
    local command="$1" after="$2" tries
    rm -f "$work/status"
    tmux -L "$session" new-session -d -x 80 -y 25 -c "$home" \
        "env -i HOME='$home' TERM=xterm PATH='$home/.local/bin:$base_path' bash -c $(printf %q "$command"); echo \$? >'$work/status'; sleep 30"
    wait_screen() {
        for ((tries = 300; tries > 0; tries--)); do
            tmux -L "$session" capture-pane -p | grep -qE -- "$1" && return 0
            sleep 0.1
        done
        fail "no \"$1\" on the screen of: $command"
        return 1
    }
    wait_screen 'Enter drive and directory path' || return
    [ -n "$after" ] && tmux -L "$session" send-keys -l "$after"
    tmux -L "$session" send-keys Enter
    wait_screen 'Enter Fiscal Year:' || return
    tmux -L "$session" send-keys -l 1989
    tmux -L "$session" send-keys Enter
    wait_screen 'Convert Phone Directory Files\?' || return
    tmux -L "$session" send-keys y
    wait_screen 'Convert REMINDER File\?' || return
    tmux -L "$session" send-keys y
    for ((tries = 300; tries > 0; tries--)); do
        [ -s "$work/status" ] && break
        sleep 0.1
    done
    [ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "\"$command\" ended with status $(cat "$work/status" 2>/dev/null)"
    tmux -L "$session" capture-pane -p | grep -q 'Congratulations!   Upgrade completed\.' ||
        fail "\"$command\" did not complete"
    tmux -L "$session" kill-server 2>/dev/null
}

ran=0
while IFS= read -r line; do
    command="${line%%  #*}"                  # a comment after the command
    command="${command%"${command##*[! ]}"}" # trailing blanks
    [ -z "$command" ] && continue
    command="$(sed "s|/tmp\\b|$work/tmp|g" <<<"$command")"
    case "$command" in
    "bash scripts/run.sh"* | "bash scripts/test.sh"* | "cmake -S "* | "cmake --build "*) continue ;;
    "cmake --install build "*) command="cmake --install '$build_dir' ${command#cmake --install build }" ;;
    esac
    ran=$((ran + 1))
    case "$command" in
    *"tbupgrade --program-dir"* | *"tbupgrade --drive"*)
        # The data directory prompt offers C:\DATA\, or A:\ on an image.
        if [[ "$command" == *"--drive"* ]]; then run_on_terminal "$command" DATA; else run_on_terminal "$command" ""; fi
        continue
        ;;
    "hledger "*)
        command -v hledger >/dev/null || { echo "SKIP: no hledger for: $command"; continue; }
        ;;
    esac
    output="$(cd "$home" && env -i HOME="$home" PATH="$home/.local/bin:$base_path" bash -c "$command" 2>&1)" ||
        fail "\"$command\" failed: $output"
done < <(awk '/^ *```sh$/ { inside = 1; next } /^ *```/ { inside = 0 } inside' "$readme" |
    sed -e 's/^ *//' | grep -v '^#' | grep -v '^export PATH=')

((ran >= 10)) || fail "only $ran commands of the README were run"
[ "$failed" = 0 ] && echo "PASS: the README's $ran commands work as it tells them ($size bytes)"
exit "$failed"
