#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End to end: the preview of every report of the large day (thousands of sheets) in the real
# program under a virtual display, watched from outside as its user sees it. Opened by its key,
# it shows its first sheet at once; paged from the first sheet to the last, the window answers
# all along and the program's memory stays bounded; closing the preview gives the memory back.
# Print from a second preview then prints the same sheets, and the program closes as usual with
# the day whole in its working folder.
#
#   preview_e2e.sh PROGRAM SOURCE_DIR MAKE_SAMPLE_DAY PREVIEW_PROBE checked|unchecked
#
# With "unchecked" (a sanitizer's build: every call slower, freed memory held back) the times
# and memory are measured and told but not held to their bounds.
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

program=$1 src=$2 make_sample_day=$3 probe=$4 bounds=$5
# shellcheck source=../env/e2e.sh
. "$src/tests/env/e2e.sh"
# shellcheck source=../env/cups.sh
. "$src/tests/env/cups.sh"
probe_pid=""
e2e_cleanup_more() {
    if [ -n "$probe_pid" ]; then
        kill "$probe_pid" 2>/dev/null || true
        wait "$probe_pid" 2>/dev/null || true
    fi
    cups_stop "$tmp/cups" 2>/dev/null || true
}

e2e_private_env
xvfb_start "$tmp/x" >/dev/null || fail "no virtual display"
cups_start "$tmp/cups" >/dev/null || fail "no print server"
mkdir -p "$tmp/out"
cups_pdf_queue "$tmp/cups" Paper "$tmp/out"
cups_default "$tmp/cups" Paper
W="$HOME/VelmoorData/Morvanta"
mkdir -p "$W/Data" "$W/Exec" "$W/Help" "$W/Archive"
"$make_sample_day" --large "$W/Data/Morvanta.DAT" >/dev/null

kb() { grep -E "^$1:" "/proc/$pid/status" | tr -dc 0-9; }
keys() { xdotool key --clearmodifiers "$@"; }
# The text of the sheet on show, copied by Ctrl+C, its job stamp (weekday, time, number) made
# alike, as two previews of the same job differ in nothing else; `sheet` is empty when nothing
# was copied.
copy_sheet() {
    keys ctrl+c
    sheet=$("$probe" clipboard | sed -E 's/[1-7] +[0-9]{2}:[0-9]{2}:[0-9]{2} +[0-9]{4}/STAMP/g') || sheet=""
}
# Copies until the sheet on show is `$1` (when `$2` is "is") or is not (when "not"), 30 s at most
# (a sanitizer's build lays a large job out slowly).
await_sheet() {
    local deadline=$(($(now_ms) + 30000))
    while :; do
        copy_sheet
        if [ -n "$sheet" ]; then
            if [ "$2" = is ]; then [ "$sheet" = "$1" ] && return 0; else [ "$sheet" != "$1" ] && return 0; fi
        fi
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

"$program" >"$tmp/program.log" 2>&1 &
pid=$!
main=$(xvfb_window "$pid" 'Build :' 60) || fail "the main window did not appear"
cp "$W/Morvanta.TXT" "$tmp/day.TXT"
xvfb_activate "$main" || fail "cannot give the focus to the main window"
keys alt+k  # Check ALL
sleep 0.5

# ---- the preview opened and paged from the first sheet to the last ----------------------------------
before=$(kb VmRSS)
echo 5 >"/proc/$pid/clear_refs"  # VmHWM from here on
"$probe" open "$pid" "$main" ctrl+shift+p >"$tmp/probe.log" 2>"$tmp/probe-errors.log" &
probe_pid=$!
for ((i = 0; i < 600; i++)); do
    grep -q '^drawn ' "$tmp/probe.log" && break
    kill -0 "$probe_pid" 2>/dev/null || fail "the probe found no preview"
    sleep 0.05
done
read -r _ first_ms ink < <(grep "^drawn " "$tmp/probe.log") || true
[ -n "$first_ms" ] || fail "the preview showed no sheet within 30 s"
await_sheet "" not || fail "the first sheet's text cannot be copied"
first_text=$sheet
keys End
await_sheet "$first_text" not || fail "End showed no other sheet"
last_text=$sheet
keys Home
await_sheet "$first_text" is || fail "Home did not go back to the first sheet"
# Page Down in runs of 100 until the last sheet is on show; the peak of resident memory all along.
presses=0 most=0
while :; do
    xdotool key --delay 1 --repeat 100 Next
    presses=$((presses + 100))
    rss=$(kb VmRSS)
    [ "$rss" -le "$most" ] || most=$rss
    sleep 0.05
    copy_sheet
    [ "$sheet" = "$last_text" ] && break
    [ "$presses" -lt 10000 ] || fail "Page Down did not reach the last sheet"
done
# The kernel's high-water mark is brought up to date at certain points only: the larger of it
# and the resident memory seen.
peak=$(kb VmHWM)
[ "$peak" -ge "$most" ] || peak=$most
kill -TERM "$probe_pid"
wait "$probe_pid" || fail "the probe failed"
probe_pid=""
read -r _ pings _ median _ worst < <(grep '^pings ' "$tmp/probe.log")
keys Escape
xvfb_window_gone "$pid" '^Preview' 10 || fail "Escape did not close the preview"
sleep 0.5
after=$(kb VmRSS)

# ---- Print from the preview: the sheets the preview showed -------------------------------------------
keys ctrl+shift+p
xvfb_window "$pid" '^Preview' 30 >/dev/null || fail "the preview did not open a second time"
await_sheet "$first_text" is || fail "the second preview does not begin at the first sheet"
keys alt+r
cups_wait_output "$tmp/out" 1 120 || fail "Print in the preview printed nothing"
job=$(find "$tmp/out" -maxdepth 1 -name 'job-*' | head -n 1)
sheets=$(pdfinfo "$job" | awk '/^Pages:/{print $2}')
printf '%s' "$first_text" >"$tmp/first.txt"
printf '%s' "$last_text" >"$tmp/last.txt"
pdftotext -layout -f 1 -l 1 "$job" "$tmp/printed-first.txt"
pdftotext -layout -f "$sheets" -l "$sheets" "$job" "$tmp/printed-last.txt"
# Two sheets alike in their words, the job's stamp made alike.
same_words() {
    /usr/bin/python3 -c 'import re, sys
def words(path):
    text = re.sub(r"[1-7] +\d\d:\d\d:\d\d +\d{4}", "STAMP", open(path, encoding="utf-8").read())
    return sorted(text.split())
sys.exit(words(sys.argv[1]) != words(sys.argv[2]))' "$1" "$2"
}
same_words "$tmp/first.txt" "$tmp/printed-first.txt" || fail "the first sheet on show is not the first printed"
same_words "$tmp/last.txt" "$tmp/printed-last.txt" || fail "the sheet paged to is not the last printed"

echo "$sheets sheets: first drawn after ${first_ms} ms ($ink dark pixels on white); $pings pings while paging, median ${median} ms," \
    "longest ${worst} ms; memory ${before} KB before, ${peak} KB at the peak," \
    "${after} KB after closing"

# ---- the program closes as usual, the day whole ---------------------------------------------------------
# The job is over once its print file is gone from the working folder.
for ((i = 0; i < 200; i++)); do
    [ -e "$W/Morvanta.PRN" ] || break
    sleep 0.05
done
[ ! -e "$W/Morvanta.PRN" ] || fail "the print file stayed after the job"
xvfb_activate "$main" || fail "cannot give the focus to the main window"
wmctrl -i -c "$main"
await "$pid" 60
[ "$status" != running ] || fail "the program did not end after its window was closed"
pid=""
[ "$status" = 0 ] || fail "the program ended with status $status"
# The reports of the day, from the first to the end of the text (a Ctrl-Z), joined again.
/usr/bin/python3 -c 'import sys
day = open(sys.argv[1], "rb").read()
end = day.find(b"\x1a")
sys.exit(open(sys.argv[2], "rb").read() != day[day.find(b"\f@"):end if end >= 0 else len(day)])' \
    "$tmp/day.TXT" "$W/Morvanta.TXT" || fail "the day's text is not whole after the close"
[ -z "$(find "$W" -maxdepth 1 -type f -name 'A01*')" ] || fail "report files left after the close"
[ "$(cat "$W/Exec/Morvanta.JOB")" = $'1\r' ] || fail "job counter $(cat "$W/Exec/Morvanta.JOB"), expected 1"

[ "$sheets" -ge 2500 ] || fail "only $sheets sheets"
[ "$presses" -ge $((sheets - 1)) ] || fail "$presses presses of Page Down cannot page $sheets sheets"
if [ "$bounds" = checked ]; then
    # The goals hold on a quiet machine; a machine busier than its cores gets three times as long.
    slack=1
    awk -v load="$(cut -d' ' -f1 /proc/loadavg)" -v cores="$(nproc)" 'BEGIN { exit !(load > cores) }' && slack=3
    awk -v t="$first_ms" -v s="$slack" 'BEGIN { exit !(t <= 300 * s) }' || fail "the first sheet took ${first_ms} ms"
    awk -v t="$worst" -v s="$slack" 'BEGIN { exit !(t <= 100 * s) }' || fail "an input waited ${worst} ms"
    [ $((peak - before)) -le $((150 * 1024)) ] || fail "the preview took $((peak - before)) KB"
    [ $((after - before)) -le $((20 * 1024)) ] || fail "$((after - before)) KB kept after the preview closed"
fi
