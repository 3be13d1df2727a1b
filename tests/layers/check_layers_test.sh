#!/usr/bin/env bash
# The layer check on small trees: each case writes a few files, runs the
# check and compares its exit status and the faults it names.
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# tree FILE:INCLUDE... - a fresh tree, a file per argument holding one include
# (INCLUDE may be empty for a file that includes nothing).
tree() {
    rm -rf "$work/tree" && mkdir -p "$work/tree"
    local entry file target
    for entry in "$@"; do
        file="${entry%%:*}"
        target="${entry#*:}"
        mkdir -p "$work/tree/$(dirname "$file")"
        : >"$work/tree/$file"
        [ -n "$target" ] && echo "#include \"$target\"" >>"$work/tree/$file"
    done
    return 0
}

# expect NAME STATUS TEXT: the check exits with STATUS and prints TEXT (a
# fixed string; empty for no output).
expect() {
    local name="$1" status="$2" text="$3" output actual
    output="$(bash "$check" "$work/tree" 2>&1)"
    actual=$?
    if [ "$actual" != "$status" ] || { [ -n "$text" ] && ! grep -qF -- "$text" <<<"$output"; } ||
        { [ -z "$text" ] && [ -n "$output" ]; }; then
        echo "FAIL $name: status $actual, output:"
        echo "$output"
        failures=$((failures + 1))
    fi
}

tree screen/video.h: screen/video.cpp:screen/video.h driver/run.cpp:screen/video.h
expect "downward includes pass" 0 ""

tree screen/video.h:driver/run.h screen/video.cpp:screen/video.h driver/run.h:
expect "an include of a higher layer fails" 1 "screen/video.h includes driver/run.h, a higher layer"

tree platform/dos.cpp:datafiles/record.h datafiles/record.h:
expect "the bottom layer including a middle one fails" 1 "platform/dos.cpp includes datafiles/record.h"

tree input/field.cpp:popups/amount.h popups/amount.h:screen/video.h screen/video.h:
expect "sideways among the shared units passes" 0 ""

tree platform/dos/files.cpp:platform/ascii_case.h platform/machine/keys.cpp:platform/dos/files.h platform/dos/files.h: platform/ascii_case.h:
expect "the platform's rooms use each other and its shared helpers" 0 ""

tree platform/dos/files.cpp:core/real6.h core/real6.h:
expect "a core header from the platform fails" 1 "platform/dos/files.cpp includes core/real6.h"

tree core/real6.cpp:layouts/record.h layouts/record.h:core/real6.h
expect "core including a layout fails" 1 "core/real6.cpp includes layouts/record.h"

tree popups/calculator.cpp:datafiles/cache.h datafiles/cache.h:
expect "a pop-up including the data files fails" 1 "popups/calculator.cpp includes datafiles/cache.h"

tree screen/video_test.cpp:driver/run.h driver/run.h: tests/support/f.h:driver/run.h
expect "tests may include any layer" 0 ""

tree driver/run.cpp:driver/prompt.h driver/prompt.cpp:driver/run.h driver/run.h: driver/prompt.h:
expect "two units including each other fail" 1 "cycle: driver/prompt -> driver/run -> driver/prompt"

tree screen/a.h:screen/b.h screen/b.cpp:screen/c.h screen/c.h:screen/a.h screen/b.h:
expect "a longer circle fails" 1 "cycle: screen/a -> screen/b -> screen/c -> screen/a"

tree driver/run.cpp:app/main.h app/main.h:
expect "the system including a program fails" 1 "driver/run.cpp includes app/main.h"

tree driver/run.cpp:oldwriter/writer.h oldwriter/writer.h:
expect "the system including the writer fails" 1 "driver/run.cpp includes oldwriter/writer.h"

[ "$failures" -eq 0 ] && echo "all layer-check cases pass"
exit $((failures > 0))
