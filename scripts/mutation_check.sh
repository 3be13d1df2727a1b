#!/usr/bin/env bash
# Plants each fault of the list below, one at a time, builds, runs the whole
# test suite and reports whether the tests catch it ("caught") or not
# ("SURVIVED"; "NOT BUILT" for a fault that does not compile); the sources
# are put back after each. Not part of CI: each
# fault takes a build and a test run. Exits 1 when a fault survives or
# cannot be planted (its code has changed: mend the list).
#   bash scripts/mutation_check.sh [BUILD-DIR]     (default build-mutation)
# TB_MUTATIONS=REGEX plants only the faults whose line matches REGEX.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-mutation}"
cd "$root"

# Each fault: the file, the text it holds, the text planted in its place,
# and what the fault is; fields separated by " @@ ".
faults='core/calendar.h @@ (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 @@ year % 4 == 0 && year % 100 != 0 @@ the century rule without the 400-year exception
core/calendar.h @@ ((days % 7) + 7 + 4) % 7 @@ ((days % 7) + 7 + 5) % 7 @@ the weekdays one day late
core/real6.cpp @@ if (remainder >= divisor.Significand) { @@ if (false) { @@ no remainder correction in the prepared-divisor division
core/real6.cpp @@ const bool sticky = dividend % y.Significand != 0; @@ const bool sticky = false; @@ the plain division ignores the remainder when rounding
input/dates.cpp @@ year > 2099 @@ year > 2100 @@ the run takes dates of 2100
platform/dos/dos_status.h @@ if (PendingIoStatus != DosStatus::Ok) return; @@ (void)0; @@ file operations run after a failure is pending
datafiles/category_cache.cpp @@ i += main.SubCount + 1; @@ i += main.SubCount; @@ the category cache steps one short over the sub-categories of a main category
screen/screen_regions.cpp @@ RegionRows = static_cast<uint16_t>(rect.Bottom - rect.Top + 1 + 2 * grow); @@ RegionRows = static_cast<uint16_t>(rect.Bottom - rect.Top + 2 * grow); @@ the region of a window one row short
convert/control_conversion.cpp @@ account.Byte59 = old.Byte64; @@ account.Byte59 = 0; @@ an account byte dropped in the conversion
convert/reminder_conversion.cpp @@ reminder.Byte11 = old.Byte11; @@ (void)0; @@ a reminder byte dropped in the conversion
errors/file_errors.cpp @@ if (status != 0) ReportFileError(platform::FailedFileName(), status); @@ if (status != 0) ReportFileError(file.Name, status); @@ the error report names the file checked, not the one that failed
screen/keyboard.cpp @@ Keyboard = {}; @@ Key = 0; @@ the keyboard start-up sets one field, not its whole state
convert/double_quotient.h @@ == Half) return false; @@ == Half) return true; @@ the double division rounds a quotient halfway between two Real6 values
convert/short_old_amount.h @@ & CarryBits) != 0) return false; @@ & CarryBits & (CarryBits >> 4)) != 0) return false; @@ the quick amount misses a half-byte above 9 in the top place
convert/short_old_amount.h @@ if ((lower & Bytes1To3) != 0) return false; @@ if ((lower & (Bytes1To3 >> 8)) != 0) return false; @@ the quick amount ignores a digit in byte 3
core/counted_string.h @@ const uint8_t* mask = Masks.data() + (N - size); @@ const uint8_t* mask = Masks.data() + (N - size - 1); @@ the zero-padded copy keeps one character past the length
convert/category_counts.cpp @@ std::min<uint32_t>(category.UseCount.Get() + uses, Top) @@ category.UseCount.Get() + uses @@ a use count wraps past the top of its range'

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
saved="$(mktemp -d)"
planted=""
# Puts the planted file back however the script ends.
restore() {
    if [ -n "$planted" ]; then cp "$saved/original" "$planted" && touch "$planted"; fi
    planted=""
}
trap 'restore; rm -rf "$saved"' EXIT
# The tests that fail without any fault planted do not count as catching one.
# A test that hangs on a fault fails after two minutes.
failing() { { ctest --test-dir "$build" -j6 --timeout 120 2>&1 || true; } | sed -nE 's/^\s+[0-9]+ - (.*) \(.*\)$/\1/p' | sort; }
cmake --build "$build" -j4 >/dev/null
failing >"$saved/baseline"
[ -s "$saved/baseline" ] && echo "failing without a fault, not counted: $(paste -sd' ' "$saved/baseline")"
survivors=0
while IFS= read -r line <&3; do
    [[ "$line" =~ ${TB_MUTATIONS:-.} ]] || continue
    IFS=$'\x1f' read -r file from to what <<<"${line// @@ /$'\x1f'}"
    file="$(echo "$file" | xargs)"
    from="${from# }" from="${from% }" to="${to# }" to="${to% }" what="${what# }"
    cp "$file" "$saved/original"
    planted="$file"
    if ! FROM="$from" TO="$to" python3 - "$file" <<'PY'
import os, sys
path = sys.argv[1]
text = open(path).read()
if text.count(os.environ["FROM"]) != 1:
    sys.exit(1)
open(path, "w").write(text.replace(os.environ["FROM"], os.environ["TO"]))
PY
    then
        echo "NOT PLANTED  $file: $what (its code is not there once)"
        planted=""
        survivors=$((survivors + 1))
        continue
    fi
    result="SURVIVED"
    if ! cmake --build "$build" -j4 >"$build/mutation.log" 2>&1; then
        result="NOT BUILT"
    else
        failed="$(failing | comm -23 - "$saved/baseline" | wc -l)"
        [ "$failed" -gt 0 ] && result="caught ($failed tests failed)"
    fi
    restore
    case "$result" in caught*) ;; *) survivors=$((survivors + 1)) ;; esac
    printf '%-28s %s: %s\n' "$result" "$file" "$what"
done 3<<<"$faults"
cmake --build "$build" -j4 >/dev/null 2>&1 || true
echo "$survivors of the faults planted survived"
[ "$survivors" -eq 0 ]
