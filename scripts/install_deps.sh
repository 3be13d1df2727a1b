#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages, when it
# is missing: compilers (g++, and clang with libFuzzer), cmake, make,
# GoogleTest, ncursesw, nlohmann-json (for tbinspect), tmux, clang-format
# (the format check of CI), python3 (its CSV test), the accounting programs
# that read tbexport's files back in its tests: hledger, ledger, beancount
# (bean-check), Finance::QIF (perl) and GnuCash (its QIF import, run in
# guile), mtools and dosfstools (drives on FAT
# disk images: mcopy and the rest, fsck.fat and mkfs.fat), and fdisk
# (sfdisk, for the tests' hard-disk images), the SQLite library (tbexport's
# GnuCash book) and GnuCash itself, which judges that book in the tests:
# gnucash (gnucash-cli), python3-gnucash (its engine from Debian's
# /usr/bin/python3) and libdbd-sqlite3 (its SQLite backend, which gnucash
# only suggests), GnuCash without the packages it recommends (its
# documentation and more). What is there is found by looking for the tools,
# headers and libraries themselves, so that a tool installed another way
# counts too; only when something is missing is apt-get run.
set -euo pipefail

has_tool() { command -v "$1" >/dev/null 2>&1; }
# fsck.fat and sfdisk live in /usr/sbin, outside an ordinary user's PATH.
has_sbin_tool() { has_tool "$1" || [ -x "/usr/sbin/$1" ] || [ -x "/sbin/$1" ]; }

# A header that a C++ compiler finds.
has_header() {
    has_tool g++ && echo "#include <$1>" | g++ -x c++ -fsyntax-only - >/dev/null 2>&1
}

# clang's libFuzzer runtime, in clang's own resource directory.
has_fuzzer_runtime() {
    has_tool clang++ || return 1
    local dir
    dir="$(clang++ -print-resource-dir 2>/dev/null)" || return 1
    compgen -G "$dir/lib/linux/libclang_rt.fuzzer-*.a" >/dev/null
}

missing=()
has_tool g++ || missing+=(g++)
has_tool clang++ || missing+=(clang)
has_fuzzer_runtime || missing+=(libclang-rt-dev)
has_tool cmake || missing+=(cmake)
has_tool make || missing+=(make)
has_header gtest/gtest.h || missing+=(libgtest-dev)
has_header ncursesw/curses.h || missing+=(libncurses-dev)
has_header nlohmann/json.hpp || missing+=(nlohmann-json3-dev)
has_tool tmux || missing+=(tmux)
has_tool clang-format || missing+=(clang-format)
[ -x /usr/bin/python3 ] || missing+=(python3)  # the CSV test runs it by this path
has_tool hledger || missing+=(hledger)
has_tool ledger || missing+=(ledger)
has_tool bean-check || missing+=(beancount)
{ has_tool perl && perl -MFinance::QIF -e 1 >/dev/null 2>&1; } || missing+=(libfinance-qif-perl)
has_tool mcopy || missing+=(mtools)
has_sbin_tool fsck.fat || missing+=(dosfstools)
has_sbin_tool sfdisk || missing+=(fdisk)
has_header sqlite3.h || missing+=(libsqlite3-dev)
gnucash=()
{ has_tool gnucash-cli && [ -f /usr/share/guile/site/3.0/gnucash/qif-import.scm ]; } || gnucash+=(gnucash)
{ [ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import gnucash" >/dev/null 2>&1; } ||
    gnucash+=(python3-gnucash)
compgen -G "/usr/lib/*/dbd/libdbdsqlite3.so" >/dev/null || gnucash+=(libdbd-sqlite3)
[ ${#missing[@]} -eq 0 ] && [ ${#gnucash[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]} ${gnucash[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
[ ${#missing[@]} -eq 0 ] || $sudo apt-get install -y -qq "${missing[@]}"
[ ${#gnucash[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${gnucash[@]}"
