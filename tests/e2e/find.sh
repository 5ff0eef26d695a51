#!/usr/bin/env bash
# Finding files as a person does, under Xvfb: Ctrl+F opens Find Files, a
# pattern is typed into the real dialog and Enter starts the search; Enter
# again, once the search has ended (Cancel is then the default button),
# closes the dialog. The list is then saved with Save as to show what it
# holds: the matching files of the folder and its subfolders, and none of a
# dot folder. A screenshot of the dialog after the search is kept.
# Usage: find.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"

start_x
root=$(mktemp -d)
trap 'stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"
data="$root/drive_c/TREE"
mkdir -p "$data/SUB/DEEP" "$data/.cache"
echo one >"$data/ONE.TXT"
echo two >"$data/SUB/TWO.TXT"
echo three >"$data/SUB/DEEP/THREE.TXT"
echo other >"$data/OTHER.DOC"
echo hidden >"$data/.cache/HIDDEN.TXT"

# type_into TITLE TEXT: replaces the focused field's text in the window
# TITLE with TEXT and presses Enter.
type_into() {
    local id
    id=$(wait_window "$1") || fail "no window '$1'"
    focus_window "$id"
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key Return
}

"$program" >"$E2E_OUT/find.log" 2>&1 &
pid=$!
accept_dialog "Profile Location"
wid=$(wait_window Quorvane)

key_main ctrl+f
# The pattern field has the focus: its text is replaced.
type_into "Find Files" 'C:\TREE\*.TXT'
sleep 1
screenshot find
# Enter until the dialog goes: while the search runs Enter does nothing.
accept_dialog "Find Files" || fail "Find Files did not close after its search"

key_main alt+a
type_into "Save as" 'C:\FOUND.TWK'
list="$root/drive_c/FOUND.TWK"
wait_for "$E2E_HANG" test -s "$list" || fail "Save as wrote no FOUND.TWK"
for f in 'C:\TREE\ONE.TXT' 'C:\TREE\SUB\TWO.TXT' 'C:\TREE\SUB\DEEP\THREE.TXT'; do
    grep -qaF "$f" "$list" || fail "the list lacks $f"
done
for f in 'OTHER.DOC' 'HIDDEN.TXT'; do
    grep -qaF "$f" "$list" && fail "the list holds $f"
done

kill -TERM "$pid"
wait_for "$E2E_HANG" bash -c "! kill -0 $pid 2>/dev/null"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "find: three files found into the list; screenshot $E2E_OUT/find.png"
