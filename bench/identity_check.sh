#!/usr/bin/env bash
# bench/identity_check.sh BEFORE-HEADLESS AFTER-HEADLESS WORK-DIR [FAIL-N...]:
# runs two builds of the headless program on fresh copies of
# WORK-DIR/PRISTINE (as conversion-bench writes it), journal on, and
# compares byte for byte the output tree, --screen, --attrs, --log and the
# screen hashes at every 7th video write; then the same for a run with
# --fail N for each N given (default eleven points from the first file
# operations to the last), the exit status included; then, where tmpfs can
# be mounted (as root), on a tmpfs of the data set's size and 1,000 KiB
# with room for 0 to 30,000 KiB more, in twenty sizes (the full disk: the
# smallest stop partway, the largest convert). Prints one line a run and
# exits 1 on the first difference.
set -euo pipefail
before="$(realpath "$1")"
after="$(realpath "$2")"
work="$(realpath "$3")"
shift 3
fails=("$@")
[ ${#fails[@]} -gt 0 ] || fails=(1 5 40 300 1000 2000 100000 1000000 3000000 5000000 5204000)

# The drive of the runs: work itself, or a small tmpfs for a full disk.
drive="$work"
# run PROGRAM NAME [OPTION...]: one run into $work/NAME.
run() {
    local program="$1" name="$2"
    shift 2
    rm -rf "$drive/DATA" "$work/UNDO.ID" "$work/$name"
    cp -r "$work/PRISTINE" "$drive/DATA" 2>/dev/null || true
    [ -d "$drive/TB" ] || cp -r "$work/TB" "$drive/TB"
    mkdir -p "$work/$name"
    local status=0
    "$program" --drive "C=$drive" --cwd 'C:\DATA' --env 'TB=C:\TB' --date 1989-12-21 \
        --time 15:07 --keys '{Enter}{Enter}yy' --undo-dir "$work/UNDO.ID" \
        --screen "$work/$name/screen" --attrs "$work/$name/attrs" --log "$work/$name/log" \
        --screen-hashes "7:$work/$name/hashes" "$@" >/dev/null 2>&1 || status=$?
    echo "$status" >"$work/$name/status"
    cp -r "$drive/DATA" "$work/$name/tree"
    rm -rf "$drive/DATA"
}

compare() {
    local label="$1"
    shift
    run "$before" BEFORE "$@"
    run "$after" AFTER "$@"
    if diff -r "$work/BEFORE" "$work/AFTER" >/dev/null; then
        echo "$label: the same (exit $(cat "$work/AFTER/status"), $(wc -l <"$work/AFTER/log") log lines, $(wc -l <"$work/AFTER/hashes") hashes)"
    else
        echo "$label: DIFFERENT"
        diff -rq "$work/BEFORE" "$work/AFTER" | head -5
        exit 1
    fi
}

compare "whole run"
for n in "${fails[@]}"; do compare "--fail $n" --fail "$n"; done

[ "$(id -u)" = 0 ] || exit 0
full="$work/FULL"
mkdir -p "$full"
data_kib=$(du -sk --apparent-size "$work/PRISTINE" | cut -f1)
for extra in 0 100 200 300 400 500 600 700 800 900 1000 1100 1200 1300 1400 1500 3000 \
    10000 20000 30000; do
    mount -t tmpfs -o size=$((data_kib + 1000 + extra))k tmpfs "$full"
    drive="$full"
    compare "full disk, $extra KiB more" || { umount "$full"; exit 1; }
    umount "$full"
done
