#!/usr/bin/env bash
# Benchmarks: builds Morvanta in build-bench (Release), makes the sample days, times every
# measurement against its floor or peer in the same run, and prints one table and a growth table.
#
#   ./bench.sh          BENCH_PAIRS=N sets the timed pairs of each row (default 21, at least 11)
#
# Every row is timed in interleaved pairs (A B A B ...), each run after its own untimed
# preparation, and its ratio is the median of the pairs' ratios, so drift of a shared machine
# cancels out. Work files go to a fresh temporary folder (under TMPDIR when set), removed at the end.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
root=$PWD
pairs=${BENCH_PAIRS:-21}
(( pairs >= 11 )) || pairs=11
slow_pairs=3   # the PDF path and its peer take seconds a run

tools/install-deps.sh
python=/usr/bin/python3
[ -x "$python" ] || python=python3

echo "Building in build-bench (Release)..."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target morvanta make_sample_day morvanta_resources bench_intake bench_floor_intake \
  bench_print_driver bench_pdf_driver bench_viewer bench_print_response bench_floor_window bench_startup bench_search bench_history bench_preview >/dev/null
B=$root/build-bench

work=$(mktemp -d -t morvanta-bench.XXXXXX)
# A runtime folder of its own (the program's single-instance lock lives there), in memory as a
# desktop session's is.
runtime=$(mktemp -d -p /dev/shm morvanta-bench-run.XXXXXX 2>/dev/null || mktemp -d -p "$work")
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work" "$runtime"
}
trap cleanup EXIT

export HOME=$work/home XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset USERPROFILE DISPLAY

rows=$work/rows.tsv growth=$work/growth.tsv
: >"$rows"
: >"$growth"
# row MEASUREMENT UNIT GOAL_KIND GOAL_VALUE PEER_NAME PAIRS_OUTPUT...
#   UNIT ms: PAIRS_OUTPUT is pairs.py's line; UNIT KB: ours, peer, noise band (all KB)
row() { local IFS=$'\t'; printf '%s\n' "$*" >>"$rows"; }

# A B A B ... timing (bench/pairs.py): PREPARE_A COMMAND_A PREPARE_B COMMAND_B [PAIRS] [WARMUP]
pairs() { "$python" "$root/bench/pairs.py" "${5:-$pairs}" "${6:-2}" "$1" "$2" "$3" "$4"; }

# ---- helper scripts ------------------------------------------------------------------------

# The working folder as a close leaves it: the report text whole again, no report files; and
# the day's data file new to it, so that the intake decodes it rather than keeping the text.
cat >"$work/after_close.sh" <<'EOF'
find "$1" -maxdepth 1 -type f ! -name Morvanta.TXT ! -iname SimoDump.LST -delete
rm -f "$1/Exec/Morvanta.SRC"
EOF
cat >"$work/fresh_dir.sh" <<'EOF'
rm -rf "$1" && mkdir -p "$1"
EOF
# The peer of the intake: the byte mapping with tr, then csplit at the marker lines (a form feed
# or 0x02, then an "@" and a name), the lines the program starts a report file at.
map=""
for ((b = 0; b < 256; b++)); do
  printf -v octal '\\%03o' $(( ~(((b >> 4) | (b << 4)) & 0xFF) & 0xFF ))
  map+=$octal
done
cat >"$work/peer_intake.sh" <<EOF
export LC_ALL=C
tail -c +4097 "\$1" | tr '\\000-\\377' '$map' | (cd "\$2" && csplit -s -z -n 5 -f R - \$'/[\\f\\x02][^@]*@[!-\\xff]/' '{*}')
EOF
cat >"$work/peer_pdf.sh" <<'EOF'
enscript -q -B -X ibmpc -p - "$1" | ps2pdf - "$2"
EOF

# ---- the days ---------------------------------------------------------------------------------

folder() { echo "$work/$1/VelmoorData/Morvanta"; }
make_day() {  # NAME GENERATOR-ARGUMENTS...
  local name=$1; shift
  local f; f=$(folder "$name")
  mkdir -p "$f"/{Data,Exec,Help,Archive}
  "$B/tools/make_sample_day" "$@" "$f/Data/Morvanta.DAT"
  cp "$B/resources/embedded/Z" "$f/SimoDump.LST"
  "$B/bench/bench_intake" "$f"   # the report text and options of a day that was opened once
  bash "$work/after_close.sh" "$f"
}
make_print_day() {  # NAME GENERATOR-ARGUMENTS...: the stamped print file of every listed report
  make_day "$@"
  "$B/bench/bench_print_driver" prepare "$(folder "$1")" >/dev/null
}
bytes() { stat -c %s "$1"; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

echo "Making the sample days..."
make_day typical --typical
make_day large --large
make_print_day print-typical --typical
make_print_day print-large --large
growth_sizes=(100 400 1000 4000)
for n in "${growth_sizes[@]}"; do
  if (( n == 1000 )); then continue; fi
  make_day "growth$n" --reports "$n"
  make_print_day "print$n" --reports "$n"
done
make_print_day print60 --reports 60   # the smallest print file, about 1 MB
T=$(folder typical) L=$(folder large) PT=$(folder print-typical) PL=$(folder print-large)
growth_folder() { (( $1 == 1000 )) && folder large || folder "growth$1"; }
print_folder() { (( $1 == 1000 )) && folder print-large || folder "print$1"; }
echo "  typical day $(mb "$(bytes "$T/Data/Morvanta.DAT")") MB, large day $(mb "$(bytes "$L/Data/Morvanta.DAT")") MB," \
     "print file of the large day $(mb "$(bytes "$PL/Morvanta.PRN")") MB"

# The floor of each day's intake: the files its intake writes, packed once.
for n in "${growth_sizes[@]}"; do
  f=$(growth_folder "$n")
  "$B/bench/bench_floor_intake" pack "$f" "$work/pack$n"
  bash "$work/after_close.sh" "$f"
done

# ---- intake -----------------------------------------------------------------------------------

intake_pair() {  # FOLDER PACK: the intake against its floor, on the same folder
  pairs "bash $work/after_close.sh $1" "$B/bench/bench_intake $1" \
        "bash $work/after_close.sh $1" "$B/bench/bench_floor_intake write $1 $2"
}
echo "Timing the intake against its floor at every size..."
for n in "${growth_sizes[@]}"; do
  f=$(growth_folder "$n")
  out=$(intake_pair "$f" "$work/pack$n")
  printf '%s\t' intake "$n" "$(mb "$(bytes "$f/Data/Morvanta.DAT")")" 1.3 $out >>"$growth"; echo >>"$growth"
  (( n == 1000 )) && row "intake, large day" ms at_most 1.3 "floor: the same files written" $out
  bash "$work/after_close.sh" "$f"
done

echo "Timing the intake against tr | csplit..."
out=$(pairs "bash $work/after_close.sh $L" "$B/bench/bench_intake $L" \
            "bash $work/fresh_dir.sh $work/peer" "bash $work/peer_intake.sh $L/Data/Morvanta.DAT $work/peer")
row "intake, large day" ms below 1 "peer: tr | csplit at the marker lines" $out
pieces=$(find "$work/peer" -type f | wc -l)
bash "$work/after_close.sh" "$L"

# ---- printing ---------------------------------------------------------------------------------

echo "Timing PrintPCL against cat at every size..."
for n in 60 "${growth_sizes[@]}"; do
  f=$(print_folder "$n")
  out=$(pairs "rm -f $f/Morvanta.PCL" "$B/bench/bench_print_driver pcl $f" \
              "rm -f $work/copy.prn" "cat $f/Morvanta.PRN > $work/copy.prn")
  printf '%s\t' PrintPCL "$n" "$(mb "$(bytes "$f/Morvanta.PRN")")" 2 $out >>"$growth"; echo >>"$growth"
  (( n == 1000 )) && row "PrintPCL, large day" ms at_most 2 "floor: cat of the same bytes" $out
done
rm -f "$PL/Morvanta.PCL" "$work/copy.prn"

echo "Timing PrintPCL against enscript..."
out=$(pairs "rm -f $PL/Morvanta.PCL" "$B/bench/bench_print_driver pcl $PL" \
            "rm -f $work/enscript.ps" "enscript -q -B -X ibmpc -p $work/enscript.ps $PL/Morvanta.PRN" 11 1)
row "PrintPCL, large day" ms below 1 "peer: enscript to PostScript" $out

echo "Timing the system printer path to a PDF (this takes a while)..."
out=$(pairs "rm -f $work/ours.pdf" "$B/bench/bench_pdf_driver $PL $work/ours.pdf" \
            "rm -f $work/peer.pdf" "bash $work/peer_pdf.sh $PL/Morvanta.PRN $work/peer.pdf" "$slow_pairs" 0)
row "PrintWindows to PDF, large day" ms at_most 0.3 "peer: enscript | ps2pdf" $out

# ---- the viewer -------------------------------------------------------------------------------

echo "Timing the viewer on the largest report..."
out=$("$B/bench/bench_viewer" "$L" $(( pairs * 2 + 1 )) 2>/dev/null)
read -r _ largest _ ours _ qt _ entries <<<"$out"
bash "$work/after_close.sh" "$L"
row "showing the largest report ($(( largest / 1024 )) KB)" ms under_ms 50 "Qt: the same text from memory" \
    "$ours" "$qt" "$(awk -v a="$ours" -v b="$qt" 'BEGIN{print a/b}')" - - 0 0 0 0

echo "Timing PRINT to its caption painted on the large day..."
out=$("$B/bench/bench_print_response" "$L" "$work/response.pdf" $(( pairs * 2 + 1 )) 2>/dev/null)
read -r _ ours _ qt <<<"$out"
bash "$work/after_close.sh" "$L"
row "PRINT to \"----\" painted, large day" ms under_ms 100 "Qt: the caption alone set and painted" \
    "$ours" "$qt" "$(awk -v a="$ours" -v b="$qt" 'BEGIN{print a/b}')" - - 0 0 0 0

# ---- start-up and memory on a real display ----------------------------------------------------

echo "Starting a virtual display..."
Xvfb -nolock -nolisten tcp -nolisten unix -screen 0 1280x1024x24 -displayfd 3 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "bench.sh: the virtual display did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM
startup() {  # DAY [--linger S]: the program on that day's working folder, to its main window mapped
  local day=$1; shift
  echo "probe:env USERPROFILE=$work/$day $B/bench/bench_startup $* 'Build :' $B/app/morvanta"
}

# The first report the typical day shows, for the floor program to show.
first=$("$B/bench/bench_intake" "$T" first)
cp "$T/$first" "$work/first-report"
bash "$work/after_close.sh" "$T"

echo "Timing start-up against the Qt floor, typical day..."
out=$(pairs "" "$(startup typical)" \
            "" "probe:$B/bench/bench_startup 'Morvanta floor' $B/bench/bench_floor_window 'Morvanta floor' $work/first-report")
row "start-up to first report, typical day" ms at_most 1.15 "floor: splash, list and report in Qt" $out

echo "Timing start-up against tr | csplit, large day..."
out=$(pairs "" "$(startup large)" \
            "bash $work/fresh_dir.sh $work/peer" "bash $work/peer_intake.sh $L/Data/Morvanta.DAT $work/peer")
row "start-up to first report, large day" ms below 1 "peer: tr | csplit at the marker lines" $out

# Peak memory: the large day against the typical one, in pairs; the noise band is the wider
# spread of the two days' own runs in this same measurement.
memory_row() {  # NAME PAIRS_OUTPUT... [PEER_NAME]
  local name=$1; shift
  local -a v=("$@")
  row "$name" KB at_most_plus "$(( 3 * largest_file / 1024 ))" "${v[9]:-typical day}" \
      "${v[5]}" "${v[6]}" "$(( v[7] > v[8] ? v[7] : v[8] ))"
}
echo "Measuring peak memory..."
"$B/bench/bench_intake" "$L"
largest_file=$(find "$L" -maxdepth 1 -type f ! -name Morvanta.TXT ! -iname SimoDump.LST -printf '%s\n' | sort -n | tail -1)
bash "$work/after_close.sh" "$L"
export TMPDIR=$work
memory_row "peak memory, program, large day" $(PAIRS_RSS=1 pairs "" "$(startup large --linger 1)" "" "$(startup typical --linger 1)" 11 1)
memory_row "peak memory, PrintPCL, large day" \
  $(PAIRS_RSS=1 pairs "rm -f $PL/Morvanta.PCL" "$B/bench/bench_print_driver pcl $PL" "rm -f $PT/Morvanta.PCL" "$B/bench/bench_print_driver pcl $PT" 11 1)
# The largest day against the large one shows whether the PCL back end's memory grows with the
# print file.
P4=$(print_folder 4000)
memory_row "peak memory, PrintPCL, 4000 reports" \
  $(PAIRS_RSS=1 pairs "rm -f $P4/Morvanta.PCL" "$B/bench/bench_print_driver pcl $P4" "rm -f $PL/Morvanta.PCL" "$B/bench/bench_print_driver pcl $PL" 11 1) "large day"
memory_row "peak memory, PrintWindows to PDF, large day" \
  $(PAIRS_RSS=1 pairs "" "$B/bench/bench_pdf_driver $PL $work/ours.pdf" "" "$B/bench/bench_pdf_driver $PT $work/ours.pdf" "$slow_pairs" 0)

# The preview of every report of the large day, paged from its first sheet to its last: the
# first sheet drawn after the menu action, the longest an input then waited, and the program's
# memory at the peak of the preview and after it is closed, against what it held before.
echo "Previewing the whole large day..."
out=$("$B/bench/bench_preview" "$L" 2>/dev/null)
read -r _ first _ wait _ before _ peak _ after _ sheets <<<"$out"
bash "$work/after_close.sh" "$L"
row "preview, large day ($sheets sheets): first sheet drawn" ms under_ms 300 "one run" \
    "$first" "$first" 1 - - 0 0 0 0
row "preview, large day: longest wait for input, first to last sheet" ms under_ms 100 "one run" \
    "$wait" "$wait" 1 - - 0 0 0 0
row "peak memory, preview of the large day" KB at_most_plus $(( 150 * 1024 )) "before the preview" "$peak" "$before" 0
row "memory after closing the preview, large day" KB at_most_plus $(( 20 * 1024 )) "before the preview" \
    "$after" "$before" 0

# ---- further measurements ---------------------------------------------------------------------
# A new row goes here: time it with `pairs` against its floor or peer and add it with `row`
# (see the rows above for the arguments).

# Find in all reports: every report file of the large day searched for a horse's name (the
# search alone, timed by the driver; the day is cut before and joined after it). Peer: grep
# over the same text in one file, which finds the lines but no report or race.
echo "Timing the search of every report of the large day..."
out=$(pairs "" "probe:$B/bench/bench_search $L 'Silver Tide' 3" \
            "" "grep -i -F -n -e 'Silver Tide' $L/Morvanta.TXT > /dev/null")
row "find in all reports, large day" ms under_ms 200 "peer: grep -i over the day's text" $out

# The past days: keeping and indexing a day as the worker does after the day is listed (floor:
# the day's text decoded alone), and Find in Past Days over 365 typical days of different race
# dates (peer: grep -i over their text, which finds lines but no day, report or race).
echo "Timing the past days..."
for d in typical:100 large:1000; do
  f=$(folder "${d%%:*}")
  out=$(pairs "" "probe:$B/bench/bench_history index $f/Data/Morvanta.DAT $work/past-index" \
              "" "probe:$B/bench/bench_history decode $f/Data/Morvanta.DAT")
  row "keeping and indexing a day, ${d%%:*} day" ms under_ms "${d##*:}" "floor: the day decoded alone" $out
done
echo "Keeping 365 typical days..."
"$B/bench/bench_history" fill "$work/past" "$B/tools/make_sample_day" 365 >/dev/null
out=$(pairs "" "probe:$B/bench/bench_history find $work/past 'Silver Tide' 1 first" \
            "" "grep -i -F -n -r -e 'Silver Tide' $work/past/texts > /dev/null")
row "Find in Past Days, 365 days, first results" ms under_ms 100 "peer: grep -i over their text" $out
out=$(pairs "" "probe:$B/bench/bench_history find $work/past 'Silver Tide' 1" \
            "" "grep -i -F -n -r -e 'Silver Tide' $work/past/texts > /dev/null")
row "Find in Past Days, 365 days, all results" ms under_ms 300 "peer: grep -i over their text" $out
# Watched Today's last day of each name over the same 365 days, on the worker while the panel
# is up: six names every day holds and four none does (peer: grep -i for them all, which names
# the files that hold any, not the newest day of each).
watched=("Silver Tide" "Royal Charm" "Copper Penny" "Iron Ridge" "Misty Rain" "Okafor" "Pacheco" "Golden Arrow"
         "Tall Tale" "Zephyr Quill")
out=$(pairs "" "probe:$B/bench/bench_history lastseen $work/past 1$(printf " '%s'" "${watched[@]}")" \
            "" "grep -i -F -r -l$(printf " -e '%s'" "${watched[@]}") $work/past/texts > /dev/null")
row "Watched Today's last days, 365 days, 10 names" ms under_ms 200 "peer: grep -i over their text" $out
read -r -a v <<<"$("$B/bench/bench_history" find "$work/past" 'Silver Tide' 1)"
row "database of 365 typical days" MB at_most 0.6 "their report text" "$(( v[7] / 1048576 ))" "$(( v[9] / 1048576 ))"

# ---- the tables -------------------------------------------------------------------------------

echo
"$python" - "$rows" "$growth" "$pairs" "$largest" "$entries" "$pieces" <<'EOF'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])]
growth = [line.rstrip("\n").split("\t") for line in open(sys.argv[2])]
pairs, largest, entries, pieces = sys.argv[3:]

def show(table):
    widths = [max(len(r[i]) for r in table) for i in range(len(table[0]))]
    for i, r in enumerate(table):
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))

print(f"Medians of {pairs} interleaved pairs (the PDF path: 3); the ratio is the median of the pairs' ratios,"
      f" lowest and highest beside it.\nLargest report {int(largest) // 1024} KB; report list of the large day:"
      f" {entries} entries; tr | csplit makes {pieces} files of the large day.\n")
table = [("Measurement", "Ours", "Floor or peer", "Ratio (range)", "Goal", "Met")]
for name, unit, kind, goal, peer_name, *v in rows:
    goal = float(goal)
    if unit == "ms":
        ours, peer, ratio, lo, hi = float(v[0]), float(v[1]), float(v[2]), v[3], v[4]
        spread = f" ({float(lo):.2f}-{float(hi):.2f})" if lo != "-" else ""
        if kind == "at_most":
            goal_text, met = f"<= {goal:g} x", ratio <= goal
        elif kind == "below":
            goal_text, met = "faster than peer", ratio < 1
        else:
            goal_text, met = f"< {goal:g} ms", ours < goal
        table.append((name, f"{ours:.1f} ms", f"{peer:.1f} ms ({peer_name})", f"{ratio:.2f}{spread}", goal_text,
                      "yes" if met else "NO"))
    elif unit == "MB":
        ours, peer = float(v[0]), float(v[1])
        table.append((name, f"{ours:.0f} MB", f"{peer:.0f} MB ({peer_name})", f"{ours / peer:.2f}", f"<= {goal:g} x",
                      "yes" if ours / peer <= goal else "NO"))
    else:
        ours, peer, band = (float(x) for x in v[:3])
        met = ours - peer <= goal + band
        table.append((name, f"{ours / 1024:.1f} MB", f"{peer / 1024:.1f} MB ({peer_name})", f"{ours / peer:.2f}",
                      f"<= peer + {goal / 1024:.2f} MB + noise {band / 1024:.2f} MB", "yes" if met else "NO"))
show(table)

print("\nGrowth: each size against its floor (intake: the same files written; PrintPCL: cat of the print file).\n")
table = [("Measurement", "Reports", "Input", "Ours", "Floor", "Ratio (range)", "Goal", "Met")]
for name, reports, size, goal, *v in growth:
    ours, floor, ratio, lo, hi = (float(x) for x in v[:5])
    table.append((name, reports, f"{size} MB", f"{ours:.1f} ms", f"{floor:.1f} ms", f"{ratio:.2f} ({lo:.2f}-{hi:.2f})",
                  f"<= {goal} x", "yes" if ratio <= float(goal) else "NO"))
show(table)
EOF
