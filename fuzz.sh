#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz) and runs each of them for a bounded time.
#
#   ./fuzz.sh [SECONDS]   each target runs SECONDS (default 60); several run at once
#
# Prints every target's executions and exits non-zero when any target finds a fault. A finding
# is kept in build-fuzz/fuzz-findings/<target>/; copy it to tests/fuzz/regressions/<target>/ once
# fixed, so the replay test of the ordinary build keeps it.
set -euo pipefail
cd "$(dirname "$0")"

seconds=${1:-60}
build=build-fuzz
targets=(split print options schedule odds archive_name limit search)
jobs=${FUZZ_JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANTA_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

# The targets work on files: a memory-backed temporary folder makes them several times faster.
scratch_parent=${TMPDIR:-}
if [ -z "$scratch_parent" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_parent=/dev/shm; fi
scratch=$(mktemp -d "${scratch_parent:-/tmp}/morvanta-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

run_target() {
    local t=$1 corpus="$build/fuzz-corpus/$1" findings="$build/fuzz-findings/$1"
    mkdir -p "$corpus" "$findings" "$scratch/$t"
    local seeds=(tests/fuzz/corpus/"$t")
    [ -d tests/fuzz/regressions/"$t" ] && seeds+=(tests/fuzz/regressions/"$t")
    local status=0
    TMPDIR="$scratch/$t" "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=20000 -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" \
        >"$build/fuzz-$t.log" 2>&1 || status=$?
    echo "$status" >"$build/fuzz-$t.status"
}

for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_target "$t" &
done
wait

failed=0
for t in "${targets[@]}"; do
    status=$(cat "$build/fuzz-$t.status")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$t.log" | tail -1)
    if [ "$status" -eq 0 ]; then
        printf '%-14s %10s executions in %ss, nothing found\n' "$t" "${runs:-?}" "$seconds"
    else
        failed=1
        printf '%-14s %10s executions: FAULT (exit %s), see %s\n' "$t" "${runs:-?}" "$status" "$build/fuzz-$t.log"
        grep -E 'invariant broken|unexpected error|runtime error|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)' \
            "$build/fuzz-$t.log" | head -3 | sed 's/^/    /'
        ls "$build/fuzz-findings/$t" | sed "s|^|    kept: $build/fuzz-findings/$t/|"
    fi
done
exit "$failed"
