#!/usr/bin/env bash
# The program rows as a person uses them, under Xvfb: a first start makes
# the default rows (the command window; the editor and the icon editor),
# with the recorder standing in for the editor; a files list named on the
# command line gives two files, Ctrl+L selects them, and a click on the
# editor's button starts it once per file, in the editor's working
# directory. A right click on the command window's button shows its title
# in the title bar for two seconds. The screenshot shows both rows.
# Usage: launcher.sh PROGRAM RECORDER
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"
recorder="$2"

start_x
root=$(mktemp -d)
trap 'stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"
export QUORVANE_RECORDER_DIR="$root/records"
mkdir -p "$QUORVANE_RECORDER_DIR" "$root/drive_c/OS2" "$root/drive_c/DATA"
# An E.EXE already there is kept: the recorder is the editor.
cp "$recorder" "$root/drive_c/OS2/E.EXE"
echo "first file" >"$root/drive_c/DATA/ALPHA.TXT"
echo "the second file" >"$root/drive_c/DATA/BETA.TXT"
{
    printf 'Tarnwick\001\000\001\000'
    head -c 16 /dev/zero
    printf '\000\000\000\000C:\\DATA\\ALPHA.TXT\000'
    printf '\000\000\000\000C:\\DATA\\BETA.TXT\000'
    printf '\000\000\000\000'
} >"$root/drive_c/DATA/TWO.TWK"

"$program" 'C:\DATA\TWO.TWK' >"$E2E_OUT/launcher.log" 2>&1 &
pid=$!
accept_dialog "Profile Location"
wid=$(wait_window Quorvane)
focus_window "$wid"
xdotool key ctrl+l
sleep 1
screenshot launcher

# The rows under the menu bar: one utility across the width, then two
# browsers sharing it; a button is an icon with a frame, about 38 pixels
# high. The points aim at each row's middle whatever the menu bar's height.
# The title a right click shows stays two seconds: xprop takes down each
# title as the window gets it, so that a look that comes late on a busy
# machine still finds it.
titles="$root/titles"
xprop -spy -id "$wid" WM_NAME >"$titles" 2>&1 &
spy=$!
wait_for "$E2E_HANG" test -s "$titles" || fail "xprop does not watch the title"
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" $((WIDTH / 2)) 40 click 3
wait_for "$E2E_HANG" grep -qF '"OS/2 Command Window"' "$titles" ||
    fail "a right click showed no title (titles: $(cat "$titles"))"
wait_for "$E2E_HANG" bash -c "[ \"\$(xdotool getwindowname $wid)\" = 'Quorvane' ]" || fail "the title did not come back"
kill "$spy"
wait "$spy" 2>/dev/null || true

xdotool mousemove --window "$wid" $((WIDTH / 4)) 82 click 1
wait_for "$E2E_HANG" bash -c "[ \$(ls '$QUORVANE_RECORDER_DIR' | grep -c '\\.rec\$') -ge 2 ]" ||
    fail "the editor was not started twice: $(ls "$QUORVANE_RECORDER_DIR")"

# Each record: the working directory, the program, its arguments, each
# followed by a NUL; in the order of the starts, which is the order of the
# process ids unless they wrapped around at pid_max in between (then the
# small ones came last).
pid_max=$(cat /proc/sys/kernel/pid_max)
pids=$(ls "$QUORVANE_RECORDER_DIR" | sed -n 's/\.rec$//p' | sort -n)
if [ $(($(echo "$pids" | tail -n 1) - $(echo "$pids" | head -n 1))) -gt $((pid_max / 2)) ]; then
    pids=$(echo "$pids" | awk -v half=$((pid_max / 2)) -v max="$pid_max" '{ print ($1 < half ? $1 + max : $1), $1 }' |
        sort -n | cut -d' ' -f2)
fi
got=$(for f in $(echo "$pids" | sed 's/$/.rec/'); do
    tr '\0' '|' <"$QUORVANE_RECORDER_DIR/$f"
    echo
done)
want="$root/drive_c/OS2|$root/drive_c/OS2/E.EXE|$root/drive_c/DATA/ALPHA.TXT|
$root/drive_c/OS2|$root/drive_c/OS2/E.EXE|$root/drive_c/DATA/BETA.TXT|"
[ "$got" = "$want" ] || fail "the starts were
$got
instead of
$want"

kill -TERM "$pid"
wait_for "$E2E_HANG" bash -c "! kill -0 $pid 2>/dev/null"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "launcher: two files given to the editor, one start each; screenshot $E2E_OUT/launcher.png"
