#!/usr/bin/env bash
# Ending the program while a search runs, under Xvfb: Ctrl+F opens Find
# Files, a search over a tree of 20,000 files is started, and once the
# search thread is walking the tree (it holds a folder of the tree open)
# the program gets SIGTERM, as a logout or a kill sends it. It must shut
# down in order and end with status 0.
# Usage: find_term.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"

start_x
root=$(mktemp -d)
trap 'stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"
tree="$root/drive_c/BIG"
for d in $(seq -w 1 100); do
    mkdir -p "$tree/D$d"
    (cd "$tree/D$d" && seq -f "F%03g.TXT" 1 200 | xargs touch)
done

"$program" >"$E2E_OUT/find_term.log" 2>&1 &
pid=$!
accept_dialog "Profile Location"
wid=$(wait_window Quorvane)

key_main ctrl+f
id=$(wait_window "Find Files") || fail "no Find Files dialog"
focus_window "$id"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 'C:\BIG\*.TXT'
xdotool key Return

# searching: a folder of the tree is open in the program
searching() {
    ls -l "/proc/$pid/fd" 2>/dev/null | grep -q -- "-> $tree/D"
}
wait_for 60 searching || fail "the search did not start"
screenshot find_term
kill -TERM "$pid"
wait_for 60 bash -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end after SIGTERM"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status during a search"
echo "find_term: SIGTERM during a search ended the program with status 0"
