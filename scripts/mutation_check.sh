#!/usr/bin/env bash
# Plants each fault of the list below, one at a time, builds, runs the whole
# test suite and reports whether the tests catch it ("caught") or not
# ("SURVIVED"; "NOT BUILT" for a fault that does not compile); the sources
# are put back after each. Not part of CI: each
# fault takes a build and a test run. Exits 1 when a fault survives or
# cannot be planted (its code has changed: mend the list).
#   bash scripts/mutation_check.sh [BUILD-DIR]     (default build-mutation)
# TB_MUTATIONS=REGEX plants only the faults whose line matches REGEX.
# TB_MUTATION_TESTS=REGEX runs only the tests whose name matches REGEX (a
# quicker check of a few faults; the whole suite is what counts).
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
convert/category_counts.cpp @@ std::min<uint32_t>(category.UseCount.Get() + uses, Top) @@ category.UseCount.Get() + uses @@ a use count wraps past the top of its range
platform/journal/journal_store.cpp @@ if (checkMode && (info.st_mode & 077) != 0) { @@ if (checkMode && (info.st_mode & 002) != 0) { @@ journal: a state directory its group or others may read (0755, 0750) taken
platform/journal/journal_store.cpp @@ if (info.st_uid != geteuid()) return path + " belongs to another user"; @@ (void)0; @@ journal: a state directory of another user taken
platform/journal/journal_store.cpp @@ if (mkdir(dir.c_str(), 0700) != 0) return errno; @@ if (mkdir(dir.c_str(), 0755) != 0) return errno; @@ journal: a run directory made that others may read
platform/dos/dos_files.cpp @@ int error = JournalBeforeRemoval(entry.Path); @@ int error = 0; @@ journal: a file replaced at its name not journalled before its removal
platform/dos/dos_files.cpp @@ if (lstat(entry.Path.c_str(), &own) != 0) return errno; @@ if (stat(entry.Path.c_str(), &own) != 0) return errno; @@ links: a symbolic link opened for writing is written through
platform/dos/dos_files.cpp @@ if (!create && !S_ISLNK(own.st_mode) && others == 1) return 0; @@ if (!create && !S_ISLNK(own.st_mode) && others >= 1) return 0; @@ links: a file with other hard links opened for writing is written through
platform/dos/dos_files.cpp @@ if (error == 0 && entry.Exists && !S_ISREG(entry.Info.st_mode)) error = EACCES; @@ (void)0; @@ links: a FIFO, socket or directory under the name of a file is opened
platform/dos/dos_files.cpp @@ if (error == 0) error = KeepMode(entry.Path, out, mode); @@ (void)0; @@ modes: a file replaced at its name takes its mode from the umask, not the old file
platform/dos/dos_files.cpp @@ return byDirectory[directory] = mode | S_IRUSR | S_IWUSR; @@ mode = 0666; return byDirectory[directory] = mode | S_IRUSR | S_IWUSR; @@ modes: a new file ignores the mode of the files of its directory
platform/dos/image_drives.cpp @@ std::string damage = CheckFileSystem(copy, drive.WorkRoot); @@ std::string damage; @@ image write-back: the written copy not checked with fsck.fat -n
platform/dos/image_drives.cpp @@ if (int problem = SyncPath(copyPath, O_RDONLY); problem != 0) @@ if (int problem = 0; problem != 0) @@ image write-back: the copy not synced before it is renamed
app/tbexport.cpp @@ if (!options.OutputFile.empty() && Inside(options.OutputFile, options.DataDir)) @@ if (!options.OutputFile.empty() && Inside(options.OutputFile, options.DataDir) && false) @@ export: an output file inside the data set written
app/tbexport.cpp @@ if (options.Strict && plan.DisagreementCount > 0) { @@ if (false) { @@ export: --strict writes despite disagreeing balances, exit 0
errors/file_errors.cpp @@ platform::EndProcess(StoppedExitCode); @@ platform::EndProcess(0); @@ exit status: a run stopped on a file error exits 0
app/tbupgrade_headless.cpp @@ return tb::RefusedToStartStatus; @@ return 0; @@ exit status: a disk image refused exits 0'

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
tests=()
[ -n "${TB_MUTATION_TESTS:-}" ] && tests=(-R "$TB_MUTATION_TESTS")
failing() { { ctest --test-dir "$build" -j6 --timeout 120 "${tests[@]}" 2>&1 || true; } | sed -nE 's/^\s+[0-9]+ - (.*) \(.*\)$/\1/p' | sort; }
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
    caughtBy=""
    if ! cmake --build "$build" -j4 >"$build/mutation.log" 2>&1; then
        result="NOT BUILT"
    else
        caughtBy="$(failing | comm -23 - "$saved/baseline")"
        failed="$(grep -c . <<<"$caughtBy" || true)"
        [ "$failed" -gt 0 ] && result="caught ($failed tests failed)"
    fi
    restore
    case "$result" in caught*) ;; *) survivors=$((survivors + 1)) ;; esac
    printf '%-28s %s: %s\n' "$result" "$file" "$what"
    # The tests that caught it, the first three.
    [ -n "$caughtBy" ] && head -3 <<<"$caughtBy" | sed 's/^/                             by /'
done 3<<<"$faults"
cmake --build "$build" -j4 >/dev/null 2>&1 || true
echo "$survivors of the faults planted survived"
[ "$survivors" -eq 0 ]
