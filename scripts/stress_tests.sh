#!/usr/bin/env bash
# Runs the whole Release suite N times (default 20) at twice the cores,
# with a CPU-bound load beside it (one busy loop a core), and reports each
# test that failed at least once, with how many rounds it failed in. A test
# that fails only here depends on timing: it should wait on an event.
# Usage: scripts/stress_tests.sh [N]
# Settings: TB_STRESS_BUILD (the build folder, default build-stress, built
# here as Release with -Werror), TB_STRESS_JOBS (ctest's -j, default twice
# the cores), TB_STRESS_LOAD (busy loops, default one a core),
# TB_STRESS_BUILD_JOBS (the build's -j, default the cores). On a machine
# shared with others, set them lower. The log of each round is kept
# in BUILD/stress/. Exit status 1 when a test failed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-20}"
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROUNDS]" >&2; exit 2; }
cores="$(nproc)"
build="${TB_STRESS_BUILD:-$root/build-stress}"
jobs="${TB_STRESS_JOBS:-$((2 * cores))}"
load="${TB_STRESS_LOAD:-$cores}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build "$build" -j"${TB_STRESS_BUILD_JOBS:-$cores}" >/dev/null

busy=()
# shellcheck disable=SC2317  # called by the trap
stop_load() {
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_load EXIT
for ((i = 0; i < load; i++)); do
    (while :; do :; done) &
    busy+=("$!")
done

logs="$build/stress"
mkdir -p "$logs"
failed_list="$build/Testing/Temporary/LastTestsFailed.log"
declare -A failures=()
echo "$rounds rounds of the suite at -j$jobs beside $load busy loops on $cores cores"
for ((round = 1; round <= rounds; round++)); do
    rm -f "$failed_list"
    start="$(date +%s)"
    ctest --test-dir "$build" -j"$jobs" --output-on-failure >"$logs/round-$round.log" 2>&1 || true
    count=0
    if [ -f "$failed_list" ]; then
        while IFS=: read -r _ name; do
            [ -n "$name" ] || continue
            failures["$name"]=$((${failures["$name"]:-0} + 1))
            count=$((count + 1))
        done <"$failed_list"
    fi
    echo "round $round: $count failed ($(($(date +%s) - start)) s)"
done

if [ "${#failures[@]}" -eq 0 ]; then
    echo "no test failed in $rounds rounds"
    exit 0
fi
echo "tests that failed at least once (rounds failed of $rounds):"
for name in "${!failures[@]}"; do
    printf '%4d  %s\n' "${failures[$name]}" "$name"
done | sort -rn
exit 1
