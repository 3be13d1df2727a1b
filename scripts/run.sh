#!/usr/bin/env bash
# Builds the program, writes a fresh sample data set of the earlier version
# into sample/ (the program directory sample/TB with a stand-in TB.EXE, the
# data directory sample/DATA, the fiscal year 1989), and starts the upgrade
# on it on this terminal. Arguments go to the program (for example UP).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
sample="$root/sample"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
rm -rf "$sample"
"$build/tbwrite-old" --sample "$sample"
echo
read -r -p "Press Enter to start the upgrade... " _ || true
cd "$sample/DATA"
TBUPGRADE_DRIVES="C=$sample" TB='C:\TB' exec "$build/tbupgrade" "$@"
