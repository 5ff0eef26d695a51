#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorvane with the given arguments.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "quorvane: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session." >&2
    exit 1
fi
exec "${QUORVANE_BUILD_DIR:-$here/build}/quorvane" "$@"
