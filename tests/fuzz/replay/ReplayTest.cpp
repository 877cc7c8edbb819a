// SPDX-License-Identifier: MIT
// Runs every fuzz target over its seed corpus and over the inputs kept from past findings, so
// each of them stays a regression test of the ordinary suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/targets/FuzzSupport.h"
#include "tests/fuzz/targets/FuzzTargets.h"

namespace morvanta::fuzz {
namespace {

// Lists the regular files directly in the folder, without descending into subfolders. A folder
// that does not exist gives an empty list, so a target without kept regressions needs no folder
// for them.
std::vector<std::filesystem::path> inputsIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(dir)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // directory_iterator promises no order; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode and stream buffer iterators keep every byte, including whitespace, line ends and
// zeros.
std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Names the target in test listings.
void PrintTo(const NamedTarget& target, std::ostream* out) { *out << target.name; }

namespace {

class FuzzReplay : public ::testing::TestWithParam<NamedTarget> {};

TEST_P(FuzzReplay, CorpusAndRegressionsHold) {
    const NamedTarget target = GetParam();
    const std::filesystem::path fuzzDir = MORVANTA_FUZZ_DIR;
    const auto seeds = inputsIn(fuzzDir / "corpus" / target.name);
    // Without this check an empty or misnamed corpus folder would leave nothing to run and the
    // test could pass. Regressions are optional.
    ASSERT_FALSE(seeds.empty()) << "no seed corpus for " << target.name;
    auto inputs = seeds;
    const auto kept = inputsIn(fuzzDir / "regressions" / target.name);
    inputs.insert(inputs.end(), kept.begin(), kept.end());

    for (const auto& file : inputs) {
        const std::string bytes = bytesOf(file);
        // The try sits inside the loop, so an exception from one input is recorded under its file
        // name and the remaining inputs still run.
        try {
            EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0) << file;
        } catch (const InvariantViolation& e) {
            ADD_FAILURE() << file.filename() << ": " << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << file.filename() << ": unexpected error: " << e.what();
        }
    }
}

// Makes one test for each entry of kTargets. The entry's name becomes the test's suffix, so names
// must be unique and use only characters GoogleTest accepts there; the same name selects the
// corpus and regressions folders.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<NamedTarget>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace morvanta::fuzz
