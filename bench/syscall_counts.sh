#!/usr/bin/env bash
# bench/syscall_counts.sh HEADLESS-PROGRAM WORK-DIR [REGISTERS [OPTION...]]:
# the system calls of one conversion run by kind, per register (strace -c
# of the run, each count divided by REGISTERS, default 255), on a fresh
# copy of WORK-DIR/PRISTINE as conversion-bench writes it, with the bench's
# options and any given.
set -euo pipefail
headless="$(realpath "$1")"
work="$(realpath "$2")"
registers="${3:-255}"
shift $(($# < 3 ? $# : 3))
rm -rf "$work/DATA" "$work/UNDO.COUNT"
cp -r "$work/PRISTINE" "$work/DATA"
strace -f -c -o "$work/strace.txt" "$headless" --drive "C=$work" --cwd 'C:\DATA' \
    --env 'TB=C:\TB' --date 1989-12-21 --time 15:07 --keys '{Enter}{Enter}yy' \
    --screen "$work/screen.txt" "$@" >/dev/null
awk -v n="$registers" '
    $1 ~ /^[0-9.]+$/ && NF >= 5 { calls = $4; name = $NF; if (name == "total") next
        printf "%-20s %8d %8.2f\n", name, calls, calls / n; total += calls }
    END { printf "%-20s %8d %8.2f\n", "all", total, total / n }' "$work/strace.txt" |
    sort -k2 -n -r
