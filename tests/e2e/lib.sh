# Shared helpers of the end-to-end tests: a private X server, waiting with a
# deadline, and screenshots kept in the build tree.
set -euo pipefail

# How long a test waits for something before it takes it for a hang: far
# longer than anything takes on a busy machine.
E2E_HANG=60

E2E_OUT="${E2E_OUT:-$PWD/e2e}"
mkdir -p "$E2E_OUT"
# The test's name in failure messages and its failure screenshot.
E2E_NAME="${E2E_NAME:-$(basename "$0" .sh)}"

# start_x: starts Xvfb on a free display and exports DISPLAY. Xvfb picks the
# display itself and writes its number once it takes connections, so that
# no other server (another test's, or an old one still ending) can answer
# in its place.
start_x() {
    local numberfile
    numberfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" >"$E2E_OUT/xvfb.log" 2>&1 &
    XVFB_PID=$!
    wait_for "$E2E_HANG" bash -c "[ -s '$numberfile' ] || ! kill -0 $XVFB_PID 2>/dev/null" || true
    if [ ! -s "$numberfile" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
        rm -f "$numberfile"
        echo "could not start Xvfb:" >&2
        cat "$E2E_OUT/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$numberfile")"
    rm -f "$numberfile"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

# stop_x: ends the X server and waits for it, so that the next test finds
# its display free.
stop_x() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
}

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds or time is up.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.2
    done
}

# window_named TITLE: prints the id of a visible window with exactly that title.
window_named() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# wait_window TITLE: waits for the window and prints its id.
wait_window() {
    local id=""
    local deadline=$((SECONDS + E2E_HANG))
    while [ -z "$id" ]; do
        id=$(window_named "$1")
        [ -n "$id" ] && break
        [ $SECONDS -ge $deadline ] && { echo "no window titled '$1'" >&2; return 1; }
        sleep 0.2
    done
    echo "$id"
}

screenshot() {
    import -window root "$E2E_OUT/$1.png"
}

# fail MESSAGE: says what went wrong, keeps a screenshot and ends the test.
fail() {
    echo "$E2E_NAME: $*" >&2
    screenshot "$E2E_NAME-failed"
    exit 1
}

# focus_window ID: gives the window the focus (a key sent before that is lost).
focus_window() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true
}

# key_main KEYS: sends keys to the main window, $wid, once it has the focus.
key_main() {
    focus_window "$wid"
    xdotool key "$@"
}

# answer_file_dialog TITLE TEXT: types TEXT into the file dialog's name
# field and presses Enter; waits for the dialog to go.
answer_file_dialog() {
    local id
    id=$(wait_window "$1") || fail "no file dialog '$1'"
    focus_window "$id"
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key Return
    wait_for "$E2E_HANG" bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^$1\$' 2>/dev/null)\" ]" ||
        fail "the dialog '$1' did not close"
}

# accept_dialog TITLE: waits for the window and presses Enter in it until it
# goes away (a key sent before the window has the focus is lost); fails
# when it does not go.
accept_dialog() {
    local id deadline=$((SECONDS + E2E_HANG))
    id=$(wait_window "$1") || return 1
    while [ -n "$id" ]; do
        [ $SECONDS -ge $deadline ] && { echo "'$1' did not close on Enter" >&2; return 1; }
        focus_window "$id"
        xdotool key Return
        local until=$((SECONDS + 2))
        while [ -n "$id" ] && [ $SECONDS -lt $until ]; do
            sleep 0.2
            id=$(window_named "$1") || id=""
        done
    done
}
