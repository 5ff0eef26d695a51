#!/usr/bin/env bash
# Dialog frames under a real window manager (openbox, which draws minimise
# and maximise buttons on every dialog whatever its hints ask), with Qt
# scaling by two (the screen is 640 by 512 to the program): a dialog's
# Motif hints offer no minimise or maximise, minimising the modal Find
# Files dialog as its title-bar button does leaves the program on screen,
# the dialog and the main window both shown again, and the settings
# notebook, wider than the screen at its font, opens wholly on it.
# Usage: frames.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"

start_x
root=$(mktemp -d)
spy=""
wm=""
cleanup() {
    for p in $spy $wm; do
        kill "$p" 2>/dev/null || true
    done
    stop_x
    rm -rf "$root"
}
trap cleanup EXIT
export QUORVANE_ROOT="$root"

openbox >"$E2E_OUT/frames-openbox.log" 2>&1 &
wm=$!
# The window manager is up once it names itself on the root window.
wait_for "$E2E_HANG" bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    fail "openbox did not start"

QT_SCALE_FACTOR=2 "$program" >"$E2E_OUT/frames.log" 2>&1 &
pid=$!
accept_dialog "Profile Location"
wid=$(wait_window Quorvane)
key_main ctrl+f
dlg=$(wait_window "Find Files") || fail "Ctrl+F opened no Find Files"

# flags, functions, decorations: minimise is 8 and 32, maximise 16 and 64.
read -r _ functions decorations _ < <(xprop -id "$dlg" _MOTIF_WM_HINTS | tr -d ',' | sed 's/.*= //')
[ -n "$decorations" ] || fail "the dialog has no Motif hints"
(((functions & 0x18) == 0 && (decorations & 0x60) == 0)) ||
    fail "the dialog's hints offer minimise or maximise: functions $functions, decorations $decorations"

# Every change of the dialog's WM_STATE, in order.
states="$E2E_OUT/frames-states.txt"
xprop -spy -id "$dlg" WM_STATE >"$states" 2>&1 &
spy=$!
wait_for "$E2E_HANG" grep -q "state: Normal" "$states" || fail "the dialog is not shown"
xdotool windowminimize "$dlg"
wait_for "$E2E_HANG" grep -q "state: Iconic" "$states" || fail "openbox did not minimise the dialog"
shown_again() {
    sed -n '/state: Iconic/,$p' "$states" | grep -q "state: Normal" &&
        xprop -id "$wid" WM_STATE | grep -q "state: Normal"
}
wait_for "$E2E_HANG" shown_again || fail "the minimised dialog hid the program"
xdotool windowactivate "$dlg" 2>/dev/null || true
accept_dialog "Find Files" || fail "Find Files did not close"

key_main alt+t
book=$(wait_window "Quorvane - Settings") || fail "Alt+T opened no settings"
# The window with the frame the window manager puts around it.
read -r x y w h < <(xwininfo -id "$book" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}')
wait_for "$E2E_HANG" bash -c "xprop -id $book _NET_FRAME_EXTENTS | grep -q =" || fail "openbox put no frame on the notebook"
read -r left right top bottom < <(xprop -id "$book" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
screen=$(xdpyinfo | awk '/dimensions:/ {print $2}')
((fx >= 0 && fy >= 0 && fx + fw <= ${screen%x*} && fy + fh <= ${screen#*x})) ||
    fail "the settings notebook lies off the ${screen} screen: $fw x $fh at $fx,$fy"
screenshot frames
focus_window "$book"
xdotool key Escape
wait_for "$E2E_HANG" bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^Quorvane - Settings\$' 2>/dev/null)\" ]" ||
    fail "the settings notebook did not close"

kill -TERM "$pid"
wait_for "$E2E_HANG" bash -c "! kill -0 $pid 2>/dev/null"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "frames: the dialog's hints and its minimise hold, the notebook fits; screenshot $E2E_OUT/frames.png"
