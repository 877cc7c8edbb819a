#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# The tests' temporary folder and their homes begin empty: what a run stopped half-way left
# there goes (the configure step makes the folders afresh).
rm -rf build/tmp build/test-sessions
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANTA_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
# A test leaves nothing behind: not in the temporary folder, not in a home or runtime folder.
left=$(find build/tmp -mindepth 1; find build/test-sessions -mindepth 3)
if [ -n "$left" ]; then
    echo "The tests left these behind:" >&2
    head -n 20 <<<"$left" >&2
    exit 1
fi
