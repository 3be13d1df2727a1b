#!/usr/bin/env bash
# Every doc/NAME.1 against the program NAME of the build: each option that
# NAME --help prints is in the page.
# Usage: manual_pages_test.sh SOURCE-DIR BUILD-DIR
set -euo pipefail

source_dir="$1"
build_dir="$2"
failed=0
for page in "$source_dir"/doc/*.1; do
    program="$build_dir/$(basename "$page" .1)"
    if [ ! -x "$program" ]; then
        echo "FAIL: $page has no program $program"
        failed=1
        continue
    fi
    # The page's text with its font switches and escaped hyphens undone.
    text="$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")"
    for option in $("$program" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
        grep -qE -- "(^|[^a-z-])$option([^a-z0-9-]|$)" <<<"$text" ||
            { echo "FAIL: $option of $(basename "$program") --help is not in $page"; failed=1; }
    done
done
[ "$failed" = 0 ] && echo "PASS: every option of --help is in its manual page"
exit "$failed"
