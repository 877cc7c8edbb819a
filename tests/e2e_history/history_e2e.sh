#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The handicapper's memory in the real program under a virtual display, read from outside as a
# screen reader reads it. The watch list of an earlier version (in the settings) is taken into
# the database; three days are decoded one after the other (at the start, then two handed over
# by `morvanta FILE`); Find in Past Days finds a race held only by the first day, names its race
# date, and opens it at the line in a past-day window while today's day stays on show; a note
# added through Add Note is in the database of the data folder, not in the working folder, and
# Find, Notes lists it after a restart. With the database held by another program the day comes
# up as fast as without, the status bar says the past days and notes cannot be used, and the
# program closes normally; once let go, the next start keeps its day again.
#
# usage: history_e2e.sh PROGRAM SAMPLE_DAY_TOOL SOURCE_DIR
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

program=$1 make_day=$2 src=$3

# shellcheck source=../env/a11y_bus.sh
. "$src/tests/env/a11y_bus.sh"
a11y_bus_enter "$0" "$@"

# shellcheck source=../env/e2e.sh
. "$src/tests/env/e2e.sh"

e2e_logs() {
    [ -s "$tmp/widgets.txt" ] && { echo "--- widgets" >&2; head -c 6000 "$tmp/widgets.txt" >&2; echo >&2; }
    [ -s "$tmp/selection.txt" ] && { echo "--- selections" >&2; cat "$tmp/selection.txt" >&2; }
    for log in "$tmp"/*.log; do [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }; done
    return 0
}

xvfb_start "$tmp/x" >/dev/null || fail "no virtual display"
e2e_private_env keep-runtime
W="$HOME/VelmoorData/Morvanta"
data="$HOME/.local/share/Velmoor/Morvanta"
mkdir -p "$W"/{Data,Exec,Help,Archive} "$tmp/files" "$HOME/.config/Velmoor"
"$make_day" --typical --day 19099 "$W/Data/Morvanta.DAT"  # Sat 14-Mar-2026
"$make_day" --typical --day 19100 "$tmp/files/second.DAT"
"$make_day" --typical --day 19101 "$tmp/files/third.DAT"  # Mon 16-Mar-2026
# The watch list as the version before the database kept it.
printf '[watch]\nnames=Silver Tide, Quartermaster\n' >"$HOME/.config/Velmoor/Morvanta.conf"

keys() { xdotool key --clearmodifiers "$@"; sleep 0.15; }
typed() { xdotool type --delay 20 "$1"; sleep 0.2; }
sql() { /usr/bin/python3 -c 'import sqlite3, sys
for row in sqlite3.connect(sys.argv[1]).execute(sys.argv[2]): print("\t".join(map(str, row)))' "$data/history.sqlite" "$1"; }
# The race ID lines of the report files on show in the working folder.
race_ids() { grep -ahoE 'ID: [0-9]+' "$W"/A01* | sort -u; }
hand_over() {
    "$program" "$1" >>"$tmp/second.log" 2>&1 &
    second=$!
    await "$second" 10
    second=""
    [ "$status" = 0 ] || fail "handing $1 over ended with status $status"
    answer "$pid" '^Open Day File$' alt+y
    local i
    for ((i = 0; i < 100; i++)); do grep -qs "$2" "$W/A01Aqu" && return 0; sleep 0.05; done
    fail "the day of $1 is not on show"
}

# ---- three days, one after the other ------------------------------------------------------------
e2e_start
a11y_shows "Report viewer" 20 || fail "the widget tree cannot be read"
grep -q 'Sat 14-Mar-2026' "$W/A01Aqu" || fail "not the first day on show"
race_ids >"$tmp/first-ids"
hand_over "$tmp/files/second.DAT" 'Sun 15-Mar-2026'
race_ids >"$tmp/later-ids"
hand_over "$tmp/files/third.DAT" 'Mon 16-Mar-2026'
race_ids >>"$tmp/later-ids"
# A race of the first day that no later day holds.
only=$(comm -23 "$tmp/first-ids" <(sort -u "$tmp/later-ids") | head -1 | grep -Eo '[0-9]+$') ||
    fail "every race ID of the first day is also in a later one"
a11y_shows "^label"$'\t'"Mon 16-Mar-2026" 10 || fail "the race date label does not show the third day"
cp "$W/A01Aqu" "$tmp/today-A01Aqu"

# ---- Find in Past Days: the first day's race, its date named, opened at the line -------------------
keys ctrl+shift+h
finder=$(xvfb_window "$pid" "^Find in Past Days$" 10) || fail "Find in Past Days did not open"
typed "$only"
# The days are kept and indexed on a worker thread: the search is asked again until they are.
found=""
for ((i = 0; i < 30; i++)); do
    keys Return
    if a11y_shows "Sat 14-Mar-2026 · A01[A-Za-z]+ · Race [0-9]+ · line [0-9,]+: .*$only" 2; then found=1; break; fi
done
[ -n "$found" ] || fail "Find in Past Days did not find the first day's race $only"
if grep -Eq "(Sun 15|Mon 16)-Mar-2026 · .*$only" "$tmp/widgets.txt"; then fail "a later day holds $only"; fi
hit=$(grep -Eo "Sat 14-Mar-2026 · A01[A-Za-z]+ · Race [0-9]+ · line [0-9,]+" "$tmp/widgets.txt" | head -1)
report=$(echo "$hit" | awk -F' · ' '{print $2}')
keys Tab Tab Return
past=$(xvfb_window "$pid" "Past Day — Sat 14-Mar-2026" 10) || fail "the hit did not open a past-day window"
for ((i = 0; i < 25; i++)); do
    /usr/bin/python3 "$src/tests/e2e_history/selection.py" morvanta >"$tmp/selection.txt" 2>/dev/null || true
    grep -Eq "^Past Day — Sat 14-Mar-2026.*"$'\t'"$only"$'\t'".*ID: $only" "$tmp/selection.txt" && break
    sleep 0.2
done
grep -Eq "^Past Day — Sat 14-Mar-2026.*"$'\t'"$only"$'\t'".*ID: $only" "$tmp/selection.txt" ||
    fail "the past-day window does not show the line of $only selected"
a11y_shows "list item"$'\t'"$report"$'\t' 5 || fail "the past-day window does not list $report"
# Today's day as it was.
a11y_shows "^label"$'\t'"Mon 16-Mar-2026" 5 || fail "the race date label no longer a11y_shows today's day"
cmp -s "$tmp/today-A01Aqu" "$W/A01Aqu" || fail "today's report files changed"
xvfb_activate "$past"
keys alt+F4
xvfb_activate "$finder"
keys Escape

# ---- the watch list of the earlier version is in the database ---------------------------------------
[ "$(sql 'SELECT name FROM watch ORDER BY position' | tr '\n' '|')" = "Silver Tide|Quartermaster|" ] ||
    fail "the earlier version's watch list is not in the database"

# ---- a note through Add Note ------------------------------------------------------------------------
xvfb_activate "$main"
keys ctrl+n
editor=$(xvfb_window "$pid" "^Add Note$" 10) || fail "Add Note did not open"
typed "Silver Tide"
keys Tab
typed "blocked in the stretch, bet next time"
keys Tab space
xvfb_window_gone "$pid" "^Add Note$" 10 || fail "Add Note stayed open"
a11y_shows "Note kept on “Silver Tide”" 5 || fail "the status bar does not say the note was kept"
[ "$(sql 'SELECT name, note FROM notes')" = $'Silver Tide\tblocked in the stretch, bet next time' ] ||
    fail "the note is not in the database file"
if find "$W" -iname '*sqlite*' | grep -q .; then fail "the database is in the working folder"; fi
e2e_stop

# ---- after a restart: the note listed by Find, Notes; the watch list still there ---------------------
t0=$(now_ms)
e2e_start
unlocked_ms=$(($(now_ms) - t0))
a11y_shows "Report viewer" 20 || fail "the widget tree cannot be read after the restart"
keys alt+f
keys e
xvfb_window "$pid" "^Notes$" 10 >/dev/null || fail "Find, Notes did not open"
a11y_shows "blocked in the stretch, bet next time" 10 && grep -Eq $'^[a-z ]+\tSilver Tide\t' "$tmp/widgets.txt" ||
    fail "Find, Notes does not list the note"
keys Escape
xvfb_activate "$main"
keys alt+f
keys w
a11y_shows "Silver Tide — [0-9]+ reports?" 15 || fail "Watched Today does not list the earlier version's name"
e2e_stop

# ---- another program holds the database: the day comes up as fast, the past days say they are out ---
"$make_day" --typical --day 19102 "$W/Data/Morvanta.DAT"  # Tue 17-Mar-2026
mkfifo "$tmp/hold"
/usr/bin/python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA locking_mode=EXCLUSIVE")
db.execute("BEGIN EXCLUSIVE")
db.execute("DELETE FROM notes")
print("held", flush=True)
sys.stdin.read()' "$data/history.sqlite" <"$tmp/hold" >"$tmp/holder.log" 2>&1 &
holder=$!
e2e_cleanup_more() { [ -z "${holder:-}" ] || { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; } || true; }
exec 7>"$tmp/hold"
for ((i = 0; i < 100; i++)); do grep -qs held "$tmp/holder.log" && break; sleep 0.05; done
grep -qs held "$tmp/holder.log" || fail "the other program did not take the database"
t0=$(now_ms)
e2e_start
locked_ms=$(($(now_ms) - t0))
[ "$locked_ms" -lt $((unlocked_ms + 1000)) ] ||
    fail "the start-up took $locked_ms ms with the database held, $unlocked_ms ms without"
a11y_shows "^label"$'\t'"Tue 17-Mar-2026" 10 || fail "the day is not on show with the database held"
a11y_shows "Past days and notes: .*in use by another program" 10 ||
    fail "the status bar does not say the past days and notes cannot be used"
e2e_stop
exec 7>&-
await "$holder" 10
holder=""
# Let go: the next start has its past days and notes, and keeps the day.
e2e_start
a11y_shows "^label"$'\t'"Tue 17-Mar-2026" 10 || fail "the day is not on show after the database was let go"
for ((i = 0; i < 50; i++)); do
    [ "$(sql "SELECT count(*) FROM days WHERE race_date = 'Tue 17-Mar-2026'")" = 1 ] && break
    sleep 0.1
done
[ "$(sql "SELECT count(*) FROM days WHERE race_date = 'Tue 17-Mar-2026'")" = 1 ] ||
    fail "the day is not kept after the database was let go"
[ "$(sql 'SELECT count(*) FROM notes')" = 1 ] || fail "the note is gone after the other program let go"
if grep -q "in use by another program" "$tmp/widgets.txt"; then fail "the database still reads as held"; fi
e2e_stop
echo "PASS"
