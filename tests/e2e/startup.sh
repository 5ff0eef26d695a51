#!/usr/bin/env bash
# A first start on a fresh root: the profile location is asked, Enter takes
# the proposed directory, the main window "Quorvane" appears, and SIGTERM
# still runs the shutdown, which stores the (empty) history in Tarnwick.ini.
# Usage: startup.sh PROGRAM PRFUTIL
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"
prfutil="$2"

start_x
root=$(mktemp -d)
trap 'stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"

"$program" >"$E2E_OUT/startup.log" 2>&1 &
pid=$!
accept_dialog "Profile Location"
wid=$(wait_window Quorvane)
screenshot startup

kill -TERM "$pid"
wait_for "$E2E_HANG" bash -c "! kill -0 $pid 2>/dev/null"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
    echo "startup: the program ended with status $status" >&2
    exit 1
fi

ini="$root/drive_c/OS2/Tarnwick.ini"
loc=$("$prfutil" --user get Tarnwick INILoc)
hist=$("$prfutil" "$ini" get Tarnwick Hist)
echo "INILoc: $loc; Hist: $hist"
# prfutil shows a string quoted with its backslashes doubled.
if [ "$loc" != '"C:\\OS2"' ]; then
    echo "startup: INILoc is $loc, not C:\\OS2" >&2
    exit 1
fi
if [ "$hist" != "hex 00 00 00 00 00 00 00 00 00" ]; then
    echo "startup: Hist is not nine NUL bytes" >&2
    exit 1
fi
echo "startup: window $wid shown, shutdown stored Hist; screenshot $E2E_OUT/startup.png"
