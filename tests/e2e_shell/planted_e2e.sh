#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program against a working folder someone else can write to: links and pipes planted
# at the names it writes (and at the names its temporary files used to have) and at a case
# variant of a report's name; a second copy from another session; a termination signal before
# the window exists, from the first instruction on, also while a start-up error box is up. Nothing outside the folder is
# written, nothing blocks, and every close leaves the day whole.
#
# usage: planted_e2e.sh PROGRAM SOURCE_DIR MAKE_SAMPLE_DAY REFERENCE
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

program=$1 src=$2 make_sample_day=$3 reference=$4
# shellcheck source=../env/e2e.sh
. "$src/tests/env/e2e.sh"

xvfb_start "$tmp/x" || fail "no virtual display"
e2e_private_env
W="$HOME/VelmoorData/Morvanta"
exe="$W/Exec/Morvanta.EXE"

# fresh_folder DAY...: the working folder as a subscriber has it, with the day's data file.
fresh_folder() {
    rm -rf "$HOME/VelmoorData"
    mkdir -p "$W/Data" "$W/Exec" "$W/Help" "$W/Archive"
    "$make_sample_day" "$@" "$W/Data/Morvanta.DAT" || fail "no sample day"
    "$reference" text "$W/Data/Morvanta.DAT" "$tmp/expected.TXT" || fail "no reference text"
    ln -s "$(readlink -f "$program")" "$exe"
}

# check_day WHEN: the close left the whole day in Morvanta.TXT and no report file beside it.
check_day() {
    cmp -s "$tmp/expected.TXT" "$W/Morvanta.TXT" || fail "$1: Morvanta.TXT is not the decoded day"
    local left
    left=$(cd "$W" && ls | sort | tr '\n' ' ')
    [ "$left" = "Archive Data Exec Help Morvanta.TXT SimoDump.Lst " ] || fail "$1: left in the working folder: $left"
}

# ---- links and pipes planted at every name the program writes -----------------------------------
fresh_folder --typical
outside="$tmp/outside"
mkdir -p "$outside"
planted=(.Morvanta.TXT.partial Exec/.Morvanta.OPT.partial Help/.A-Report.HLP.partial .SimoDump.Lst.partial
    .A01Aqu.partial Exec/.Morvanta.JOB.partial Archive/.DAY1.TXT.partial Morvanta.TMP Morvanta.PRN Morvanta.PCL
    Help/B-Report.HLP a01aqu)
for name in "${planted[@]}"; do
    target="$outside/$(tr / _ <<<"$name")"
    echo "not the program's" >"$target"
    ln -s "$target" "$W/$name"
done
# Pipes: one where a temporary file used to go, one at a help file, one at a case variant of a
# shadow copy's name. Opening any of them for writing would block for good.
mkfifo "$W/Help/.E-Report.HLP.partial" "$W/Help/X-Report.HLP" "$W/e0~aqu"

"$exe" >"$tmp/planted.log" 2>&1 &
first=$!
main=$(xvfb_window "$first" 'Build :  1513103610$' 30) || fail "the main window did not appear (a blocked open?)"
[ -f "$W/A01Aqu" ] && [ ! -L "$W/A01Aqu" ] || fail "the report file is no file of its own"
[ ! -e "$W/a01aqu" ] && [ ! -L "$W/a01aqu" ] || fail "the link at a case variant of a report's name stayed"
[ ! -e "$W/e0~aqu" ] || fail "the pipe at a case variant of a shadow copy's name stayed"
for name in Help/X-Report.HLP Help/B-Report.HLP; do
    [ -f "$W/$name" ] && [ ! -L "$W/$name" ] || fail "$name was not replaced by a file of the program's own"
done

# ---- a second copy from another session is refused -------------------------------------------------
mkdir -m 700 "$tmp/other-runtime"
XDG_RUNTIME_DIR="$tmp/other-runtime" "$exe" >"$tmp/second.log" 2>&1 &
second=$!
box=$(xvfb_window "$second" '^Morvanta$' 15) || fail "the copy from another session was not refused"
grep -qxF 'Whoa!  Only one instance of Morvanta.EXE at a time.' "$tmp/second.log" || fail "no refusal message"
[ -z "$(xvfb_search --all --pid "$second" --name 'Build :')" ] || fail "the second copy made a main window"
xvfb_activate "$box" || fail "cannot give the focus to the box"
xdotool key --clearmodifiers Return
await "$second" 10
second=""
[ "$status" = 1 ] || fail "the refused copy ended with status $status"

kill -TERM "$first"
await "$first" 20
first=""
[ "$status" = 0 ] || fail "the program ended with status $status after SIGTERM"
for name in "${planted[@]}"; do
    target="$outside/$(tr / _ <<<"$name")"
    [ "$(cat "$target")" = "not the program's" ] || fail "written through the link at $name"
done
cmp -s "$tmp/expected.TXT" "$W/Morvanta.TXT" || fail "planted: Morvanta.TXT is not the decoded day"
[ ! -e "$W/A01Aqu" ] || fail "planted: the report files stayed"
echo "planted links and pipes: nothing followed, nothing blocked"

# ---- SIGTERM while the day is being cut, before the window exists ---------------------------------
fresh_folder --reports 4000  # a start-up long enough to be caught in the middle
"$exe" >"$tmp/early.log" 2>&1 &
first=$!
# The start-up has begun writing: the report text or the first report file is there.
deadline=$(($(now_ms) + 30000))
until compgen -G "$W/.Morvanta.TXT.*" >/dev/null || [ -e "$W/A01Aqu" ] || [ -e "$W/Morvanta.TXT" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the start-up wrote nothing"
    sleep 0.005
done
[ -z "$(xvfb_search --all --onlyvisible --pid "$first" --name 'Build :')" ] || fail "the window was already there"
kill -TERM "$first"
sent=$(now_ms)
await "$first" 60
first=""
[ "$status" = 0 ] || fail "the program ended with status $status after an early SIGTERM"
echo "early SIGTERM: closed after $(($(now_ms) - sent)) ms"
check_day "after an early SIGTERM"
[ -z "$(cd "$W" && ls -A | grep '^\.')" ] || fail "hidden files left: $(cd "$W" && ls -A | grep '^\.')"

# ---- SIGTERM at the first instruction ------------------------------------------------------------------
# Started with the signal already waiting (blocked and pending, which an exec keeps), as if it
# came at the program's first instruction: caught there, it is answered by the normal close.
fresh_folder --typical
/usr/bin/python3 -c 'import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
os.kill(os.getpid(), signal.SIGTERM)
os.execv(sys.argv[1], sys.argv[1:])' "$exe" >"$tmp/first-instruction.log" 2>&1 &
first=$!
await "$first" 30
first=""
[ "$status" = 0 ] || fail "the program ended with status $status after a SIGTERM at its first instruction"
check_day "after a SIGTERM at the first instruction"

# ---- a link at the options file: one error box; SIGTERM while it is up ---------------------------
# The options are the program's own file: a link there is not read, the start-up says so and
# stops; the close then saves the options as a file of its own.
fresh_folder --typical
echo "not the program's" >"$outside/options"
ln -s "$outside/options" "$W/Exec/Morvanta.OPT"
"$exe" >"$tmp/box.log" 2>&1 &
first=$!
xvfb_window "$first" '^Morvanta$' 30 >/dev/null || fail "no error box for the link at the options file"
kill -TERM "$first"
await "$first" 20
first=""
[ "$status" = 0 ] || fail "the program ended with status $status after SIGTERM at the error box"
[ "$(cat "$outside/options")" = "not the program's" ] || fail "the options went through the link"
[ -f "$W/Exec/Morvanta.OPT" ] && [ ! -L "$W/Exec/Morvanta.OPT" ] || fail "the close saved no options of its own"
[ ! -e "$W/Morvanta.TXT" ] || cmp -s "$tmp/expected.TXT" "$W/Morvanta.TXT" || fail "the report text was damaged"

echo "PASS"
