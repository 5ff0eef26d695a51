#!/usr/bin/env bash
# The settings notebook from the keyboard: Alt+T opens it, the tab mnemonics
# turn every page (a screenshot of each is kept), Tab and Space switch the
# summary panel off on the System Area page, Escape closes the notebook,
# and the profile then holds the changed Winfo and a Progs record.
# Usage: notebook.sh PROGRAM PRFUTIL
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"
prfutil="$2"

start_x
root=$(mktemp -d)
trap 'stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"
ini="$root/drive_c/OS2/Tarnwick.ini"

"$program" >"$E2E_OUT/notebook.log" 2>&1 &
pid=$!
accept_dialog "Profile Location" || fail "no Profile Location dialog"
wid=$(wait_window Quorvane) || fail "no main window"

deadline=$((SECONDS + E2E_HANG))
until book=$(window_named "Quorvane - Settings") && [ -n "$book" ]; do
    [ $SECONDS -ge $deadline ] && fail "Alt+T opened no notebook"
    focus_window "$wid"
    xdotool key alt+t
    wait_for 2 bash -c "xdotool search --name '^Quorvane - Settings\$' >/dev/null" || true
done
focus_window "$book"

# The pixels of a picture, whatever its file's time stamps.
pixels() { convert "$1" rgba:- | md5sum; }

# Each page looks different: its picture is taken once the screen changed.
screenshot notebook-opened
previous="$E2E_OUT/notebook-opened.png"
for page in b:browsers f:files s:sort d:datetime y:system u:utilities; do
    xdotool key "alt+${page%%:*}"
    shot="notebook-${page#*:}"
    changed() { screenshot "$shot"; [ "$(pixels "$E2E_OUT/$shot.png")" != "$(pixels "$previous")" ]; }
    wait_for "$E2E_HANG" changed || fail "Alt+${page%%:*} did not turn to the ${page#*:} page"
    previous="$E2E_OUT/$shot.png"
done
xdotool key alt+y

# The System Area page is on view again and the tabs have the focus: Tab enters the
# page at its first check box, "File List Summary", and Space clears it.
xdotool key Tab space Escape
wait_for "$E2E_HANG" bash -c "! xdotool search --name '^Quorvane - Settings\$' >/dev/null" || fail "Escape did not close the notebook"
wait_for "$E2E_HANG" bash -c "'$prfutil' '$ini' get Tarnwick Winfo >/dev/null 2>&1" || fail "closing stored no Winfo"
"$prfutil" "$ini" get Tarnwick Progs >/dev/null 2>&1 || fail "closing stored no Progs"
read -r -a bytes <<<"$("$prfutil" "$ini" get Tarnwick Winfo | sed 's/^hex //')"
[ "${#bytes[@]}" -eq 340 ] || fail "Winfo has ${#bytes[@]} bytes, not 340"
(( (0x${bytes[293]} & 0x02) == 0 )) || fail "the summary panel is still on in Winfo"

kill -TERM "$pid"
wait_for "$E2E_HANG" bash -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end"
wait "$pid" || true
echo "notebook: six pages shown, summary off stored; screenshots $E2E_OUT/notebook-*.png"
