#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-test"
bash "$root/scripts/build.sh" "$build" -DTB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
