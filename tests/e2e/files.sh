#!/usr/bin/env bash
# Files in and out of a files list as a person handles them, under Xvfb:
# two files added through the real file dialog by typing their paths, the
# list saved with Save as, cleared, reopened from the Files menu's first
# recent item (Alt+1) and saved again under another name to show what it
# holds; a screenshot of the reopened list is kept.
# Usage: files.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"

start_x
root=$(mktemp -d)
trap 'stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"
data="$root/drive_c/DATA"
mkdir -p "$data"
echo "first file" >"$data/ALPHA.TXT"
echo "the second file" >"$data/BETA.TXT"

"$program" >"$E2E_OUT/files.log" 2>&1 &
pid=$!
accept_dialog "Profile Location"
wid=$(wait_window Quorvane)

key_main ctrl+a
answer_file_dialog "Add File" 'C:\DATA\ALPHA.TXT'
key_main ctrl+a
answer_file_dialog "Add File" 'C:\DATA\BETA.TXT'

key_main alt+a
answer_file_dialog "Save as" 'C:\DATA\WORK.TWK'
wait_for "$E2E_HANG" test -s "$data/WORK.TWK" || fail "Save as wrote no WORK.TWK"

# The files list byte for byte: header, two records, end marker.
expected="$E2E_OUT/files-expected.twk"
{
    printf 'Tarnwick\001\000\001\000'
    head -c 16 /dev/zero
    printf '\000\000\000\000C:\\DATA\\ALPHA.TXT\000'
    printf '\000\000\000\000C:\\DATA\\BETA.TXT\000'
    printf '\000\000\000\000'
} >"$expected"
cmp "$expected" "$data/WORK.TWK" || fail "WORK.TWK is not the two files' list"

key_main ctrl+c
key_main alt+1
sleep 1
screenshot files

# What the reopened list holds, saved under another name.
key_main alt+a
answer_file_dialog "Save as" 'C:\DATA\AGAIN.TWK'
wait_for "$E2E_HANG" test -s "$data/AGAIN.TWK" || fail "Save as wrote no AGAIN.TWK"
cmp "$expected" "$data/AGAIN.TWK" || fail "the reopened list does not hold the two files"

kill -TERM "$pid"
wait_for "$E2E_HANG" bash -c "! kill -0 $pid 2>/dev/null"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "files: added, saved, cleared and reopened two files; screenshot $E2E_OUT/files.png"
