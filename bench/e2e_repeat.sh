#!/usr/bin/env bash
# Runs the end-to-end tests under Xvfb ROUNDS times in a row (default 20)
# and counts the rounds in which every one of them passed, to find flaky
# tests. Not part of CI: it takes a while. The output of each failed round
# is kept in <build>/e2e-repeat/round-N.log.
# Usage: bench/e2e_repeat.sh [ROUNDS] [ctest regex, default ^e2e_]
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${QUORVANE_BUILD_DIR:-$here/build}"
rounds="${1:-20}"
regex="${2:-^e2e_}"
logs="$build/e2e-repeat"
rm -rf "$logs"
mkdir -p "$logs"

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

passed=0
declare -A failures=()
for round in $(seq 1 "$rounds"); do
    log="$logs/round-$round.log"
    start=$SECONDS
    if (cd "$build" && XDG_RUNTIME_DIR="$runtime" ctest -R "$regex" --output-on-failure >"$log" 2>&1); then
        passed=$((passed + 1))
        rm -f "$log"
        echo "round $round: passed ($((SECONDS - start)) s)"
    else
        failed=$(sed -n 's/^ *[0-9]* - \(e2e_[a-z_]*\) .*/\1/p' "$log" | tr '\n' ' ')
        for t in $failed; do failures[$t]=$((${failures[$t]:-0} + 1)); done
        echo "round $round: FAILED: $failed($((SECONDS - start)) s, see $log)"
    fi
done

echo
for t in "${!failures[@]}"; do
    echo "$t failed in ${failures[$t]} of $rounds rounds"
done
echo "e2e: $passed of $rounds rounds passed"
[ "$passed" -eq "$rounds" ]
