// SPDX-License-Identifier: MIT
// Fuzz target: the input is a report file to re-normalise. It never crashes; when it refuses
// (an odds field that is no number or -1.0) the report is unchanged and no temporary file is
// left; otherwise every line outside the odds tables is unchanged, scratched lines are gone,
// and each kept odds line has new values that bring its column's chances back to one.
//
// Input: a control byte (bit 0 the report carries the temporary file's name in another case,
// bit 1 a stale Morvanta.TMP is there before), then the report file.
#include <cmath>
#include <optional>

#include "archive/Odds.h"
#include "platform/IoError.h"
#include "tests/fuzz/targets/FuzzSupport.h"
#include "tests/fuzz/targets/FuzzTargets.h"

namespace morvanta::fuzz {
namespace {

constexpr std::size_t kLength = 80;
constexpr std::size_t kFields[] = {69, 74};  // 0-based starts of positions 70-73 and 75-78

bool header(const std::string& line) {
    return line.size() == kLength && line.compare(69, 9, "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4") == 0;
}

bool oddsLine(const std::string& line) { return line.size() == kLength && line[71] == '.' && line[76] == '.'; }

// Blanks, an optional minus, digits, the point and one digit, in four characters.
std::optional<double> value(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    const bool minus = i < field.size() && field[i] == '-';
    if (minus) ++i;
    double v = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') v = v * 10 + (field[i++] - '0');
    if (field.size() != 4 || i + 2 != field.size() || field[i] != '.' || field[i + 1] < '0' || field[i + 1] > '9')
        return std::nullopt;
    v += (field[i + 1] - '0') / 10.0;
    return minus ? -v : v;
}

struct Held {
    std::size_t outIndex;
    double old[2];
    std::size_t table;
};

}  // namespace

int FuzzOdds(const std::uint8_t* data, std::size_t size) {
    InputBytes in(data, size);
    const std::uint8_t control = in.byte();
    const std::string_view report = in.rest();
    const std::string name = control & 0x01 ? "morvanta.tmp" : "A01Tam";

    ScratchFolder& scratch = ScratchFolder::instance();
    scratch.reset();
    scratch.write(name, report);
    if ((control & 0x02) && !(control & 0x01)) scratch.write("Morvanta.TMP", "stale\r\n");

    // What the rules make of the report: the lines kept, which of them are odds lines of which
    // table, and whether a field forbids the re-normalisation.
    std::vector<std::string> want;
    std::vector<Held> held;
    std::vector<double> sums[2];
    bool refused = false;
    bool inTable = false;
    for (const std::string& line : linesByRule(report)) {
        if (!inTable) {
            want.push_back(line);
            if (header(line)) {
                inTable = true;
                sums[0].push_back(0);
                sums[1].push_back(0);
            }
        } else if (line.find('!') != std::string::npos) {
        } else if (oddsLine(line)) {
            Held h{want.size(), {0, 0}, sums[0].size() - 1};
            for (int c = 0; c < 2; ++c) {
                const auto v = value(std::string_view(line).substr(kFields[c], 4));
                if (!v || *v == -1.0) {
                    refused = true;
                } else {
                    h.old[c] = *v;
                    sums[c].back() += 1 / (*v + 1);
                }
            }
            held.push_back(h);
            want.push_back(line);
        } else {
            want.push_back(line);
            inTable = false;
        }
    }

    bool oddsError = false;
    bool ioError = false;
    try {
        RenormaliseOdds(scratch.folder(), name);
    } catch (const OddsError&) {
        oddsError = true;
    } catch (const IoError&) {
        ioError = true;
    }
    FUZZ_CHECK(ioError == ((control & 0x01) != 0),
               "a re-normalisation of \"" + name + "\" ended in an I/O error or not");
    FUZZ_CHECK(!scratch.folder().exists("Morvanta.TMP") || ((control & 0x01) != 0),
               "the temporary file was left behind");
    if (ioError || refused || oddsError) {
        FUZZ_CHECK(ioError || oddsError == refused,
                   refused ? "a bad odds field was not refused" : "a report was refused");
        FUZZ_CHECK(scratch.read(name) == report, "a refused re-normalisation changed the report");
        return 0;
    }

    const std::vector<std::string> got = linesByRule(scratch.read(name));
    FUZZ_CHECK(scratch.read(name) == joinCrLf(got), "the report's lines do not end in CR LF");
    FUZZ_CHECK(got.size() == want.size(), std::to_string(got.size()) + " lines, not " + std::to_string(want.size()));
    std::vector<bool> isHeld(want.size(), false);
    for (const auto& h : held) isHeld[h.outIndex] = true;
    for (std::size_t i = 0; i < want.size(); ++i)
        if (!isHeld[i])
            FUZZ_CHECK(got[i] == want[i], "line " + std::to_string(i + 1) + " outside the odds was changed");

    for (const auto& h : held) {
        const std::string& line = got[h.outIndex];
        const std::string where = "odds line " + std::to_string(h.outIndex + 1);
        FUZZ_CHECK(line.size() == kLength, where + " changed its length");
        std::string rest = line;
        std::string old = want[h.outIndex];
        for (const std::size_t f : kFields) {
            rest.replace(f, 4, "####");
            old.replace(f, 4, "####");
        }
        FUZZ_CHECK(rest == old, where + " changed outside its two fields");
        for (int c = 0; c < 2; ++c) {
            const std::string field = line.substr(kFields[c], 4);
            const double exact = (h.old[c] + 1) * sums[c][h.table] - 1;
            // A value of four characters is written to one decimal; larger ones lose digits.
            if (exact <= -9.95 || exact >= 99.95) continue;
            const auto written = value(field);
            FUZZ_CHECK(written.has_value(), where + ": \"" + field + "\" is no odds value");
            FUZZ_CHECK(std::fabs(*written - exact) <= 0.05 + 1e-6,
                       where + ": \"" + field + "\" for " + std::to_string(exact));
            if (std::fabs(exact) < 0.94)
                FUZZ_CHECK(field[1] == ' ' || field[0] == '-', where + ": \"" + field + "\" keeps its leading zero");
        }
    }
    return 0;
}

}  // namespace morvanta::fuzz
