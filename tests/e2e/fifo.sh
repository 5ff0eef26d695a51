#!/usr/bin/env bash
# A FIFO named on the command line: the program must not wait for a writer.
# It says "Could not open file." in a box over its main window; OK closes the
# box and the main window stays; SIGTERM still ends it cleanly. A screenshot
# of the box over the window is kept.
# Usage: fifo.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"

start_x
root=$(mktemp -d)
trap 'stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"
mkdir -p "$root/drive_c/DATA"
mkfifo "$root/drive_c/DATA/PIPE.TWK"

# quorvane_windows: the ids of the visible windows titled "Quorvane", the
# main window and the message box alike.
quorvane_windows() {
    xdotool search --onlyvisible --name '^Quorvane$' 2>/dev/null || true
}

"$program" "$root/drive_c/DATA/PIPE.TWK" >"$E2E_OUT/fifo.log" 2>&1 &
pid=$!
accept_dialog "Profile Location" || fail "no profile location dialog"
wait_for "$E2E_HANG" bash -c "[ \$(xdotool search --onlyvisible --name '^Quorvane\$' 2>/dev/null | wc -l) -ge 2 ]" ||
    fail "no message box beside the main window"
screenshot fifo

# The box is the smaller of the two windows.
box="" smallest=""
for id in $(quorvane_windows); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    area=$((WIDTH * HEIGHT))
    if [ -z "$smallest" ] || [ "$area" -lt "$smallest" ]; then
        smallest=$area
        box=$id
    fi
done
focus_window "$box"
xdotool key Return
wait_for "$E2E_HANG" bash -c "[ \$(xdotool search --onlyvisible --name '^Quorvane\$' 2>/dev/null | wc -l) -eq 1 ]" ||
    fail "the message box did not close"

kill -TERM "$pid"
wait_for "$E2E_HANG" bash -c "! kill -0 $pid 2>/dev/null" || fail "SIGTERM did not end the program"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "fifo: message shown, main window kept; screenshot $E2E_OUT/fifo.png"
