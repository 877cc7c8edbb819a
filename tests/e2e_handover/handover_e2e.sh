#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program given a day file: by a second copy started with it while the first runs
# (handed over, asked about, taken or declined), a file the running copy refuses, a running copy
# that does not answer, and a first start with a day file; a day file whose name is no UTF-8
# (Latin-1 bytes), handed over and named at a first start.
#
# usage: handover_e2e.sh PROGRAM SOURCE_DIR MAKE_SAMPLE_DAY
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

program=$1 src=$2 make_sample_day=$3
# shellcheck source=../env/e2e.sh
. "$src/tests/env/e2e.sh"

xvfb_start "$tmp/x" || fail "no virtual display"
e2e_private_env
mkdir "$tmp/files"

W="$HOME/VelmoorData/Morvanta"
mkdir -p "$W/Data" "$W/Exec" "$W/Help" "$W/Archive"
"$make_sample_day" --typical "$W/Data/Morvanta.DAT"
cp "$W/Data/Morvanta.DAT" "$tmp/today.DAT"
"$make_sample_day" --typical --day 19100 "$tmp/files/Sunday.dat"
printf 'not a day file' >"$tmp/files/short.DAT"
latin1="$tmp/files/Sonntag-"$'\xe4'".dat"  # "Sonntag-ä.dat" in Latin-1
"$make_sample_day" --typical --day 19101 "$latin1"
mkdir "$tmp/files/folder.DAT"

"$program" >"$tmp/first.log" 2>&1 &
first=$!
main=$(xvfb_window "$first" 'Build :' 30) || fail "the main window did not appear"
grep -q 'Sat 14-Mar-2026' "$W/A01Aqu" || fail "not the first day on show"

# ---- handed over and declined: nothing changes -------------------------------------------------
started=$(now_ms)
"$program" "$tmp/files/Sunday.dat" >"$tmp/second.log" 2>&1 &
second=$!
await "$second" 10
second=""
[ "$status" = 0 ] || fail "the copy that handed the day file over ended with status $status"
echo "handed over in $(($(now_ms) - started)) ms"
answer "$first" '^Open Day File$' alt+n
cmp "$tmp/today.DAT" "$W/Data/Morvanta.DAT" || fail "a declined day file was taken"
[ ! -e "$W/Data/Morvanta.DAT.previous" ] || fail "a declined day file left a previous one"

# ---- handed over and taken: the new day is on show ------------------------------------------------
# Given by a path relative to where the second copy starts.
(cd "$tmp" && exec "$program" files/Sunday.dat) >"$tmp/second.log" 2>&1 &
second=$!
await "$second" 10
second=""
[ "$status" = 0 ] || fail "the second hand-over ended with status $status"
answer "$first" '^Open Day File$' alt+y
for ((i = 0; i < 100; i++)); do
    grep -qs 'Sun 15-Mar-2026' "$W/A01Aqu" && break
    sleep 0.05
done
grep -q 'Sun 15-Mar-2026' "$W/A01Aqu" || fail "the new day is not cut into report files"
cmp "$tmp/files/Sunday.dat" "$W/Data/Morvanta.DAT" || fail "Data/Morvanta.DAT is not the new day file"
cmp "$tmp/today.DAT" "$W/Data/Morvanta.DAT.previous" || fail "the old day file was not kept"
xvfb_window "$first" 'Build :' 5 >/dev/null || fail "the main window is gone"

# ---- a name that is no UTF-8, handed over: the file of those very bytes is taken ---------------------
"$program" "$latin1" >"$tmp/second.log" 2>&1 &
second=$!
await "$second" 10
second=""
[ "$status" = 0 ] || fail "the Latin-1 name handed over: status $status"
answer "$first" '^Open Day File$' alt+y
for ((i = 0; i < 100; i++)); do
    cmp -s "$latin1" "$W/Data/Morvanta.DAT" && grep -qs 'Mon 16-Mar-2026' "$W/A01Aqu" && break
    sleep 0.05
done
cmp "$latin1" "$W/Data/Morvanta.DAT" || fail "the day file of the Latin-1 name was not taken"
grep -q 'Mon 16-Mar-2026' "$W/A01Aqu" || fail "the day of the Latin-1 name is not on show"
cp "$tmp/files/Sunday.dat" "$tmp/Sunday.again"
"$program" "$tmp/Sunday.again" >"$tmp/second.log" 2>&1 &
second=$!
await "$second" 10
second=""
[ "$status" = 0 ] || fail "handing Sunday over again: status $status"
answer "$first" '^Open Day File$' alt+y
for ((i = 0; i < 100; i++)); do
    grep -qs 'Sun 15-Mar-2026' "$W/A01Aqu" && break
    sleep 0.05
done
cmp "$tmp/files/Sunday.dat" "$W/Data/Morvanta.DAT" || fail "Sunday was not taken again"

# ---- files the running copy will not take: one message each, the day kept -----------------------------
"$program" "$tmp/files/folder.DAT" >"$tmp/second.log" 2>&1 &
second=$!
answer "$second" '^Morvanta$' Return
await "$second" 10
second=""
[ "$status" = 1 ] || fail "a folder handed over: status $status"
grep -q 'not a regular file' "$tmp/second.log" || fail "a folder handed over: no reason given"

"$program" "$tmp/files/short.DAT" >"$tmp/second.log" 2>&1 &
second=$!
await "$second" 10
second=""
[ "$status" = 0 ] || fail "a short file handed over: status $status"
answer "$first" '^Morvanta$' Return
cmp "$tmp/files/Sunday.dat" "$W/Data/Morvanta.DAT" || fail "a short file replaced the day file"
[ -z "$(xvfb_windows "$first" '^Open Day File$')" ] || fail "a short file was offered to open"

# ---- a running copy that does not answer ----------------------------------------------------------------
kill -STOP "$first"
started=$(now_ms)
"$program" "$tmp/today.DAT" >"$tmp/second.log" 2>&1 &
second=$!
answer "$second" '^Morvanta$' Return
elapsed=$(($(now_ms) - started))
await "$second" 10
second=""
kill -CONT "$first"
[ "$status" = 1 ] || fail "no answer: status $status"
grep -q 'did not answer' "$tmp/second.log" || fail "no answer: no message"
echo "no answer told after $elapsed ms"
[ "$elapsed" -ge 1800 ] && [ "$elapsed" -le 8000 ] || fail "no answer told after $elapsed ms"
xvfb_window "$first" 'Build :' 5 >/dev/null || fail "the first copy lost its window"
cmp "$tmp/files/Sunday.dat" "$W/Data/Morvanta.DAT" || fail "the day file changed"

kill -TERM "$first"
await "$first" 20
first=""
[ "$status" = 0 ] || fail "the first copy ended with status $status"

# ---- a first start with a day file takes it before its start-up ---------------------------------------
"$program" "$tmp/today.DAT" >"$tmp/first.log" 2>&1 &
first=$!
xvfb_window "$first" 'Build :' 30 >/dev/null || fail "no main window when started with a day file"
cmp "$tmp/today.DAT" "$W/Data/Morvanta.DAT" || fail "the day file named at start was not taken"
grep -q 'Sat 14-Mar-2026' "$W/A01Aqu" || fail "the day named at start is not on show"
kill -TERM "$first"
await "$first" 20
first=""
[ "$status" = 0 ] || fail "ended with status $status"

# ---- a first start with a day file whose name is no UTF-8 ---------------------------------------------
"$program" "$latin1" >"$tmp/first.log" 2>&1 &
first=$!
xvfb_window "$first" 'Build :' 30 >/dev/null || fail "no main window when started with the Latin-1 name"
cmp "$latin1" "$W/Data/Morvanta.DAT" || fail "the day file of the Latin-1 name named at start was not taken"
grep -q 'Mon 16-Mar-2026' "$W/A01Aqu" || fail "the day of the Latin-1 name named at start is not on show"
kill -TERM "$first"
await "$first" 20
first=""
[ "$status" = 0 ] || fail "ended with status $status"
echo PASS
