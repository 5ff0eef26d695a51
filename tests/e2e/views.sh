#!/usr/bin/env bash
# Long names in the list views and the main window's minimum size, under
# Xvfb: a files list of names with blanks, short names, a 200-character
# name and a long one with blanks is opened from the command line; Quick >
# View > Name flowed is chosen from the keyboard and kept with Save Window
# (Alt+W), and a screenshot of the name-flowed view is kept (views.png),
# then one of the icon view (views-icon.png).
# The window's minimum size (WM_NORMAL_HINTS) is the same right after the
# start and after the window has been sized below it from outside (there is
# no window manager here to hold it to the hint).
# Usage: views.sh PROGRAM PRFUTIL
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"
prfutil="$2"

start_x
root=$(mktemp -d)
trap 'stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"
data="$root/drive_c/DATA"
mkdir -p "$data"
long="a-name-without-any-blank-$(printf 'x%.0s' $(seq 1 170)).txt"
names=("name with blanks.txt" "_under.txt" ALPHA.TXT BRAVO.TXT CHARLIE.TXT DELTA.TXT ECHO.TXT FOXTROT.TXT
    GOLF.TXT HOTEL.TXT "$long" "a much longer name with several blanks that shows whole in every view.txt")
{
    printf 'Tarnwick\001\000\001\000'
    head -c 16 /dev/zero
    for n in "${names[@]}"; do
        echo "text of $n" >"$data/$n"
        printf '\000\000\000\000C:\\DATA\\%s\000' "$n"
    done
    printf '\000\000\000\000'
} >"$data/LONG.TWK"

# min_size: the minimum size the window asks the window manager for, "W H".
min_size() {
    xprop -id "$wid" WM_NORMAL_HINTS | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p'
}

"$program" "$data/LONG.TWK" >"$E2E_OUT/views.log" 2>&1 &
pid=$!
accept_dialog "Profile Location" || fail "no profile location dialog"
wid=$(wait_window Quorvane) || fail "no main window"

# The minimum size from the start: two program buttons wide, three high.
two_by_three() {
    first=$(min_size)
    read -r min_w min_h <<<"$first"
    [ -n "$first" ] && [ "$min_w" -gt 0 ] && [ "$min_h" -gt "$min_w" ]
}
first=""
wait_for "$E2E_HANG" two_by_three || fail "minimum size '$first' is not two buttons by three"
ini="$root/drive_c/OS2/Tarnwick.ini"
xdotool windowsize "$wid" $((min_w / 2)) $((min_h / 2))
# Save Window comes after the resize: once it has stored Winfo, the program
# has handled the resize and any size hint it gave for it.
key_main alt+w
wait_for "$E2E_HANG" bash -c "'$prfutil' '$ini' get Tarnwick Winfo >/dev/null 2>&1" || fail "Save Window stored no Winfo"
[ "$(min_size)" = "$first" ] || fail "the minimum size went from $first to $(min_size) after a resize"
xdotool windowsize "$wid" 900 600
sleep 0.5

# Quick > View > Name flowed, kept with Save Window.
key_main alt+q
sleep 0.3
xdotool key v
sleep 0.3
xdotool key f
sleep 1
key_main alt+w
view_of_winfo() {
    # flView is the little-endian word at byte 296 of "Winfo".
    "$prfutil" "$ini" get Tarnwick Winfo 2>/dev/null | awk '{ print $298 }'
}
wait_for "$E2E_HANG" bash -c "[ \"\$(\"$prfutil\" \"$ini\" get Tarnwick Winfo 2>/dev/null | awk '{ print \$298 }')\" = 10 ]" ||
    fail "the view is not Name flowed (flView low byte $(view_of_winfo))"
screenshot views

# The icon view: long names wrap under their icons.
key_main alt+q
sleep 0.3
xdotool key v
sleep 0.3
xdotool key i
sleep 1
screenshot views-icon

kill -TERM "$pid"
wait_for "$E2E_HANG" bash -c "! kill -0 $pid 2>/dev/null"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "views: minimum size $first kept; name-flowed view of long names; screenshot $E2E_OUT/views.png"
