#!/usr/bin/env bash
# A first start on a fresh root: the profile location is asked, Enter takes
# the proposed directory, the main window "Quorvane" appears, and SIGTERM
# still runs the shutdown, which stores the (empty) history in Tarnwick.ini.
# Then a second start whose window another X client destroys, and a third
# whose X connection another client has the server kill: each ends as if
# closed, which stores the program list.
# Usage: startup.sh PROGRAM PRFUTIL XDESTROY
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"
prfutil="$2"
xdestroy="$3"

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

# SIGTERM ends the loop without a close, so no program list is stored yet.
if "$prfutil" "$ini" get Tarnwick Progs >/dev/null 2>&1; then
    echo "startup: Progs was stored without a close" >&2
    exit 1
fi
"$program" >>"$E2E_OUT/startup.log" 2>&1 &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null || true; stop_x; rm -rf "$root"' EXIT
wid=$(wait_window Quorvane) || fail "no main window at the second start"
"$xdestroy" "$wid" || fail "could not destroy the main window $wid"
wait_for 60 bash -c "! kill -0 $pid 2>/dev/null" || fail "the program went on after its window was destroyed"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status after its window was destroyed"
"$prfutil" "$ini" get Tarnwick Progs >/dev/null 2>&1 || fail "the close stored no program list"

# The X server ends the program's connection (xdotool windowkill): Qt ends
# the process at once, after the program stored what a close stores.
"$prfutil" "$ini" delete Tarnwick Progs || fail "could not remove Progs"
"$program" >>"$E2E_OUT/startup.log" 2>&1 &
pid=$!
wid=$(wait_window Quorvane) || fail "no main window at the third start"
xdotool windowkill "$wid"
wait_for 60 bash -c "! kill -0 $pid 2>/dev/null" || fail "the program went on after its connection was killed"
wait "$pid" || true
"$prfutil" "$ini" get Tarnwick Progs >/dev/null 2>&1 || fail "a killed connection stored no program list"
echo "startup: window shown, shutdown stored Hist; a destroyed window and a killed connection each stored Progs; screenshot $E2E_OUT/startup.png"
