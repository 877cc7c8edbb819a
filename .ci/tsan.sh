#!/usr/bin/env bash
# Builds the core and the session with ThreadSanitizer (build-tsan) and runs their tests: the
# writer pool, the work queues, the intake's single pass and the past days' worker under a
# detector of data races. Any report ends its test with an error, so it fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

suites=(platform intake catalogue layout print schedule archive search history session perf planted large_day)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANTA_TSAN=ON -DMORVANTA_WERROR=ON \
    -DMORVANTA_BENCH=OFF >/dev/null
cmake --build build-tsan --target "${suites[@]/#/test_}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
for suite in "${suites[@]}"; do
    # Only the suite's own programs are built: a folder below it with a program of its own is left out.
    ctest --test-dir "build-tsan/tests/$suite" --output-on-failure -j "$(nproc)" --timeout 900 -E "_NOT_BUILT\$"
done
