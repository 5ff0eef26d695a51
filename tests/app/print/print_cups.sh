#!/usr/bin/env bash
# Runs the printing tests again through a private print server: a cupsd of
# its own (configuration, spool and a Unix socket in a temporary folder,
# reached through CUPS_SERVER) with a cups-pdf queue added by lpadmin, and
# stopped at the end. Nothing of the machine's own print server is used.
# cups-pdf writes into a folder it names itself (PDF/ in the job owner's
# home, as /etc/cups/cups-pdf.conf says); the tests take its newest file,
# which shows that the job printed and how many pages it had. Its text went
# through PostScript and lost its character codes, so the tests read the
# text back from the job's document as the spooler received it (kept with
# PreserveJobFiles). What the tests printed there is removed at the end.
# Usage: print_cups.sh <command> [args]: the command runs with CUPS_SERVER,
# QUORVANE_TEST_QUEUE, QUORVANE_TEST_OUTPUT and QUORVANE_TEST_SPOOL set.
set -euo pipefail

for tool in cupsd lpadmin lpstat pdftotext; do
    command -v "$tool" >/dev/null || { echo "print_cups: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
[ -x /usr/lib/cups/backend/cups-pdf ] || { echo "print_cups: the cups-pdf backend is missing"; exit 1; }
ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null || true)
[ -n "$ppd" ] || { echo "print_cups: the cups-pdf driver is missing"; exit 1; }

dir=$(mktemp -d /tmp/quorvane-cups.XXXXXX)
mkdir -p "$dir"/{conf,spool,cache,state,log}
# The filters run as the user lp: they must reach the spool and the PPDs.
chmod 755 "$dir"
cat > "$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
PreserveJobFiles Yes
WebInterface No
Browsing Off
DefaultShared No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  # The tests read the names of their jobs back.
  JobPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
Sandboxing Relaxed
CONF

cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" </dev/null >"$dir/log/stdout" 2>&1 &
pid=$!
out=
child=
stop() {
    [ -z "$child" ] || kill "$child" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ -n "$out" ] && [ -f "$dir/before" ]; then
        ls -1 "$out" | sort | comm -13 "$dir/before" - | while read -r f; do rm -f "$out/$f"; done
    fi
    rm -rf "$dir"
}
trap stop EXIT
# A run stopped from outside still takes its server and folder with it.
trap 'exit 143' TERM INT HUP

export CUPS_SERVER="$dir/cups.sock"
# lpstat -r exits 0 either way; only its text says whether cupsd answers.
running() { [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]; }
# A scheduler that has not answered within a minute never will.
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
    running && break
    kill -0 "$pid" 2>/dev/null || { echo "print_cups: cupsd ended:"; cat "$dir/log/stdout" "$dir/log/error_log" 2>/dev/null; exit 1; }
    sleep 0.1
done
running || { echo "print_cups: cupsd does not answer"; exit 1; }

queue=QuorvaneTest
lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd" -D "Test PDF printer" || { echo "print_cups: lpadmin could not add the queue"; exit 1; }
lpadmin -d "$queue" || { echo "print_cups: lpadmin could not make the queue the default"; exit 1; }

home=$(getent passwd "$(id -un)" | cut -d: -f6)
out=$(sed -n 's/^Out[[:space:]]*//p' /etc/cups/cups-pdf.conf | tail -n1)
out=${out:-'${HOME}/PDF'}
out=${out//'${HOME}'/$home}
out=${out//'${USER}'/$(id -un)}
mkdir -p "$out"
# The tests take the newest file in that folder, which every suite on the
# machine shares: one suite at a time prints into it.
exec 9>"${TMPDIR:-/tmp}/quorvane-print-cups.lock"
flock 9
ls -1 "$out" | sort >"$dir/before"
export QUORVANE_TEST_QUEUE="$queue" QUORVANE_TEST_OUTPUT="$out" QUORVANE_TEST_SPOOL="$dir/spool"
status=0
# In the background, so that a TERM is acted on at once rather than when
# the tests end.
"$@" 9>&- &
child=$!
wait "$child" || status=$?
child=
if [ $status -ne 0 ]; then
    echo "print_cups: cupsd's error log:"
    cat "$dir/log/error_log" 2>/dev/null || true
fi
exit $status
