#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program end to end: started on the typical sample day under a virtual display with a
# window manager, a second copy refused meanwhile, then closed by SIGTERM; the files it leaves
# are compared with what the core makes of the same data file on its own.
#
# usage: shell_e2e.sh PROGRAM SOURCE_DIR MAKE_SAMPLE_DAY REFERENCE [SCREENSHOT]
#   SCREENSHOT, when given, receives a picture of the main window on the sample day.
set -euo pipefail
# A command that fails outside a check ends the test; say which.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

program=$1 src=$2 make_sample_day=$3 reference=$4 screenshot=${5:-}
# shellcheck source=../env/e2e.sh
. "$src/tests/env/e2e.sh"

window() { xvfb_window "$@"; }

visible_windows() {
    local windows
    windows=$(xvfb_windows "$1" '') || fail "cannot list the windows of $1"
    [ -z "$windows" ] && echo 0 || wc -l <<<"$windows"
}

xvfb_start "$tmp/x" || fail "no virtual display"
e2e_private_env

# An installation as the subscriber has it: the working folder, the day's data file, the program.
W="$HOME/VelmoorData/Morvanta"
mkdir -p "$W/Data" "$W/Exec" "$W/Help" "$W/Archive"
"$make_sample_day" --typical "$W/Data/Morvanta.DAT" || fail "no sample day"
cp "$W/Data/Morvanta.DAT" "$tmp/Morvanta.DAT.orig"
exe="$W/Exec/Morvanta.EXE"
real_program=$(readlink -f "$program")
ln -s "$real_program" "$exe"

# ---- the first copy ----------------------------------------------------------------------------
"$exe" >"$tmp/first.log" 2>&1 &
first=$!
main=$(window "$first" 'Build :  1513103610$' 30) || fail "the main window did not appear"
title=$(xdotool getwindowname "$main")
# The caption names the program's own file, which the link leads to.
[ "$title" = "$real_program        Build :  1513103610" ] || fail "caption is '$title'"
[ -e "$W/A01Aqu" ] && [ -e "$W/E0~Aqu" ] || fail "the day was not cut into report files"
if [ -n "$screenshot" ]; then
    sleep 0.5
    import -window "$main" "$screenshot" || fail "no screenshot"
fi

# ---- a second copy is refused after the two-second wait -----------------------------------------
started=$(now_ms)
"$exe" >"$tmp/second.log" 2>&1 &
second=$!
box=$(window "$second" '^Morvanta$' 15) || fail "the second copy showed no refusal"
elapsed=$(($(now_ms) - started))
echo "second copy refused after $elapsed ms"
# The wait itself is two seconds; the rest is room for starting a process on a loaded machine.
[ "$elapsed" -ge 1800 ] && [ "$elapsed" -le 6000 ] || fail "refused after $elapsed ms"
grep -qxF 'Whoa!  Only one instance of Morvanta.EXE at a time.' "$tmp/second.log" || fail "no refusal message"
[ -z "$(xvfb_search --all --pid "$second" --name 'Build :')" ] || fail "the second copy made a main window"
window "$first" 'Build :' 5 >/dev/null || fail "the first copy lost its window"
xvfb_activate "$box" || fail "cannot give the focus to the box"
xdotool key --clearmodifiers Return
await "$second" 10
second=""
[ "$status" = 1 ] || fail "the refused copy ended with status $status"

# ---- the first copy still answers: its Archive menu opens and closes ------------------------------
before=$(visible_windows "$first")
xvfb_activate "$main" || fail "cannot give the focus to the main window"
xdotool key --clearmodifiers alt+a
deadline=$(($(now_ms) + 5000))
while [ "$(visible_windows "$first")" -le "$before" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the first copy does not answer"
    sleep 0.05
done
xdotool key --clearmodifiers Escape Escape

# ---- SIGTERM closes it as the close button does ------------------------------------------------
kill -TERM "$first"
await "$first" 20
first=""
[ "$status" = 0 ] || fail "the program ended with status $status after SIGTERM"

# Only the report text is left of the report files, and it is the whole day again.
"$reference" text "$tmp/Morvanta.DAT.orig" "$tmp/expected.TXT" || fail "no reference text"
check_day() {
    local left
    left=$(cd "$W" && ls -A | sort | tr '\n' ' ')
    [ "$left" = "Archive Data Exec Help Morvanta.TXT SimoDump.Lst " ] || fail "$1: left in the working folder: $left"
    cmp "$tmp/expected.TXT" "$W/Morvanta.TXT" || fail "$1: Morvanta.TXT is not the decoded day"
    cmp "$tmp/Morvanta.DAT.orig" "$W/Data/Morvanta.DAT" || fail "$1: the data file changed"
}
check_day "after SIGTERM"

# The help texts (A and X the same bytes) and the sample schedule, as compiled in.
for name in A X E B; do
    "$reference" resource "$name" "$tmp/$name" || fail "no resource $name"
    cmp "$tmp/$name" "$W/Help/$name-Report.HLP" || fail "Help/$name-Report.HLP differs"
done
cmp "$W/Help/A-Report.HLP" "$W/Help/X-Report.HLP" || fail "the A and X help texts differ"
"$reference" resource Z "$tmp/Z" || fail "no resource Z"
cmp "$tmp/Z" "$W/SimoDump.Lst" || fail "SimoDump.Lst is not the sample schedule"

# The defaults written at the first start and saved again at the close.
printf '0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n27\r\n' | cmp - "$W/Exec/Morvanta.OPT" || fail "options file"

# The desktop launcher starts the installed program in its folder.
launcher="$HOME/Desktop/Velmoor MORVANTA.desktop"
[ -x "$launcher" ] || fail "no executable launcher on the desktop"
desktop-file-validate "$launcher" || fail "the launcher is not a valid desktop entry"
grep -qxF "Exec=\"$exe\"" "$launcher" || fail "launcher: $(cat "$launcher")"
grep -qxF "Path=$W/Exec" "$launcher" || fail "launcher: $(cat "$launcher")"

# ---- SIGINT, SIGHUP (with a modal dialog open) and the close button close it the same way ----------
start_first() {
    "$exe" >"$tmp/$1.log" 2>&1 &
    first=$!
    main=$(window "$first" 'Build :  1513103610$' 30) || fail "$1: the main window did not appear"
    [ -e "$W/A01Aqu" ] || fail "$1: the day was not cut into report files"
}
for how in SIGINT SIGHUP close-button; do
    start_first "$how"
    case $how in
        SIGHUP)
            xvfb_activate "$main" || fail "cannot give the focus to the main window"
            xdotool key --clearmodifiers alt+o
            window "$first" '^Options$' 10 >/dev/null || fail "the Options dialog did not open"
            kill -HUP "$first"
            ;;
        SIGINT) kill -INT "$first" ;;
        close-button) wmctrl -i -c "$main" ;;
    esac
    await "$first" 20
    first=""
    [ "$status" = 0 ] || fail "$how: the program ended with status $status"
    check_day "after $how"
done

# ---- a close that fails keeps the program running; the next one succeeds -----------------------
start_first refused-close
rm -rf "$W/Exec"  # the options cannot be saved now
kill -TERM "$first"
box=$(window "$first" '^Morvanta$' 10) || fail "no error box for the failed close"
sleep 0.5
kill -0 "$first" 2>/dev/null || fail "the program ended although its close failed"
window "$first" 'Build :' 5 >/dev/null || fail "the main window went away"
mkdir -p "$W/Exec"
xvfb_activate "$box" || fail "cannot give the focus to the box"
xdotool key --clearmodifiers Return
wmctrl -i -c "$main"
await "$first" 20
first=""
[ "$status" = 0 ] || fail "the retried close ended with status $status"
check_day "after a retried close"
[ -s "$W/Exec/Morvanta.OPT" ] || fail "the retried close saved no options"

echo "PASS"
