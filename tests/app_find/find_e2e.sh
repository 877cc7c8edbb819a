#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reading the day in the real program under a virtual display, driven by its keys and read from
# outside as a screen reader reads it: the find bar steps through a horse's name and wraps round,
# Go to Race moves to a race, F6 and Ctrl+End/Home move in the viewer, Find in All Reports lists the hits of every report and Enter shows
# one, PRINT with nothing checked says so; a watched name and the window's size survive a restart.
#
# usage: find_e2e.sh PROGRAM SAMPLE_DAY_TOOL SOURCE_DIR [SCREENSHOT_DIR]
#   SCREENSHOT_DIR, when given, receives find-bar.png, find-all.png and main-window.png.
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

program=$1 make_day=$2 src=$3 shots=${4:-}

# shellcheck source=../env/a11y_bus.sh
. "$src/tests/env/a11y_bus.sh"
a11y_bus_enter "$0" "$@"

# shellcheck source=../env/e2e.sh
. "$src/tests/env/e2e.sh"

# What a failure shows: the widgets as last read from outside, and the program's output.
e2e_logs() {
    [ -s "$tmp/widgets.txt" ] && { echo "--- widgets" >&2; head -c 6000 "$tmp/widgets.txt" >&2; echo >&2; }
    [ -s "$tmp/program.log" ] && { echo "--- program output" >&2; cat "$tmp/program.log" >&2; }
    return 0
}

xvfb_start "$tmp/x" >/dev/null || fail "no virtual display"
# The runtime folder is the session bus's.
e2e_private_env keep-runtime
W="$HOME/VelmoorData/Morvanta"
mkdir -p "$W"/{Data,Exec,Help,Archive}
"$make_day" --typical "$W/Data/Morvanta.DAT"
settings="$HOME/.config/Velmoor/Morvanta.conf"

keys() { xdotool key --clearmodifiers "$@"; sleep 0.15; }
typed() { xdotool type --delay 20 "$1"; sleep 0.2; }

# shot WINDOW FILE: the window alone (its client area: the title bar names the program's path).
shot() { [ -z "$shots" ] || import -window "$1" "$shots/$2" || fail "no screenshot $2"; }

e2e_start
a11y_shows "Report viewer" 20 || fail "the widget tree cannot be read"

# ---- the find bar: every "silver" of the first report, round and round -------------------------
keys ctrl+f
typed "silver"
a11y_shows $'\t1 of [0-9]+' 10 || fail "the find bar did not find the first match"
matches=$(grep -Eo $'\t1 of [0-9]+' "$tmp/widgets.txt" | head -1 | grep -Eo '[0-9]+$')
(( matches >= 1 )) || fail "no match counted"
for ((i = 1; i < matches; i++)); do keys F3; done
a11y_shows "^label.*$matches of $matches" 10 || fail "F3 did not reach the last match"
keys F3
a11y_shows "Passed the end of the report, went on from the top .* 1 of $matches" 10 || fail "F3 did not wrap with a note"
keys shift+F3
a11y_shows "Passed the start of the report, went on from the end .* $matches of $matches" 10 ||
    fail "Shift+F3 did not wrap back with a note"
shot "$main" find-bar.png
keys Escape

# ---- Go to Race ------------------------------------------------------------------------------
# The number typed goes to its race; Tab leads on to the list, where the arrows pick one.
keys ctrl+g
a11y_shows "Race 3 — line" 10 || fail "Go to Race lists no races"
typed 3
keys Return
a11y_shows "— Race 3 — line [0-9,]+ of" 10 || fail "the status bar does not name race 3"
keys ctrl+g
a11y_shows "Race 3 — line" 10 || fail "Go to Race did not open again"
keys Tab Up Return
a11y_shows "— Race 2 — line [0-9,]+ of" 10 || fail "the arrows in the race list did not reach race 2"

# ---- the keyboard: F6 to the viewer, Ctrl+End and Ctrl+Home there, Shift+F6 back to the list ----
keys F6
keys ctrl+End
a11y_shows "^label"$'\t'"[A-Za-z0-9]+ — (Race [0-9]+ — )?line ([0-9,]+) of \\2([^0-9,]|$)" 10 || fail "Ctrl+End in the viewer did not reach the last line"
keys ctrl+Home
a11y_shows "^label"$'\t'"[A-Za-z0-9]+ — line 1 of [0-9,]+" 10 || fail "Ctrl+Home in the viewer did not reach the first line"
keys shift+F6

# ---- the watch list: a name kept from the find bar ----------------------------------------------
keys ctrl+f
keys ctrl+a
typed "Silver Tide"
keys alt+w
a11y_shows "Watching “Silver Tide”" 10 || fail "the name was not put on the watch list"
keys Escape

# ---- PRINT with nothing checked ------------------------------------------------------------------
keys alt+r
keys alt+p
a11y_shows "Nothing is checked: check the reports to print" 10 || fail "PRINT with nothing checked says nothing"
keys alt+k

# ---- Find in All Reports: the changes reports are never listed, and only they tell of scratches -
# The hits stand in a panel below the viewer, in the main window: Enter in the text goes to them,
# Enter on one shows it and the panel stays, Escape puts it away.
keys ctrl+shift+f
a11y_shows "Text to find in all reports" 10 || fail "Find in All Reports did not open"
typed "scratched"
a11y_shows "C01[A-Za-z]+ · (Race [0-9]+ · )?line [0-9,]+: .*scratched" 15 || fail "no hit of an unlisted report"
a11y_shows "hits? in [0-9]+ reports?" 10 || fail "the search says nothing of its hits"
keys Return Return
a11y_shows "^label"$'\t'"C01[A-Za-z]+ — (Race [0-9]+ — )?line [0-9,]+ of" 10 || fail "Enter did not show the hit's report"
a11y_shows "C01[A-Za-z]+ · (Race [0-9]+ · )?line [0-9,]+: .*scratched" 5 || fail "the hits went away once one was shown"
shot "$main" find-all.png
keys Escape

# ---- the window's size, and the watch list, after a restart ----------------------------------------
xvfb_activate "$main"
xdotool windowsize "$main" 1100 760
sleep 0.5
e2e_stop
grep -q "Silver Tide" "$settings" || fail "the watch list is not in the settings"
grep -q "^geometry=" "$settings" || fail "the window geometry is not in the settings"
if grep -q "Silver Tide" "$W/Exec/Morvanta.OPT"; then fail "the options file took a setting of its own"; fi

e2e_start
size=$(xdotool getwindowgeometry "$main" | awk '/Geometry:/ {print $2}')
[ "$size" = "1100x760" ] || fail "the window came back at $size, not 1100x760"
keys alt+f
keys w
a11y_shows "Silver Tide — [0-9]+ reports?" 15 || fail "Watched Today does not list the watched name after the restart"
a11y_shows "· Races? [0-9]" 10 || fail "Watched Today names no race"
keys Escape
xvfb_activate "$main"
shot "$main" main-window.png
e2e_stop
echo "PASS"
