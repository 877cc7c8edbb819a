#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The scratch editor and the archive in the real program under a virtual display: the user opens
# ScratchX on a rating report, types "!" on a horse's line and confirms with the keyboard, and the
# odds of the remaining horses are shared out again in the report file and the viewer; the day is
# saved to the archive and loaded back through the input boxes; after the close the rejoined
# report text keeps the scratch.
#
# usage: archive_e2e.sh PROGRAM SOURCE_DIR [SCREENSHOT_DIR]
#   SCREENSHOT_DIR, when given, receives scratch-editor.png (the editor with the mark typed)
#   and after-scratch.png (the main window afterwards).
set -euo pipefail
# A command that fails outside a check ends the test; say which.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

program=$1 src=$2 shots=${3:-}
data="$src/tests/app_archive/data"
# shellcheck source=../env/e2e.sh
. "$src/tests/env/e2e.sh"

window() { xvfb_window "$pid" "$1" "$2"; }
gone() { xvfb_window_gone "$pid" "$1" "$2"; }

# settle FILE CONTENT SECONDS: waits until FILE holds exactly the bytes of CONTENT.
settle() {
    local deadline=$(($(now_ms) + $3 * 1000))
    until cmp -s "$1" "$2"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

xvfb_start "$tmp/x" >/dev/null || fail "no virtual display"
e2e_private_env

# A working folder whose report text holds one rating report with an odds table.
W="$HOME/VelmoorData/Morvanta"
mkdir -p "$W/Data" "$W/Exec" "$W/Help" "$W/Archive"
cp "$data/scratch-day.TXT" "$W/Morvanta.TXT"
ln -s "$(readlink -f "$program")" "$W/Exec/Morvanta.EXE"

"$W/Exec/Morvanta.EXE" >"$tmp/program.log" 2>&1 &
pid=$!
main=$(window 'Build :' 30) || fail "the main window did not appear"
cmp -s "$W/A01Aqu" "$data/scratch-day.TXT" || fail "the report was not cut into its report file"

# ScratchX opens the editor on the report on show (the first), named in its title.
xvfb_activate "$main" || fail "cannot give the focus to the main window"
xdotool key --clearmodifiers alt+s
edit=$(window '^Edit .* A01Aqu$' 10) || fail "the editor did not open on the report on show"
xvfb_activate "$edit" || fail "cannot give the focus to the editor"
sleep 0.3
# The third horse's line is the ninth line of the report: "!" at its start scratches it.
xdotool key --clearmodifiers ctrl+Home
for _ in 1 2 3 4 5 6 7 8; do xdotool key --clearmodifiers Down; done
xdotool key --clearmodifiers Home
xdotool type --delay 20 '!'
sleep 0.3
[ -z "$shots" ] || import -window "$edit" "$shots/scratch-editor.png" || fail "no screenshot of the editor"

# Tab leaves the text for OK; the space bar presses it.
xdotool key --clearmodifiers Tab space
gone '^Edit .* A01Aqu$' 10 || fail "the editor did not close on OK"
settle "$W/A01Aqu" "$data/scratch-after.TXT" 10 || {
    diff <(od -c "$data/scratch-after.TXT") <(od -c "$W/A01Aqu") >&2 || true
    fail "the report file does not hold the re-normalised odds"
}
cmp -s "$W/A0~Aqu" "$data/scratch-day.TXT" || fail "the shadow copy was changed"
[ ! -e "$W/Morvanta.TMP" ] || fail "the temporary file was left behind"
sleep 0.3
[ -z "$shots" ] || import -window "$main" "$shots/after-scratch.png" || fail "no screenshot of the main window"

# Archive, Save: the input box takes the name, and the checked report goes to the archive.
xvfb_activate "$main" || fail "cannot give the focus to the main window"
xdotool key --clearmodifiers alt+a
sleep 0.2
xdotool key --clearmodifiers s
box=$(window '^Save File$' 10) || fail "no Save File box"
xvfb_activate "$box" || fail "cannot give the focus to the box"
xdotool type --delay 20 'DAY1.TXT'
xdotool key --clearmodifiers Return
gone '^Save File$' 10 || fail "the Save File box stayed"
settle "$W/Archive/DAY1.TXT" "$data/scratch-after.TXT" 10 || fail "the archive does not hold the scratched report"

# Archive, Load: a name with a blank is asked for again; the archive, found without regard to
# case, then replaces the day's reports (their shadow copies are cut from the archive anew).
xvfb_activate "$main" || fail "cannot give the focus to the main window"
xdotool key --clearmodifiers alt+a
sleep 0.2
xdotool key --clearmodifiers l
box=$(window '^Load File$' 10) || fail "no Load File box"
xvfb_activate "$box" || fail "cannot give the focus to the box"
xdotool type --delay 20 'MY DAY'
xdotool key --clearmodifiers Return
sleep 0.5
box=$(window '^Load File$' 10) || fail "an invalid name was not asked for again"
xvfb_activate "$box" || fail "cannot give the focus to the box"
xdotool type --delay 20 'day1.txt'
xdotool key --clearmodifiers Return
gone '^Load File$' 10 || fail "the Load File box stayed"
settle "$W/A0~Aqu" "$data/scratch-after.TXT" 10 || fail "the archive was not loaded"
cmp -s "$W/A01Aqu" "$data/scratch-after.TXT" || fail "the loaded report file differs from the archive"

# The close joins the report back into the report text.
wmctrl -c 'Build :'
await "$pid" 20
[ "$status" != running ] || fail "the program did not end after its close"
pid=""
[ "$status" = 0 ] || fail "the program ended with status $status"
cmp -s "$W/Morvanta.TXT" "$data/scratch-after.TXT" || fail "the report text did not keep the scratch"
[ ! -e "$W/A01Aqu" ] || fail "the report file was left behind"
echo "scratch and archive end to end: passed"
