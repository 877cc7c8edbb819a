// SPDX-License-Identifier: MIT
// Fuzz target: the input is the shadow copy of a performances report. Limiting rewrites the
// report file from it as the rules say (a reference model of them decides), leaves the shadow
// copy alone, and a second limit gives what that limit alone gives; without a shadow copy the
// report file stays as it was.
//
// Input: the first limit and the second one (signed bytes; bit 7 of a third byte removes the
// shadow copy before a third run), then the shadow copy.
#include "intake/PerformanceLimit.h"
#include "platform/IoError.h"
#include "tests/fuzz/targets/FuzzSupport.h"
#include "tests/fuzz/targets/FuzzTargets.h"

namespace morvanta::fuzz {
namespace {

const std::string kStart = "\xDA" + std::string(8, '\xC4') + "\xC2" + std::string(7, '\xC4');
const std::string kEnd = "\xC0" + std::string(8, '\xC4') + "\xC1" + std::string(12, '\xC4') + "\xD9";

bool performanceLine(const std::string& line) { return line.size() >= 64 && line[41] == '\xB3' && line[63] == '\xB3'; }

// Inside each graph the first N performance lines stay with every line before and between them;
// after the N-th, every line up to the graph's end line goes. Lines outside graphs all stay.
std::vector<std::string> limited(const std::vector<std::string>& lines, int limit) {
    const int n = limit < 1 ? 1 : limit > 14 ? 14 : limit;
    std::vector<std::string> kept;
    bool inGraph = false;
    int count = 0;
    for (const auto& line : lines) {
        if (line.find(kStart) != std::string::npos) {
            inGraph = true;
            count = 0;
        }
        if (line.find(kEnd) != std::string::npos) {
            inGraph = false;
            count = 0;
        }
        const bool performance = performanceLine(line);
        if (inGraph && performance) ++count;
        if (inGraph && count == n ? performance : count <= n) kept.push_back(line);
    }
    return kept;
}

}  // namespace

int FuzzLimit(const std::uint8_t* data, std::size_t size) {
    InputBytes in(data, size);
    const int first = static_cast<std::int8_t>(in.byte());
    const int second = static_cast<std::int8_t>(in.byte());
    const bool dropShadow = in.byte() & 0x80;
    const std::string_view shadow = in.rest();
    const std::vector<std::string> lines = linesByRule(shadow);

    ScratchFolder& scratch = ScratchFolder::instance();
    scratch.reset();
    scratch.write("E0~Tam", shadow);
    scratch.write("E01Tam", "the report file before\r\n");
    const ReportFile report{"E01Tam", "E01Tam", "E0~Tam"};

    for (const int limit : {first, second}) {
        LimitPerformances(scratch.folder(), report, limit);
        FUZZ_CHECK(scratch.read("E01Tam") == joinCrLf(limited(lines, limit)),
                   "the report limited to " + std::to_string(limit) + " is not what the rules keep");
        FUZZ_CHECK(scratch.read("E0~Tam") == shadow, "limiting changed the shadow copy");
    }
    if (dropShadow) {
        const std::string before = scratch.read("E01Tam");
        std::filesystem::remove(scratch.root() / "E0~Tam");
        bool failed = false;
        try {
            LimitPerformances(scratch.folder(), report, first);
        } catch (const IoError&) {
            failed = true;
        }
        FUZZ_CHECK(failed, "limiting without a shadow copy did not fail");
        FUZZ_CHECK(scratch.read("E01Tam") == before, "limiting without a shadow copy changed the report file");
    }
    return 0;
}

}  // namespace morvanta::fuzz
