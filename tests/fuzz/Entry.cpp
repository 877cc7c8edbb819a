// SPDX-License-Identifier: MIT
// libFuzzer's entry for one target (chosen at build time): a broken invariant or an error the
// target does not expect is printed and ends the run, so the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/fuzz/targets/FuzzSupport.h"
#include "tests/fuzz/targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        return MORVANTA_FUZZ_ENTRY(data, size);
    } catch (const morvanta::fuzz::InvariantViolation& e) {
        std::fprintf(stderr, "invariant broken: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected error: %s\n", e.what());
    }
    std::abort();
}
