#!/usr/bin/env bash
# Installs the build into a temporary prefix as `cmake --install` does for a
# user, checks what a desktop reads (the application entry, the file type,
# the icons, the manual page) with the desktop's own validators, and starts
# the installed program under Xvfb from a folder without its help library:
# F1 must still show its help.
# Usage: install.sh BUILD_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build="$1"

work=$(mktemp -d)
trap 'stop_x; rm -rf "$work"' EXIT
prefix="$work/usr"
cmake --install "$build" --prefix "$prefix" --strip >"$E2E_OUT/install.log"
share="$prefix/share"

for f in bin/quorvane share/quorvane/Tarnwick.hlp share/applications/quorvane.desktop \
    share/mime/packages/quorvane.xml share/man/man1/quorvane.1; do
    [ -f "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
[ -x "$prefix/bin/quorvane" ] || { echo "the program is not executable" >&2; exit 1; }
file -L "$prefix/bin/quorvane" | grep -q ', stripped' || { echo "the installed program is not stripped" >&2; exit 1; }
for size in 16 22 24 32 48 64; do
    icon="$share/icons/hicolor/${size}x${size}/apps/quorvane.png"
    identify -format '%wx%h' "$icon" | grep -qx "${size}x${size}" || { echo "icon $icon is not ${size}x${size}" >&2; exit 1; }
done

desktop-file-validate "$share/applications/quorvane.desktop"
grep -qx 'Exec=quorvane -- %f' "$share/applications/quorvane.desktop"
xmllint --noout "$share/mime/packages/quorvane.xml"
# The prefix's own MIME database, built at install: the magic and the glob.
grep -aq 'Tarnwick' "$share/mime/magic" || { echo "the MIME magic lacks Tarnwick" >&2; exit 1; }
grep -q 'application/x-quorvane-list:\*\.twk' "$share/mime/globs2" || { echo "no *.twk glob" >&2; exit 1; }

warnings=$(man --warnings -l "$share/man/man1/quorvane.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man page warnings: $warnings" >&2; exit 1; }
MANWIDTH=80 man -l "$share/man/man1/quorvane.1" 2>/dev/null >"$E2E_OUT/quorvane.1.txt"
for word in SYNOPSIS ENVIRONMENT FILES QUORVANE_ROOT QUORVANE_OPENER Tarnwick.ini; do
    grep -q "$word" "$E2E_OUT/quorvane.1.txt" || { echo "the manual page lacks $word" >&2; exit 1; }
done

# The installed program from a folder of its own: nothing of the build
# tree around it.
cwd="$work/cwd"
mkdir -p "$cwd"
cd "$cwd"
unset HELP
export QUORVANE_ROOT="$work/root"
"$prefix/bin/quorvane" --version | grep -qx 'Quorvane [0-9][0-9.]*' || { echo "--version" >&2; exit 1; }
"$prefix/bin/quorvane" --help | grep -q '^Usage: quorvane' || { echo "--help" >&2; exit 1; }
"$prefix/bin/quorvane" -h | grep -q '^Usage: quorvane' || { echo "-h" >&2; exit 1; }
"$prefix/bin/quorvane" -V | grep -qx 'Quorvane [0-9][0-9.]*' || { echo "-V" >&2; exit 1; }
status=0
"$prefix/bin/quorvane" --bogus 2>"$work/bogus.err" || status=$?
[ "$status" -eq 2 ] && grep -q "unknown option '--bogus'" "$work/bogus.err" ||
    { echo "--bogus: status $status, $(cat "$work/bogus.err")" >&2; exit 1; }
[ ! -e "$QUORVANE_ROOT" ] || { echo "answering the command line made the data root" >&2; exit 1; }

start_x
"$prefix/bin/quorvane" >"$E2E_OUT/install-run.log" 2>&1 &
pid=$!
accept_dialog "Profile Location"
wid=$(wait_window Quorvane)
help=""
deadline=$((SECONDS + E2E_HANG))
while [ -z "$help" ]; do
    [ $SECONDS -ge $deadline ] && { echo "F1 showed no help" >&2; cat "$E2E_OUT/install-run.log" >&2; exit 1; }
    focus_window "$wid"
    xdotool key F1
    wait_for 3 bash -c "[ -n \"\$(xdotool search --onlyvisible --name '^Quorvane Help' 2>/dev/null)\" ]" || true
    help=$(xdotool search --onlyvisible --name '^Quorvane Help' 2>/dev/null | head -n 1)
done
screenshot install-help
kill -TERM "$pid"
wait_for "$E2E_HANG" bash -c "! kill -0 $pid 2>/dev/null"
wait "$pid"
echo "install: installed into $prefix, validated, and the installed program showed its help"
