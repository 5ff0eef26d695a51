#!/usr/bin/env bash
# The status area with all five panels: a first start saves its window
# (Alt+W), the stored settings record gets every panel switched on, and the
# second start shows them under the list; a screenshot is kept.
# Usage: status.sh PROGRAM PRFUTIL
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
program="$1"
prfutil="$2"

start_x
root=$(mktemp -d)
trap 'stop_x; rm -rf "$root"' EXIT
export QUORVANE_ROOT="$root"
ini="$root/drive_c/OS2/Tarnwick.ini"

# stop_program PID: SIGTERM, then the program's shutdown runs.
stop_program() {
    kill -TERM "$1"
    wait_for "$E2E_HANG" bash -c "! kill -0 $1 2>/dev/null" || fail "the program did not end"
    wait "$1" || true
}

"$program" >"$E2E_OUT/status.log" 2>&1 &
pid=$!
accept_dialog "Profile Location"
wid=$(wait_window Quorvane)
deadline=$((SECONDS + E2E_HANG))
until "$prfutil" "$ini" get Tarnwick Winfo >/dev/null 2>&1; do
    [ $SECONDS -ge $deadline ] && fail "Save Window stored no Winfo"
    focus_window "$wid"
    xdotool key alt+w
    wait_for 2 bash -c "'$prfutil' '$ini' get Tarnwick Winfo >/dev/null 2>&1" || true
done
stop_program "$pid"

# flOptions is the little-endian word at offset 292: set the five panel bits
# (date/time 0x10, disk text 0x20, disk graph 0x40, monitor 0x80, summary
# 0x200).
read -r -a bytes <<<"$("$prfutil" "$ini" get Tarnwick Winfo | sed 's/^hex //')"
[ "${#bytes[@]}" -eq 340 ] || fail "Winfo has ${#bytes[@]} bytes, not 340"
bytes[292]=$(printf '%02x' $((0x${bytes[292]} | 0xF0)))
bytes[293]=$(printf '%02x' $((0x${bytes[293]} | 0x02)))
"$prfutil" "$ini" set-hex Tarnwick Winfo "${bytes[@]}" || fail "could not store Winfo"

"$program" >>"$E2E_OUT/status.log" 2>&1 &
pid=$!
wid=$(wait_window Quorvane)
eval "$(xdotool getwindowgeometry --shell "$wid")"

# The panels are painted once their texts are there: the bottom of the
# window then holds the panel faces, their edges and their text.
panel_colours() {
    screenshot status
    convert "$E2E_OUT/status.png" -crop "${WIDTH}x$((HEIGHT / 4))+${X}+$((Y + HEIGHT * 3 / 4))" +repage \
        -unique-colors -format '%w' info:
}
painted() { [ "$(panel_colours)" -ge 5 ]; }
wait_for "$E2E_HANG" painted || fail "the status area shows no panels"
stop_program "$pid"
echo "status: five panels shown; screenshot $E2E_OUT/status.png"
