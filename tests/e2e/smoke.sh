#!/usr/bin/env bash
# Starts the program under Xvfb on a fresh root, opens its Files menu with
# the keyboard, keeps a screenshot and ends it the way a desktop does.
# Usage: smoke.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"

start_x
root=$(mktemp -d)
trap 'stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"

"$program" >"$E2E_OUT/smoke.log" 2>&1 &
pid=$!
# A fresh root has no profile location yet: take the proposed one.
accept_dialog "Profile Location"
wid=$(wait_window Quorvane)
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" alt+f
sleep 0.5
screenshot smoke
xdotool key Escape
kill -TERM "$pid"
wait_for "$E2E_HANG" bash -c "! kill -0 $pid 2>/dev/null"
wait "$pid"
echo "smoke: window $wid shown and closed; screenshot $E2E_OUT/smoke.png"
