#!/usr/bin/env bash
# Builds the two programs it needs (tbupgrade and tbwrite-old), writes a
# fresh sample data set of the earlier version into sample/ (the program
# directory sample/TB with a stand-in TB.EXE, the data directory
# sample/DATA, the fiscal year 1989), and starts the upgrade on it on this
# terminal. Arguments go to the program (for example UP).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
sample="$root/sample"
bash "$root/scripts/install_deps.sh"
echo "Building tbupgrade and tbwrite-old in $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tbupgrade tbwrite-old
rm -rf "$sample"
echo
"$build/tbwrite-old" --sample "$sample"
echo
read -r -p "Press Enter to start the upgrade... " _ || true
exec "$build/tbupgrade" --program-dir "$sample/TB" --data-dir "$sample/DATA" "$@"
