#!/usr/bin/env bash
# Ending the program while it prints, under Xvfb: a list of some thousands
# of annotated files is opened from the command line, Ctrl+P opens Print
# and Enter starts the job on the built-in PDF queue (no print server is
# reached); once the job is writing its file the program gets SIGTERM, as
# from a logout or `kill`. It must end by itself with status 0, and the job
# it cut short must leave no PDF, finished-looking or not, and no temporary
# file. A screenshot of the dialog while it prints is kept.
# Usage: print.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"

start_x
root=$(mktemp -d)
trap 'stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"
export CUPS_SERVER="$root/no-cups.sock"
data="$root/drive_c/DATA"
mkdir -p "$data"

# Comments of a few lines each, so that the job runs to many pages: an
# EAT_MVMT value holding one EAT_ASCII line, restored onto every file in
# one setfattr call.
count=4000
comment=$(printf 'a remark on this file that runs to several lines in its column %.0s' {1..6})
hex=$(printf '%s' "$comment" | od -An -v -tx1 | tr -d ' \n')
len=${#comment}
value="0xdfff00000100fdff$(printf '%02x%02x' $((len & 255)) $((len >> 8)))$hex"
list="$data/BIG.TWK"
names=$(seq -f 'F%05g.TXT' 1 $count)
(cd "$data" && xargs touch <<<"$names")
{
    printf 'Tarnwick\001\000\001\000'
    head -c 16 /dev/zero
    awk '{ printf "%c%c%c%cC:\\DATA\\%s%c", 0, 0, 0, 0, $0, 0 }' <<<"$names"
    printf '\000\000\000\000'
} >"$list"
awk -v dir="$data" -v value="$value" '{ printf "# file: %s/%s\nuser..COMMENTS=%s\n\n", dir, $0, value }' \
    <<<"$names" >"$root/eas"
setfattr --restore="$root/eas" || fail "the file system takes no extended attributes"

"$program" 'C:\DATA\BIG.TWK' >"$E2E_OUT/print.log" 2>&1 &
pid=$!
accept_dialog "Profile Location"
wid=$(wait_window Quorvane)

# Print is enabled once the list holds its records.
for _ in $(seq 1 60); do
    key_main ctrl+p
    [ -n "$(window_named Print)" ] && break
    sleep 1
done
# The job has started when its temporary file is there and growing.
started() {
    local f
    f=$(ls -A "$root/PDF" 2>/dev/null | grep '^\.print-' | head -n 1)
    [ -n "$f" ] && [ "$(stat -c %s "$root/PDF/$f" 2>/dev/null || echo 0)" -gt 65536 ]
}
dlg=$(wait_window Print) || fail "Ctrl+P opened no Print dialog"
# Enter presses OK (a key sent before the dialog has the focus is lost).
for _ in $(seq 1 10); do
    focus_window "$dlg"
    xdotool key Return
    wait_for 5 started && break
done
wait_for 60 started || fail "the print job did not start"
screenshot print
ls -A "$root/PDF" | grep -qv '^\.print-' && fail "the job ended before it could be cut short"

kill -TERM "$pid"
wait_for 60 bash -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end after SIGTERM"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(tail -n 3 "$E2E_OUT/print.log")"
left=$(ls -A "$root/PDF" 2>/dev/null || true)
[ -z "$left" ] || fail "the cut-short job left files: $left"
echo "print: SIGTERM while printing ended the program with status 0 and left no PDF; screenshot $E2E_OUT/print.png"
