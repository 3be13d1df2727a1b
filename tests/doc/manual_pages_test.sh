#!/usr/bin/env bash
# Every doc/NAME.1 against the program NAME of the build: each option that
# NAME --help prints is in the page, and each exit status its "Exit status:"
# paragraph gives is in the page's EXIT STATUS section with every word of
# seven letters or more that --help uses to tell it.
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
    # The exit statuses: --help's text from "Exit status:" to the first
    # line that ends a sentence, against the page's section.
    help_exit="$("$program" --help | sed -n '/Exit status:/,/\.$/p' | sed '1s/.*Exit status://' |
        tr 'A-Z' 'a-z')"
    page_exit="$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' <<<"$text" | tr 'A-Z' 'a-z')"
    if [ -z "$help_exit" ] || [ -z "$page_exit" ]; then
        echo "FAIL: no exit statuses in $(basename "$program") --help or in $page"
        failed=1
        continue
    fi
    for status in $(grep -oE '(^|[^0-9a-z.-])[0-9]{1,3}([^0-9]|$)' <<<"$help_exit" | tr -dc '0-9\n' | sort -u); do
        grep -qE "(^|[^0-9])$status([^0-9]|$)" <<<"$page_exit" ||
            { echo "FAIL: exit status $status of $(basename "$program") --help is not in $page"; failed=1; }
    done
    for word in $(grep -oE '[a-z]{7,}' <<<"$help_exit" | sort -u); do
        grep -qF -- "$word" <<<"$page_exit" ||
            { echo "FAIL: \"$word\" of the exit statuses of $(basename "$program") --help is not in the EXIT STATUS of $page"; failed=1; }
    done
done
[ "$failed" = 0 ] && echo "PASS: every option and exit status of --help is in its manual page"
exit "$failed"
