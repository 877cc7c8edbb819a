#!/usr/bin/env bash
# Builds the whole tree twice more with every warning an error: with GCC at -O3 (build-release),
# whose inlining brings warnings -O2 does not, and with clang (build-clang), which warns where
# GCC does not (sign conversions among them). The unit tests of both builds run.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANTA_WERROR=ON >/dev/null
cmake --build build-release
ctest --test-dir build-release --output-on-failure -j "$(nproc)" --timeout 600 -L unit

CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANTA_WERROR=ON >/dev/null
cmake --build build-clang
ctest --test-dir build-clang --output-on-failure -j "$(nproc)" --timeout 600 -L unit
