#!/usr/bin/env bash
# Configures and builds Quorvane into build/ (or $QUORVANE_BUILD_DIR).
# Usage: scripts/build.sh [--sanitize=address|undefined|address,undefined|thread]
#                         [--target=NAME]... [extra cmake args]
# --target builds only those targets (and what they need), not everything.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"

build="${QUORVANE_BUILD_DIR:-$here/build}"
args=(-G Ninja -DCMAKE_BUILD_TYPE="${QUORVANE_BUILD_TYPE:-RelWithDebInfo}")
targets=()
for a in "$@"; do
    case "$a" in
        --sanitize=*) args+=(-DQUORVANE_SANITIZE="${a#--sanitize=}") ;;
        --target=*) targets+=(--target "${a#--target=}") ;;
        *) args+=("$a") ;;
    esac
done
cmake -S "$here" -B "$build" "${args[@]}" >/dev/null
cmake --build "$build" "${targets[@]}" -- -j"$(nproc)"
