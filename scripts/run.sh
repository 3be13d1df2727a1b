#!/usr/bin/env bash
# Builds the program and starts it on this terminal; arguments go to the
# program (for example UP).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
exec "$build/tbupgrade" "$@"
