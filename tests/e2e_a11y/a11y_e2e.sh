#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program read from outside over the accessibility bus, as a screen reader reads it, in
# the states a user goes through: after the start (the splash closed), with the find bar and with
# Find in All Reports open and closed again, with Watched Today open and closed, in Options and
# the scratch editor and after them. In each, every control has a name and nothing that is not on show is in the tree.
#
# usage: a11y_e2e.sh PROGRAM SAMPLE_DAY_TOOL SOURCE_DIR
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

program=$1 make_day=$2 src=$3

# shellcheck source=../env/a11y_bus.sh
. "$src/tests/env/a11y_bus.sh"
a11y_bus_enter "$0" "$@"

# shellcheck source=../env/e2e.sh
. "$src/tests/env/e2e.sh"

e2e_logs() {
    [ -s "$tmp/faults.txt" ] && { echo "--- faults" >&2; cat "$tmp/faults.txt" >&2; }
    [ -s "$tmp/tree.txt" ] && { echo "--- tree (without list items)" >&2; grep -v $'^ *list item\t' "$tmp/tree.txt" | head -c 8000 >&2; }
    [ -s "$tmp/program.log" ] && { echo "--- program output" >&2; cat "$tmp/program.log" >&2; }
    return 0
}

xvfb_start "$tmp/x" >/dev/null || fail "no virtual display"
e2e_private_env keep-runtime
W="$HOME/VelmoorData/Morvanta"
mkdir -p "$W"/{Data,Exec,Help,Archive}
"$make_day" --typical "$W/Data/Morvanta.DAT"

keys() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
typed() { xdotool type --delay 20 "$1"; sleep 0.3; }

# clean STATE PATTERN: the tree, read once PATTERN (grep -E) is in it, has no fault.
clean() {
    local deadline=$(($(now_ms) + 20000)) status
    while :; do
        status=0
        /usr/bin/python3 "$src/tests/e2e_a11y/check_tree.py" morvanta "$tmp/tree.txt" >"$tmp/faults.txt" || status=$?
        if [ "$status" != 2 ] && grep -Eq -- "$2" "$tmp/tree.txt"; then
            [ "$status" = 0 ] || fail "$1: the accessibility tree has faults"
            return 0
        fi
        [ "$(now_ms)" -lt "$deadline" ] || fail "$1: the tree never showed '$2'"
        sleep 0.3
    done
}
# absent STATE PATTERN: once the tree is clean, PATTERN is not in it.
absent() {
    if grep -Eq -- "$2" "$tmp/tree.txt"; then fail "$1: '$2' is in the tree"; fi
}

"$program" >>"$tmp/program.log" 2>&1 &
pid=$!
main=$(xvfb_window "$pid" "Build" 30) || fail "the main window did not appear"
xvfb_activate "$main"

clean "after the start" $'^ *text\tReport viewer\t'
absent "after the start" "initializing"
absent "after the start" $'\tOpen Folder\t'
absent "after the start" $'\tFind in this report\t'
grep -Eq $'^ *label\tOutcome\t' "$tmp/tree.txt" || fail "the empty outcome label is not named"

keys ctrl+f
typed "Silver"
clean "with the find bar" $'^ *label\t[0-9]+ of [0-9]+'
keys Escape
clean "with the find bar closed" $'^ *text\tReport viewer\t'
absent "with the find bar closed" $'\tText to find in this report\t'

keys ctrl+shift+f
typed "scratched"
clean "with Find in All Reports" "hits? in [0-9]+ reports?"
keys Escape
clean "with Find in All Reports closed" $'^ *text\tReport viewer\t'
absent "with Find in All Reports closed" $'\tText to find in all reports\t'

keys alt+f
keys w
clean "with Watched Today" $'^ *filler\tWatched Today\t'
keys Escape
clean "with Watched Today closed" $'^ *text\tReport viewer\t'
absent "with Watched Today closed" $'\tName to watch\t'

keys alt+o
options=$(xvfb_window "$pid" "Options" 10) || fail "Options did not open"
clean "in Options" $'^ *dialog\t'
xvfb_activate "$options"
keys Escape
xvfb_window_gone "$pid" "Options" 10 || fail "Options stayed open"
clean "after Options" $'^ *text\tReport viewer\t'
absent "after Options" $'^ *dialog\t'

xvfb_activate "$main"
keys alt+s
editor=$(xvfb_window "$pid" "Edit" 10) || fail "the scratch editor did not open"
clean "in the scratch editor" $'^ *text\tReport text\t'
wmctrl -i -c "$editor"
xvfb_window_gone "$pid" "Edit" 10 || fail "the scratch editor stayed open"
clean "after the scratch editor" $'^ *text\tReport viewer\t'
absent "after the scratch editor" $'\tReport text\t'

xvfb_activate "$main"
wmctrl -i -c "$main"
await "$pid" 20
[ "$status" != running ] || fail "the program did not end at its close"
pid=""
[ "$status" = 0 ] || fail "the program ended with an error"
echo "PASS"
