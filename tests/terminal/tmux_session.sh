# shellcheck shell=bash
# Sourced by the tests that drive tbupgrade in tmux: skips the test
# (exit 77) where tmux is missing, and gives it a work directory and a tmux
# server of its own (tm runs tmux on it), both removed when the test ends.
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
work="$(mktemp -d)"
socket="tbupgrade-test-$$"

tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
