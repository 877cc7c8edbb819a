#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End to end: the real program on the sample day, PRINT pressed by its accelerator, the job
# received by a private print server.
#   1. A PCL mode to a raw queue: the queue receives exactly the stream the back end makes of
#      the stamped print file, and the job counter advances.
#      The print stack is loaded by that first print, not at start.
#   2. A system-printer mode to a queue that keeps what the printer driver sends (a PDF): the
#      stamped identification lines read back from the PDF.
#
#   print_e2e.sh PROGRAM SOURCE_DIR PRINT_EXPECTED MAKE_SAMPLE_DAY
set -euo pipefail
# A command that fails outside a check ends the test; say which.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

program=$1
src=$2
expected_tool=$3
sample_tool=$4

. "$src/tests/env/cups.sh"
. "$src/tests/env/xvfb.sh"

tmp=$(mktemp -d)
chmod 0755 "$tmp"
app_pid=
title=1513103610  # the build text in the main window's caption

cleanup() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    xvfb_stop "$tmp/x" || true
    cups_stop "$tmp/cups" || true
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -s "$tmp/program.log" ] && sed 's/^/program: /' "$tmp/program.log" >&2
    exit 1
}

export HOME="$tmp/home"
export XDG_RUNTIME_DIR="$tmp/runtime"
# The program's temporaries too, so that a copy killed half-way leaves none outside $tmp.
export TMPDIR="$tmp/tmp"
unset USERPROFILE XDG_CONFIG_HOME
mkdir -p "$HOME" "$TMPDIR"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
W="$HOME/VelmoorData/Morvanta"
mkdir -p "$W/Data" "$W/Exec" "$W/Help" "$W/Archive"
"$sample_tool" --typical "$W/Data/Morvanta.DAT" >/dev/null

cups_start "$tmp/cups" || fail "no print server"
mkdir -p "$tmp/out/laser" "$tmp/out/paper"
cups_raw_queue "$tmp/cups" Laser "$tmp/out/laser"
cups_pdf_queue "$tmp/cups" Paper "$tmp/out/paper"
xvfb_start "$tmp/x" >/dev/null || fail "no display"

# Options file: followed types and groups as by default, then the settings line.
write_options() {
    printf '0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n%s\r\n' "$1" >"$W/Exec/Morvanta.OPT"
}

start_program() {
    "$program" >>"$tmp/program.log" 2>&1 &
    app_pid=$!
    win=$(xvfb_window "$app_pid" "$title" 30) || fail "the main window did not appear"
}

stop_program() {
    wmctrl -c "$title"
    local i
    for ((i = 0; i < 1000; i++)); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.01
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not close"
    wait "$app_pid" || fail "the program ended with an error"
    app_pid=
}

# A copy of what the job is made from, taken while the program runs: the decoded report text,
# the schedule and the options.
snapshot() {
    local dir=$1
    mkdir -p "$dir/Exec"
    cp "$W/Morvanta.TXT" "$dir/"
    cp "$(find "$W" -maxdepth 1 -iname 'SimoDump.LST' | head -n 1)" "$dir/SimoDump.LST"
    cp "$W/Exec/Morvanta.OPT" "$dir/Exec/"
}

seconds_of_day() { echo $((10#${1:0:2} * 3600 + 10#${1:3:2} * 60 + 10#${1:6:2})); }

# Presses PRINT; sets job (the received file), t0, t1 and the days around it.
press_print() {
    local queue=$1
    day0=$(date +%u)
    t0=$(date +%H:%M:%S)
    xvfb_activate "$win" || fail "cannot give the focus to the main window"
    xdotool key --clearmodifiers alt+p
    cups_wait_output "$queue" 1 30 || fail "the queue received no job"
    job=$(find "$queue" -maxdepth 1 -name 'job-*' | head -n 1)
    t1=$(date +%H:%M:%S)
    day1=$(date +%u)
}

check_stamp_time() {
    local weekday=$1 time=$2
    [ "$weekday" = "$day0" ] || [ "$weekday" = "$day1" ] || fail "weekday $weekday, expected $day0"
    if [ "$day0" = "$day1" ]; then
        local s
        s=$(seconds_of_day "$time")
        [ "$s" -ge "$(seconds_of_day "$t0")" ] && [ "$s" -le "$(seconds_of_day "$t1")" ] ||
            fail "stamp time $time outside $t0 .. $t1"
    fi
}

check_print_files_gone() {
    local i
    for ((i = 0; i < 500; i++)); do
        [ ! -e "$W/Morvanta.PRN" ] && [ ! -e "$W/Morvanta.PCL" ] && return 0
        sleep 0.01
    done
    fail "print files left in the working folder"
}

check_counter() {
    [ "$(cat "$W/Exec/Morvanta.JOB")" = "$1"$'\r' ] || fail "stored job counter $(cat "$W/Exec/Morvanta.JOB"), expected $1"
}

# ---- 1. PCL Portrait 10pt (mode 4), performance limit 5 ----------------------------------------
write_options 45
cups_default "$tmp/cups" Laser
start_program
# The print stack is loaded by the first print, not by the start. (grep reads the file itself:
# a pipe that grep -q closes early fails under pipefail.)
mapped() { grep -qE "$1" "/proc/$app_pid/maps"; }
mapped 'libQt6Widgets' || fail "cannot read the program's mappings"
! mapped 'libQt6PrintSupport|libcups' || fail "the print stack was loaded at start"
snapshot "$tmp/expect-pcl"
press_print "$tmp/out/laser"
# The module is the file in its folder beside the program, loaded by its own path.
mapped " $(dirname "$(readlink -f "$program")")/modules/morvanta-print\\.so$" || fail "the print module is not loaded after printing"
mapped 'libcups' || fail "libcups is not loaded after printing"

stamp=$(grep -a -o -m 1 -E 'ID: .{4}    [1-7] [0-9]{2}:[0-9]{2}:[0-9]{2}  [0-9]{4}' "$job" | head -n 1) ||
    fail "no stamped identification in the stream"
weekday=${stamp:12:1}
time=${stamp:14:8}
counter=${stamp:24:4}
[ "$counter" = 0001 ] || fail "job number $counter, expected 0001"
check_stamp_time "$weekday" "$time"
"$expected_tool" "$tmp/expect-pcl" "$weekday" "$time" 1 || fail "print_expected failed"
cmp "$tmp/expect-pcl/Morvanta.PCL" "$job" || fail "the queue received other bytes than the back end makes"
[ "$(stat -c %s "$job")" -gt 10000 ] || fail "suspiciously short stream"
check_print_files_gone
check_counter 1
stop_program
echo "PCL job: $(stat -c %s "$job") bytes, stamp '$weekday $time  $counter', identical"

# ---- 2. WIN Portrait 7pt (mode 2) through the printer driver -----------------------------------
write_options 27
cups_default "$tmp/cups" Paper
start_program
snapshot "$tmp/expect-win"
press_print "$tmp/out/paper"
pdftotext -layout "$job" "$tmp/job.txt" || fail "the job is no PDF"

stamp=$(grep -o -m 1 -E 'ID: \S{4} +[1-7] +[0-9]{2}:[0-9]{2}:[0-9]{2} +[0-9]{4}' "$tmp/job.txt" | head -n 1) ||
    fail "no stamped identification in the PDF"
read -r _ code weekday time counter <<<"$stamp"
[ "$counter" = 0002 ] || fail "job number $counter, expected 0002"
check_stamp_time "$weekday" "$time"
"$expected_tool" "$tmp/expect-win" "$weekday" "$time" 2 || fail "print_expected failed"

# The same identifications carry the stamp in the PDF as in the print file the job should make.
grep -a -o -E "ID: .{4}    $weekday $time  0002" "$tmp/expect-win/Morvanta.PRN" | cut -c 5-8 | sort >"$tmp/want.ids"
grep -o -E "ID: \S{4} +$weekday +$time +0002" "$tmp/job.txt" | cut -c 5-8 | sort >"$tmp/got.ids"
[ -s "$tmp/want.ids" ] || fail "the expected print file has no stamped line"
diff "$tmp/want.ids" "$tmp/got.ids" >&2 || fail "stamped identifications differ"
check_print_files_gone
check_counter 2
stop_program
echo "PDF job: $(wc -l <"$tmp/got.ids") stamped identifications, stamp '$weekday $time  $counter'"
