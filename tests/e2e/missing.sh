#!/usr/bin/env bash
# A files list whose 100,000 files are all gone, named on the command line:
# the first "Couldn't get file" box comes up, and SIGTERM while it is up
# ends the program at once, through its usual shutdown, instead of letting
# it build and drop one box per file.
# Usage: missing.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"

start_x
root=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"
mkdir -p "$root/drive_c/LISTS"
list="$root/drive_c/LISTS/GONE.TWK"
perl -e 'print "Tarnwick\x01\x00\x01\x00", "\0" x 16;
    printf("\0\0\0\0C:\\RENAMED\\FILE%06d.TXT\0", $_) for 0 .. 99999;
    print "\0" x 4' >"$list"

"$program" 'C:\LISTS\GONE.TWK' >"$E2E_OUT/missing.log" 2>&1 &
pid=$!
accept_dialog "Profile Location"
# The main window and the first box share the title.
boxes_up() { [ "$(xdotool search --onlyvisible --name '^Quorvane$' 2>/dev/null | wc -l)" -ge 2 ]; }
wait_for 60 boxes_up || fail "no \"Couldn't get file\" box came up"
screenshot missing-box

kill -TERM "$pid"
wait_for 60 bash -c "! kill -0 $pid 2>/dev/null" || fail "the program was still running 60 s after SIGTERM"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "missing: SIGTERM during the missing-file boxes ended the program; screenshot $E2E_OUT/missing-box.png"
