#!/usr/bin/env bash
# Checks that every tracked .h and .cpp file is as clang-format (with the
# project's .clang-format) would write it; names each file that differs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror
