// SPDX-License-Identifier: MIT
// Fuzz target: the input is the options file. Loading keeps every field within its 31
// characters and its values within their digits; saving and loading again gives back what was
// loaded (plus the "G" every load appends), in a file of four CR LF lines.
#include "catalogue/Options.h"
#include "platform/TextLines.h"
#include "tests/fuzz/targets/FuzzSupport.h"
#include "tests/fuzz/targets/FuzzTargets.h"

namespace morvanta::fuzz {
namespace {

// Serves both as the limit checkFields tests and as the length at which the expected fields are
// cut.
constexpr std::size_t kLine = 31;

// Runs after each of the two loads; `when` opens the failure message, so it tells which load broke
// a rule.
void checkFields(const Options& o, const std::string& when) {
    for (const std::string* field : {&o.line1, &o.reportTypes, &o.trackGroups, &o.settings}) {
        FUZZ_CHECK(field->size() <= kLine, when + ": a field of " + std::to_string(field->size()) + " characters");
        FUZZ_CHECK(field->find_first_of("\r\n\x1A") == std::string::npos, when + ": a field holds a line end");
    }
    // Each value has to fit one hex digit, because the settings line stores it as one.
    FUZZ_CHECK(o.flags <= 15 && o.performanceLimit <= 15,
               when + ": flags " + std::to_string(o.flags) + ", limit " + std::to_string(o.performanceLimit));
}

}  // namespace

int FuzzOptions(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    ScratchFolder& scratch = ScratchFolder::instance();
    // The scratch folder is a single instance shared by successive inputs, so it is reset before
    // this input's file is written.
    scratch.reset();
    scratch.write("Exec/Morvanta.OPT", file);

    Options loaded;
    LoadOptions(scratch.folder(), loaded);
    checkFields(loaded, "loaded");

    // The fields the file has are its lines cut to 31; the others keep their defaults.
    const std::vector<std::string> lines = linesByRule(file);
    const Options defaults;
    const std::string* defaultFields[] = {&defaults.line1, &defaults.reportTypes, &defaults.trackGroups,
                                          &defaults.settings};
    std::string want[4];
    // An empty line still counts as a line and gives an empty field; a two-line file takes its
    // last two fields from the defaults.
    for (std::size_t i = 0; i < 4; ++i) want[i] = i < lines.size() ? lines[i].substr(0, kLine) : *defaultFields[i];
    // Comes after the cut and also applies to a default value: 30 characters grow to 31, while 31
    // stay as they are.
    if (want[2].size() < kLine) want[2] += 'G';
    FUZZ_CHECK(loaded.line1 == want[0] && loaded.reportTypes == want[1] && loaded.trackGroups == want[2] &&
                   loaded.settings == want[3],
               "the fields are not the file's lines");
    if (lines.size() >= 4) {
        // Missing digits come from "27": an empty line reads as "27", "5" as "57", and two or more
        // characters gain nothing. The min keeps the substr position within the literal, since a
        // larger one would throw.
        const std::string settings = want[3] + std::string("27").substr(std::min<std::size_t>(want[3].size(), 2));
        FUZZ_CHECK(loaded.flags == HexValue(settings.substr(0, 1)) &&
                       loaded.performanceLimit == HexValue(settings.substr(1, 1)),
                   "the flags and limit are not the settings line's digits");
    } else {
        FUZZ_CHECK(loaded.flags == defaults.flags && loaded.performanceLimit == defaults.performanceLimit,
                   "a file without a settings line changed the flags or the limit");
    }

    // Saving gets a copy, so `loaded` stays the reference for the checks below.
    Options saved = loaded;
    SaveOptions(scratch.folder(), saved);
    const std::string bytes = scratch.read("Exec/Morvanta.OPT");
    // Built from the two values, not from the loaded text: "27 extra" is expected back as "27".
    const std::string settings = HexText(loaded.flags, 1) + HexText(loaded.performanceLimit, 1);
    FUZZ_CHECK(bytes == joinCrLf({loaded.line1, loaded.reportTypes, loaded.trackGroups, settings}),
               "the saved file is not the four lines of the record");

    Options again;
    LoadOptions(scratch.folder(), again);
    checkFields(again, "loaded again");
    // The second load appends again, so 29 characters in the input become 30, then 31.
    const std::string groups = loaded.trackGroups.size() < kLine ? loaded.trackGroups + "G" : loaded.trackGroups;
    // The settings text is left out, as saving may have shortened it to two digits.
    FUZZ_CHECK(again.line1 == loaded.line1 && again.reportTypes == loaded.reportTypes && again.trackGroups == groups,
               "a saved record does not load back");
    FUZZ_CHECK(again.flags == (loaded.flags & 0x0F) && again.performanceLimit == (loaded.performanceLimit & 0x0F),
               "the saved flags or limit do not load back");
    return 0;
}

}  // namespace morvanta::fuzz
