#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, integration and
# end-to-end under Xvfb).
# Usage: scripts/test.sh [--sanitize=address|undefined|address,undefined|thread]
#                        [--target=NAME]... [ctest args]
# A sanitizer build goes into build-address/, build-address-undefined/ and so
# on. --target builds only those targets; pick the tests that need no more
# with ctest's own options, as the thread-sanitizer run of CI does:
#   scripts/test.sh --sanitize=thread --target=thread_tests -L threads
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_args=()
ctest_args=()
for a in "$@"; do
    case "$a" in
        --sanitize=*)
            build_args+=("$a")
            san="${a#--sanitize=}"
            export QUORVANE_BUILD_DIR="${QUORVANE_BUILD_DIR:-$here/build-${san//,/-}}"
            ;;
        --target=*) build_args+=("$a") ;;
        *) ctest_args+=("$a") ;;
    esac
done
"$here/scripts/build.sh" "${build_args[@]}"
build="${QUORVANE_BUILD_DIR:-$here/build}"

# Qt wants a private runtime folder; tests never touch the user's own.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# No test asks the machine's print server: the tests that print through
# CUPS start a private one (tests/app/print/print_cups.sh).
export CUPS_SERVER="$runtime/no-cups.sock"
# Leaks inside system libraries (fontconfig, D-Bus) are not the program's;
# each entry of the file says why.
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Undefined behaviour is built to end the process; the stack says where.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Races inside Qt's own threads, which Debian does not build for the thread
# sanitizer; each entry says why it is not the program's.
export TSAN_OPTIONS="suppressions=$here/tests/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600 "${ctest_args[@]}"
