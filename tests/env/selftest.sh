#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the two environment scripts as the end-to-end tests use them: sourced, a raw queue
# that keeps every byte, a server that really stops; a display with a window manager.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cups.sh"
. "$here/xvfb.sh"

work=$(mktemp -d -t morvanta-env-XXXXXX)
# A home and runtime folder of its own: a default printer the caller chose in ~/.cups/lpoptions
# would win over the server's default.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
cleanup() {
    cups_stop "$work/cups" 2>/dev/null
    xvfb_stop "$work/x" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# CUPS: two jobs with every byte value and a block boundary land unchanged, one file each.
if cups_start "$work/cups"; then
    pid=$(cat "$work/cups/cupsd.pid")
    [ "$CUPS_SERVER" = "$work/cups/cups.sock" ] || fail "CUPS_SERVER is $CUPS_SERVER"
    mkdir -p "$work/out"
    cups_raw_queue "$work/cups" Laser "$work/out" || fail "raw queue"
    cups_default "$work/cups" Laser || fail "default printer"
    [ "$(lpstat -d)" = "system default destination: Laser" ] || fail "default is: $(lpstat -d)"
    for ((i = 0; i < 256; i++)); do printf "\\$(printf %03o "$i")"; done >"$work/bytes"
    head -c 16385 /dev/urandom >"$work/random"
    lp -d Laser -o raw "$work/bytes" >/dev/null || fail "lp bytes"
    cups_wait_output "$work/out" 1 30 || fail "first job did not arrive"
    lp -d Laser -o raw "$work/random" >/dev/null || fail "lp random"
    cups_wait_output "$work/out" 2 30 || fail "second job did not arrive"
    cmp -s "$work/bytes" "$work/out/job-1" || fail "job 1 differs"
    cmp -s "$work/random" "$work/out/job-2" || fail "job 2 differs"
    cups_stop "$work/cups"
    kill -0 "$pid" 2>/dev/null && fail "cupsd still runs after stop"
    [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ] && fail "the server still answers"
else
    fail "cups_start"
fi

# Display: the window manager answers on it, and both processes end at stop.
if xvfb_start "$work/x"; then
    xpid=$(cat "$work/x/xvfb.pid")
    wpid=$(cat "$work/x/openbox.pid")
    case "$DISPLAY" in :[0-9]*) ;; *) fail "DISPLAY is $DISPLAY" ;; esac
    wmctrl -m | grep -q '^Name: Openbox' || fail "openbox does not answer"
    xvfb_stop "$work/x"
    kill -0 "$xpid" 2>/dev/null && fail "Xvfb still runs after stop"
    kill -0 "$wpid" 2>/dev/null && fail "openbox still runs after stop"
else
    fail "xvfb_start"
fi

[ "$failures" -eq 0 ] && echo "env scripts: all checks passed"
exit $((failures > 0))
