#!/usr/bin/env bash
# Configures and builds Quorvane into build/ (or $QUORVANE_BUILD_DIR).
# Usage: scripts/build.sh [--sanitize=address|undefined|thread] [extra cmake args]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"

build="${QUORVANE_BUILD_DIR:-$here/build}"
args=(-G Ninja -DCMAKE_BUILD_TYPE="${QUORVANE_BUILD_TYPE:-RelWithDebInfo}")
for a in "$@"; do
    case "$a" in
        --sanitize=*) args+=(-DQUORVANE_SANITIZE="${a#--sanitize=}") ;;
        *) args+=("$a") ;;
    esac
done
cmake -S "$here" -B "$build" "${args[@]}" >/dev/null
cmake --build "$build" -- -j"$(nproc)"
