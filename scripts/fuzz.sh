#!/usr/bin/env bash
# Builds the instrumented fuzz targets (clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer on every library) into build-fuzz/ (or
# $QUORVANE_FUZZ_BUILD) and runs each target in turn for RUNS executions.
# Not run by CI: a full round takes hours on two cores.
#
# Usage: scripts/fuzz.sh [RUNS] [TARGET...]   (RUNS defaults to 10000000;
#        no TARGET: all of them, as build-fuzz/fuzz-targets.txt lists them)
#        QUORVANE_FUZZ_NOBUILD=1 runs what is built, without installing or
#        building first. QUORVANE_FUZZ_ARGS adds libFuzzer options to every
#        run (for example -max_len=1024).
#
# Each target starts from its seed corpus (tests/fuzz/corpus/... or beside
# its test) and keeps what it learns in build-fuzz/fuzz-work/<target>/; its
# output goes to build-fuzz/fuzz-work/<target>.log and an input that finds a
# fault to build-fuzz/fuzz-work/<target>-crash-* (or -leak-, -timeout-,
# -oom-). Copy such an input into the seed corpus as a regression case: the
# ordinary test run replays it through tests/fuzz/driver.cpp.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs="${1:-10000000}"
shift || true

build="${QUORVANE_FUZZ_BUILD:-$here/build-fuzz}"
if [ -z "${QUORVANE_FUZZ_NOBUILD:-}" ]; then
    "$here/scripts/install-deps.sh"
    # clang with the sanitizer and libFuzzer runtimes, and the symbolizer for
    # readable stack traces.
    need=()
    for p in clang libclang-rt-dev llvm; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
    done
    if [ ${#need[@]} -gt 0 ]; then
        sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        export DEBIAN_FRONTEND=noninteractive
        $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
        $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${need[@]}" >/dev/null
    fi

    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # -O2 with assertions kept: NDEBUG would hide the parsers' own checks.
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DQUORVANE_FUZZ=ON "${launcher[@]}" >/dev/null
    nice cmake --build "$build" --target fuzz_targets -- -j"$(nproc)"
fi

work="$build/fuzz-work"
mkdir -p "$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

failed=0
printf '%-22s %12s %9s %7s %7s %s\n' target executions exec/s cov ft result
while read -r name binary seeds; do
    [ -n "$name" ] || continue
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then
        continue
    fi
    mkdir -p "$work/$name"
    log="$work/$name.log"
    # -timeout: an input that takes 10 s is a hang; -rss_limit_mb and
    # -malloc_limit_mb: a reader that asks for more than 2 GB is a fault.
    # shellcheck disable=SC2086 # the options are split on purpose
    if nice "$binary" -runs="$runs" ${QUORVANE_FUZZ_ARGS:-} -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/$name-" "$work/$name" "$seeds" </dev/null >"$log" 2>&1; then
        result=clean
    else
        result="FAULT (see $log)"
        failed=1
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    printf '%-22s %12s %9s %7s %7s %s\n' "$name" "${executions:--}" "${speed:--}" "${cov:--}" "${ft:--}" "$result"
done <"$build/fuzz-targets.txt"
exit $failed
