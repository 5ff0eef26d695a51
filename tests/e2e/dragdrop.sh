#!/usr/bin/env bash
# Drag and drop between the program and another program under Xvfb, with
# the mouse driven by xdotool: two files dragged from a small Qt drag source
# (text/uri-list, as a file manager offers them) drop into the list, which
# is then saved to show what it holds; the two dragged out of the list onto
# a small Qt drop target arrive there as their file:// URIs; one dragged
# out again with Shift, which the target (as a file manager does) moves
# itself, leaves the list.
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
moved="$root/moved"
mkdir -p "$moved"

# drag X1 Y1 X2 Y2 TAKEN: presses the left button at the first point of the
# screen, moves in steps to the second and lets go there once the command
# TAKEN says that the source knows the target takes the drop (letting go
# before that drops nothing). Meanwhile the pointer keeps moving by a pixel:
# the source asks the target again only when it moves.
# With a sixth word "shift", Shift is held once the drag is under way, which
# asks for a move.
drag() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $(($1 + ($3 - $1) * i / 10)) $(($2 + ($4 - $2) * i / 10))
        [ "$i" -eq 3 ] && [ "${6:-}" = shift ] && xdotool keydown shift
        sleep 0.1
    done
    local step=0 deadline=$((SECONDS + E2E_HANG))
    until "$5"; do
        [ $SECONDS -ge $deadline ] && { xdotool mouseup 1 keyup shift; fail "the drop target did not take the drag"; }
        step=$((1 - step))
        xdotool mousemove $(($3 + step)) "$4"
        sleep 0.2
    done
    xdotool mouseup 1
    [ "${6:-}" = shift ] && xdotool keyup shift
    return 0
}

# The drag source has been told that the list takes its files.
list_takes() { grep -qx accepted "$E2E_OUT/dndsource.log"; }
# The drop target was asked twice in this drag: the program dragging to it
# had the first answer (taking the drop) before it asked again.
overs_before=0
target_takes() { [ "$(grep -cx over "$E2E_OUT/dndtarget.log")" -ge $((overs_before + 2)) ]; }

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

"$peer" target "$received" "$moved" >"$E2E_OUT/dndtarget.log" 2>&1 &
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

# The first record alone, dragged with Shift: the target moves the file
# itself, and the list, saved again, names only the other one.
: >"$received"
xdotool mousemove 40 $((row + 6)) click 1
sleep 0.5
overs_before=$(grep -cx over "$E2E_OUT/dndtarget.log")
drag 40 $((row + 6)) 1000 575 target_takes shift
wait_for "$E2E_HANG" grep -qx move "$received" || fail "the drop target was not asked to move: $(cat "$received")"
wait_for "$E2E_HANG" test -f "$moved/ALPHA.TXT" || fail "the drop target did not move ALPHA.TXT"
screenshot dragdrop-moved
key_main alt+s
{
    printf 'Tarnwick\001\000\001\000'
    head -c 16 /dev/zero
    printf '\000\000\000\000C:\\DATA\\BETA.TXT\000'
    printf '\000\000\000\000'
} >"$expected"
wait_for "$E2E_HANG" cmp -s "$expected" "$data/DROPPED.TWK" ||
    fail "the moved file's record is still in the list: $(tr '\0' ' ' <"$data/DROPPED.TWK")"

kill -TERM "${pids[0]}"
wait_for "$E2E_HANG" bash -c "! kill -0 ${pids[0]} 2>/dev/null"
status=0
wait "${pids[0]}" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "dragdrop: two files dropped into the list and dragged out again; screenshots in $E2E_OUT"
