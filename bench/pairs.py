#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Interleaved timing of a command against its floor or peer.

    pairs.py PAIRS WARMUP PREPARE_A COMMAND_A PREPARE_B COMMAND_B

Runs A, B, A, B, ... (each after its own untimed PREPARE, a shell line; "" for none): WARMUP
pairs first, untimed, then PAIRS timed pairs. The ratio is taken pair by pair, so drift of a
shared machine over the run cancels out. A COMMAND is split like a shell line and started
without a shell ("> FILE" at its end sends its output to FILE); one starting with "probe:" is a program that prints its own measurement in
milliseconds (the rest of the line is the program), else the wall time of the whole process
counts.

Prints one line: median A, median B (milliseconds), the median of the pair ratios A/B, their
lowest and highest, the median peak resident sets of A and B in KB, and the spread (highest less
lowest) of each of those. The peaks are only meaningful with PAIRS_RSS=1, which takes them with
GNU time (a process the command waits for counts too).
"""
import os
import shlex
import statistics
import subprocess
import sys
import time


def prepare(line):
    if line:
        subprocess.run(["bash", "-c", line], check=True, stdout=subprocess.DEVNULL)


def run(command):
    """Milliseconds and peak resident set (KB) of one run of the command."""
    probe = command.startswith("probe:")
    argv = shlex.split(command[len("probe:"):] if probe else command)
    # A process started from this one begins with this interpreter's peak as its own: the peak
    # is taken by GNU time instead, whose children start small.
    rss_file = None
    if os.environ.get("PAIRS_RSS") == "1":
        rss_file = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"pairs-rss.{os.getpid()}")
        argv = ["/usr/bin/time", "-f", "%M", "-o", rss_file] + argv
    out_r, out_w = os.pipe()
    if len(argv) > 2 and argv[-2] == ">":
        os.close(out_w)
        out_w = os.open(argv[-1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        argv = argv[:-2]
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, out_w, 1)])
    os.close(out_w)
    _, status, usage = os.wait4(pid, 0)
    elapsed = (time.perf_counter() - start) * 1000
    with os.fdopen(out_r, "rb") as out:
        output = out.read().decode(errors="replace")
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"pairs.py: {command!r} failed ({os.waitstatus_to_exitcode(status)}): {output.strip()}")
    if probe:
        elapsed = float(output.split()[-1])
    peak = usage.ru_maxrss
    if rss_file:
        with open(rss_file) as f:
            peak = int(f.read().split()[-1])
        os.unlink(rss_file)
    return elapsed, peak


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    pairs, warmup = int(sys.argv[1]), int(sys.argv[2])
    prepare_a, command_a, prepare_b, command_b = sys.argv[3:]
    a, b, rss_a, rss_b, ratios = [], [], [], [], []
    for i in range(warmup + pairs):
        prepare(prepare_a)
        ta, ra = run(command_a)
        prepare(prepare_b)
        tb, rb = run(command_b)
        if i >= warmup:
            a.append(ta)
            b.append(tb)
            rss_a.append(ra)
            rss_b.append(rb)
            ratios.append(ta / tb if tb > 0 else float("inf"))
    print("%.4f %.4f %.4f %.4f %.4f %d %d %d %d" % (
        statistics.median(a), statistics.median(b), statistics.median(ratios), min(ratios), max(ratios),
        statistics.median(rss_a), statistics.median(rss_b), max(rss_a) - min(rss_a), max(rss_b) - min(rss_b)))


if __name__ == "__main__":
    main()
