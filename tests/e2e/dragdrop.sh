#!/usr/bin/env bash
# Drag and drop between the program and another program under Xvfb, with
# the mouse driven by xdotool: two files dragged from a small Qt drag source
# (text/uri-list, as a file manager offers them) drop into the list, which
# is then saved to show what it holds; the two dragged out of the list onto
# a small Qt drop target arrive there as their file:// URIs.
# Usage: dragdrop.sh PROGRAM DNDPEER
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"
peer="$2"

start_x
root=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"
data="$root/drive_c/DATA"
mkdir -p "$data"
echo "first file" >"$data/ALPHA.TXT"
echo "the second file" >"$data/BETA.TXT"
received="$root/received.txt"

# drag X1 Y1 X2 Y2 TAKEN: presses the left button at the first point of the
# screen, moves in steps to the second and lets go there once the command
# TAKEN says that the source knows the target takes the drop (letting go
# before that drops nothing). Meanwhile the pointer keeps moving by a pixel:
# the source asks the target again only when it moves.
drag() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $(($1 + ($3 - $1) * i / 10)) $(($2 + ($4 - $2) * i / 10))
        sleep 0.1
    done
    local step=0 deadline=$((SECONDS + E2E_HANG))
    until "$5"; do
        [ $SECONDS -ge $deadline ] && { xdotool mouseup 1; fail "the drop target did not take the drag"; }
        step=$((1 - step))
        xdotool mousemove $(($3 + step)) "$4"
        sleep 0.2
    done
    xdotool mouseup 1
}

# The drag source has been told that the list takes its files.
list_takes() { grep -qx accepted "$E2E_OUT/dndsource.log"; }
# The drop target was asked twice: the program dragging to it had the
# first answer (taking the drop) before it asked again.
target_takes() { [ "$(grep -cx over "$E2E_OUT/dndtarget.log")" -ge 2 ]; }

"$program" >"$E2E_OUT/dragdrop.log" 2>&1 &
pids+=($!)
accept_dialog "Profile Location"
wid=$(wait_window Quorvane)
xdotool windowmove --sync "$wid" 0 0 2>/dev/null || true
xdotool windowsize --sync "$wid" 700 600 2>/dev/null || true

"$peer" source "$data/ALPHA.TXT" "$data/BETA.TXT" >"$E2E_OUT/dndsource.log" 2>&1 &
pids+=($!)
sid=$(wait_window "DnD Source") || fail "no drag source"
xdotool windowmove --sync "$sid" 900 100 2>/dev/null || true

"$peer" target "$received" >"$E2E_OUT/dndtarget.log" 2>&1 &
pids+=($!)
tid=$(wait_window "DnD Target") || fail "no drop target"
xdotool windowmove --sync "$tid" 900 500 2>/dev/null || true

# Into the list, the middle of the main window; the list then holds the two
# files, as a files list saved with Save as shows.
drag 1000 175 350 300 list_takes
wait_for "$E2E_HANG" bash -c "xdotool search --onlyvisible --name '^Quorvane\$' >/dev/null" || fail "the main window went away"
screenshot dragdrop-in
key_main alt+a
answer_file_dialog "Save as" 'C:\DATA\DROPPED.TWK'
wait_for "$E2E_HANG" test -s "$data/DROPPED.TWK" || fail "Save as wrote no DROPPED.TWK"
expected="$E2E_OUT/dragdrop-expected.twk"
{
    printf 'Tarnwick\001\000\001\000'
    head -c 16 /dev/zero
    printf '\000\000\000\000C:\\DATA\\ALPHA.TXT\000'
    printf '\000\000\000\000C:\\DATA\\BETA.TXT\000'
    printf '\000\000\000\000'
} >"$expected"
cmp "$expected" "$data/DROPPED.TWK" || fail "the dropped files are not in the list"

# Out of the list: the two records, selected with Select all, dragged from
# the first one (found on the screen by its selection colour, below the
# program rows) onto the drop target, which receives their URIs; the files
# themselves stay where they are, for the target only copies.
key_main ctrl+l
# selected_row: sets row to the top of the first selected record on the
# screen; false until the selection is painted.
selected_row() {
    import -window root "$E2E_OUT/dragdrop-selected.png"
    row=$(convert "$E2E_OUT/dragdrop-selected.png" -crop 1x1024+40+0 +repage txt:- |
        awk -F'[(),: ]+' '/^0,/ && !found && $3 < 120 && $5 > 150 { print $2; found = 1 }')
    [ -n "$row" ]
}
row=""
wait_for "$E2E_HANG" selected_row || fail "no selected record on the screen"
drag 40 $((row + 6)) 1000 575 target_takes
wait_for "$E2E_HANG" test -s "$received" || fail "the drop target received nothing"
screenshot dragdrop-out
folder=$(cd "$data" && pwd -P)
printf 'file://%s/ALPHA.TXT\nfile://%s/BETA.TXT\ncopy\n' "$folder" "$folder" >"$E2E_OUT/dragdrop-received.txt"
cmp "$E2E_OUT/dragdrop-received.txt" "$received" || fail "the drop target received $(cat "$received")"
test -f "$data/ALPHA.TXT" -a -f "$data/BETA.TXT" || fail "a dragged file went away"

kill -TERM "${pids[0]}"
wait_for "$E2E_HANG" bash -c "! kill -0 ${pids[0]} 2>/dev/null"
status=0
wait "${pids[0]}" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "dragdrop: two files dropped into the list and dragged out again; screenshots in $E2E_OUT"
