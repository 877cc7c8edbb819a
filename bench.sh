#!/usr/bin/env bash
# Benchmarks: builds Morvanta in build-bench (Release), makes the sample days, times every
# measurement side by side with its floor or peer in the same run, and prints one table of
# medians and ratios.
#
#   ./bench.sh                 BENCH_RUNS=N sets the runs per timing (default 15)
#
# Work files go to a fresh temporary folder (under TMPDIR when set), removed at the end.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
root=$PWD
runs=${BENCH_RUNS:-15}
pdf_runs=$(( runs < 5 ? runs : 5 ))
memory_runs=$(( runs < 7 ? runs : 7 ))

tools/install-deps.sh
python=/usr/bin/python3
[ -x "$python" ] || python=python3

echo "Building in build-bench (Release)..."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target morvanta make_sample_day morvanta_resources bench_intake bench_floor_copy \
  bench_print_driver bench_pdf_driver bench_viewer bench_floor_window bench_startup >/dev/null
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

rows=$work/rows.tsv
: >"$rows"
# row MEASUREMENT OURS PEER UNIT GOAL_KIND GOAL_VALUE PEER_NAME
row() { printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$rows"; }

# ---- helper scripts, run by hyperfine without a shell ---------------------------------------

# The working folder as a close leaves it: the report text whole again, no report files.
cat >"$work/after_close.sh" <<'EOF'
find "$1" -maxdepth 1 -type f ! -name Morvanta.TXT ! -iname SimoDump.LST -delete
EOF
cat >"$work/fresh_dir.sh" <<'EOF'
rm -rf "$1" && mkdir -p "$1"
EOF
# The peer of the intake: the byte mapping with tr, then csplit at every marker line.
map=""
for ((b = 0; b < 256; b++)); do
  printf -v octal '\\%03o' $(( ~(((b >> 4) | (b << 4)) & 0xFF) & 0xFF ))
  map+=$octal
done
cat >"$work/peer_intake.sh" <<EOF
export LC_ALL=C
tail -c +4097 "\$1" | tr '\\000-\\377' '$map' | (cd "\$2" && csplit -s -z -n 5 -f R - \$'/[\\f\\x02]/' '{*}')
EOF
cat >"$work/peer_pdf.sh" <<'EOF'
enscript -q -B -X ibmpc -p - "$1" | ps2pdf - "$2"
EOF

# hyperfine over a few commands; prints their medians in seconds, in order.
medians() {
  local json=$work/hyperfine.json
  hyperfine -N --style none --export-json "$json" "$@" >/dev/null
  "$python" -c 'import json,sys; print(" ".join("%.6f" % r["median"] for r in json.load(open(sys.argv[1]))["results"]))' "$json"
}
median_of() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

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
echo "Making the sample days..."
make_day typical --typical
make_day large --large
make_day growth1 --reports 400
make_day growth10 --reports 4000
make_day print-typical --typical
make_day print-large --large
T=$(folder typical) L=$(folder large) G1=$(folder growth1) G10=$(folder growth10)
PT=$(folder print-typical) PL=$(folder print-large)
"$B/bench/bench_print_driver" prepare "$PT" >/dev/null
"$B/bench/bench_print_driver" prepare "$PL" >/dev/null
bytes() { stat -c %s "$1"; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
echo "  typical day $(mb "$(bytes "$T/Data/Morvanta.DAT")") MB, large day $(mb "$(bytes "$L/Data/Morvanta.DAT")") MB," \
     "print file of the large day $(mb "$(bytes "$PL/Morvanta.PRN")") MB"

# ---- intake -----------------------------------------------------------------------------------

echo "Timing the intake of the large day..."
out=$(medians --warmup 2 --runs "$runs" \
  --prepare "bash $work/after_close.sh $L" "$B/bench/bench_intake $L" \
  --prepare "rm -f $work/floor.1 $work/floor.2 $work/floor.3" \
  "$B/bench/bench_floor_copy $L/Data/Morvanta.DAT $work/floor.1 $work/floor.2 $work/floor.3" \
  --prepare "bash $work/fresh_dir.sh $work/peer" "bash $work/peer_intake.sh $L/Data/Morvanta.DAT $work/peer")
read -r ours floor peer <<<"$out"
row "intake, large day" "$ours" "$floor" ms at_most 1.5 "floor: read + write 3 times"
row "intake, large day" "$ours" "$peer" ms below 1 "peer: tr | csplit"
bash "$work/after_close.sh" "$L"

echo "Timing the intake at 10 x the data..."
out=$(medians --warmup 1 --runs "$runs" \
  --prepare "bash $work/after_close.sh $G1" "$B/bench/bench_intake $G1" \
  --prepare "bash $work/after_close.sh $G10" "$B/bench/bench_intake $G10")
read -r one ten <<<"$out"
row "intake, 4000 reports ($(mb "$(bytes "$G10/Data/Morvanta.DAT")") MB)" "$ten" "$one" ms at_most 11 \
    "400 reports ($(mb "$(bytes "$G1/Data/Morvanta.DAT")") MB)"

# ---- printing ---------------------------------------------------------------------------------

echo "Timing PrintPCL on the large day's print file..."
out=$(medians --warmup 2 --runs "$runs" \
  --prepare "rm -f $PL/Morvanta.PCL" "$B/bench/bench_print_driver pcl $PL" \
  --prepare "rm -f $work/copy.prn" "$B/bench/bench_floor_copy $PL/Morvanta.PRN $work/copy.prn" \
  --prepare "rm -f $work/enscript.ps" "enscript -q -B -X ibmpc -p $work/enscript.ps $PL/Morvanta.PRN")
read -r ours floor peer <<<"$out"
row "PrintPCL, large day" "$ours" "$floor" ms at_most 2 "floor: copying the file"
row "PrintPCL, large day" "$ours" "$peer" ms below 1 "peer: enscript to PostScript"

echo "Timing the system printer path to a PDF (this takes a while)..."
out=$(medians --warmup 0 --runs "$pdf_runs" \
  --prepare "rm -f $work/ours.pdf" "$B/bench/bench_pdf_driver $PL $work/ours.pdf" \
  --prepare "rm -f $work/peer.pdf" "bash $work/peer_pdf.sh $PL/Morvanta.PRN $work/peer.pdf")
read -r ours peer <<<"$out"
row "PrintWindows to PDF, large day" "$ours" "$peer" ms below 1 "peer: enscript | ps2pdf"

# ---- the viewer -------------------------------------------------------------------------------

echo "Timing the viewer on the largest report..."
out=$("$B/bench/bench_viewer" "$L" $(( runs * 2 + 1 )) 2>/dev/null)
read -r _ largest _ ours _ qt _ entries <<<"$out"
bash "$work/after_close.sh" "$L"
row "showing the largest report ($(( largest / 1024 )) KB)" "$(awk -v v="$ours" 'BEGIN{print v/1000}')" \
    "$(awk -v v="$qt" 'BEGIN{print v/1000}')" ms under_ms 50 "Qt: the same text from memory"

# ---- start-up and memory on a real display ----------------------------------------------------

echo "Starting a virtual display..."
Xvfb -nolock -nolisten tcp -nolisten unix -screen 0 1280x1024x24 -displayfd 3 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(cat "$work/display")"
on_display() { env -u QT_QPA_PLATFORM DISPLAY="$display" "$@"; }
program() {  # DAY COMMAND...: the program on that day's working folder
  local day=$1; shift
  on_display USERPROFILE="$work/$day" "$@"
}

echo "Timing start-up to the first report shown, typical day..."
ours_ms=() floor_ms=()
for ((i = -2; i < runs; i++)); do   # two rounds to warm up, then alternating runs
  o=$(program typical "$B/bench/bench_startup" "Build :" "$B/app/morvanta")
  f=$(on_display "$B/bench/bench_startup" "Morvanta floor" "$B/bench/bench_floor_window" "Morvanta floor")
  if (( i >= 0 )); then ours_ms+=("$o"); floor_ms+=("$f"); fi
done
row "start-up to first report, typical day" "$(awk -v v="$(median_of "${ours_ms[@]}")" 'BEGIN{print v/1000}')" \
    "$(awk -v v="$(median_of "${floor_ms[@]}")" 'BEGIN{print v/1000}')" ms at_most 1.3 "floor: minimal Qt window"

echo "Measuring peak memory..."
peak_kb() {  # COMMAND...: maximum resident set size of the command, in KB
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
  awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt"
}
program_peak() {  # DAY: the program started, its first report drawn, closed by SIGTERM
  program "$1" "$B/bench/bench_startup" --linger 1 "Build :" /usr/bin/time -v -o "$work/time.txt" "$B/app/morvanta" >/dev/null
  awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt"
}
largest_report() {  # FOLDER: the largest report file of a split day, in bytes
  "$B/bench/bench_intake" "$1"
  find "$1" -maxdepth 1 -type f ! -name Morvanta.TXT ! -iname SimoDump.LST -printf '%s\n' | sort -n | tail -1
  bash "$work/after_close.sh" "$1"
}
largest=$(largest_report "$L")
allowance=$(( 3 * largest / 1024 ))
typical_kb=() large_kb=()
for ((i = -1; i < memory_runs; i++)); do   # one round to warm up, then alternating runs
  t=$(program_peak typical)
  l=$(program_peak large)
  if (( i >= 0 )); then typical_kb+=("$t"); large_kb+=("$l"); fi
done
row "peak memory, program, large day" "$(median_of "${large_kb[@]}")" "$(median_of "${typical_kb[@]}")" KB \
    plus_kb "$allowance" "typical day"
typical_kb=() large_kb=()
for ((i = 0; i < memory_runs; i++)); do
  typical_kb+=("$(peak_kb "$B/bench/bench_print_driver" pcl "$PT")")
  large_kb+=("$(peak_kb "$B/bench/bench_print_driver" pcl "$PL")")
done
row "peak memory, PrintPCL, large day" "$(median_of "${large_kb[@]}")" "$(median_of "${typical_kb[@]}")" KB \
    plus_kb "$allowance" "typical day"
row "peak memory, PrintWindows to PDF, large day" "$(peak_kb "$B/bench/bench_pdf_driver" "$PL" "$work/ours.pdf")" \
    "$(peak_kb "$B/bench/bench_pdf_driver" "$PT" "$work/ours.pdf")" KB plus_kb "$allowance" "typical day"

# ---- the table --------------------------------------------------------------------------------

echo
"$python" - "$rows" "$runs" "$largest" "$entries" <<'EOF'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])]
print(f"Medians of {sys.argv[2]} runs (PDF and memory: fewer); largest report {int(sys.argv[3]) // 1024} KB;"
      f" report list of the large day: {sys.argv[4]} entries.\n")
table = [("Measurement", "Ours", "Peer or floor", "Ratio", "Goal", "Met")]
for name, ours, peer, unit, kind, goal, peer_name in rows:
    ours, peer, goal = float(ours), float(peer), float(goal)
    if unit == "ms":
        shown = lambda v: f"{v * 1000:.1f} ms"
    else:
        shown = lambda v: f"{v / 1024:.1f} MB"
    ratio = ours / peer if peer else float("inf")
    if kind == "at_most":
        goal_text, met = f"<= {goal:g} x", ratio <= goal
    elif kind == "below":
        goal_text, met = "faster than peer", ratio < 1
    elif kind == "under_ms":
        goal_text, met = f"< {goal:g} ms", ours * 1000 < goal
    else:
        goal_text, met = f"<= typical + {goal / 1024:.2f} MB", ours <= peer + goal
    table.append((name, shown(ours), f"{shown(peer)} ({peer_name})", f"{ratio:.2f}", goal_text, "yes" if met else "NO"))
widths = [max(len(r[i]) for r in table) for i in range(len(table[0]))]
for i, r in enumerate(table):
    print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
    if i == 0:
        print("  ".join("-" * w for w in widths))
EOF
