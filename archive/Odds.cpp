// SPDX-License-Identifier: MIT
// Odds re-normalisation after scratches: one pass over the report, one odds table held at a
// time, the result written through Morvanta.TMP and renamed over the report in one step.
#include "archive/Odds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/IoError.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

constexpr const char* kTempFile = "Morvanta.TMP";
constexpr std::size_t kOddsLineLength = 80;
// The border above the odds columns, "──┬────┬─" in code page 437, at positions 70 to 78.
constexpr std::string_view kOddsBorder = "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4";
constexpr std::size_t kFirstField = 69;   // positions 70-73
constexpr std::size_t kSecondField = 74;  // positions 75-78
constexpr std::size_t kFieldWidth = 4;

bool isOddsHeader(std::string_view line) {
    return line.size() == kOddsLineLength && line.substr(69, kOddsBorder.size()) == kOddsBorder;
}

bool isOddsLine(std::string_view line) { return line.size() == kOddsLineLength && line[71] == '.' && line[76] == '.'; }

struct HeldLine {
    std::string text;
    double first;
    double second;
};

// The lines of the odds table being read and the sums of their chances, one per column.
class OddsTable {
public:
    void start() {
        lines_.clear();
        firstSum_ = 0;
        secondSum_ = 0;
    }

    void hold(std::string line, std::size_t lineNumber) {
        const double a = fieldValue(line, kFirstField, lineNumber);
        const double b = fieldValue(line, kSecondField, lineNumber);
        firstSum_ += 1 / (a + 1);
        secondSum_ += 1 / (b + 1);
        lines_.push_back(HeldLine{std::move(line), a, b});
    }

    // Each column's chances divided by their sum: 1/(o' + 1) = (1/(o + 1)) / sum.
    void write(TextWriter& out) {
        for (auto& held : lines_) {
            held.text.replace(kFirstField, kFieldWidth, FormatOddsField((held.first + 1) * firstSum_ - 1));
            held.text.replace(kSecondField, kFieldWidth, FormatOddsField((held.second + 1) * secondSum_ - 1));
            out.writeLine(held.text);
        }
        lines_.clear();
    }

private:
    static double fieldValue(std::string_view line, std::size_t at, std::size_t lineNumber) {
        const std::string_view field = line.substr(at, kFieldWidth);
        const std::optional<double> value = ParseOddsField(field);
        const std::string where =
            "Line " + std::to_string(lineNumber) + ": the odds field \"" + std::string(field) + "\"";
        if (!value) throw OddsError(where + " is not a number.");
        // odds of -1 stand for a chance of 1/0, which no sum can share out
        if (*value + 1 == 0) throw OddsError(where + " is -1.0, which gives no chance to re-normalise.");
        return *value;
    }

    std::vector<HeldLine> lines_;
    double firstSum_ = 0;
    double secondSum_ = 0;
};

void copyRenormalised(TextReader& in, TextWriter& out) {
    OddsTable table;
    bool inTable = false;
    std::string line;
    std::size_t lineNumber = 0;
    while (in.next(line)) {
        ++lineNumber;
        if (!inTable) {
            out.writeLine(line);
            if (isOddsHeader(line)) {
                inTable = true;
                table.start();
            }
        } else if (line.find('!') != std::string::npos) {
            // a scratched horse: dropped, and the table goes on
        } else if (isOddsLine(line)) {
            table.hold(line, lineNumber);
        } else {
            // the line that ends a table is copied as it stands, never taken as a new header
            table.write(out);
            out.writeLine(line);
            inTable = false;
        }
    }
    if (inTable) table.write(out);
}

void removeQuietly(const std::filesystem::path& path) noexcept {
    try {
        removeFileIfExists(path);
    } catch (...) {
    }
}

}  // namespace

std::optional<double> ParseOddsField(std::string_view field) {
    if (field.size() != kFieldWidth) return std::nullopt;
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    const bool negative = i < field.size() && field[i] == '-';
    if (negative) ++i;
    long tenths = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') tenths = tenths * 10 + (field[i++] - '0');
    if (i + 2 != field.size() || field[i] != '.' || field[i + 1] < '0' || field[i + 1] > '9') return std::nullopt;
    tenths = tenths * 10 + (field[i + 1] - '0');
    return static_cast<double>(negative ? -tenths : tenths) / 10.0;
}

std::string FormatOddsField(double value) {
    // The values come from one-decimal data through a few sums and products; a half that binary
    // arithmetic left a hair below its decimal value still rounds away from zero.
    const double scaled = value * 10;
    const double nudge = std::max(1.0, std::fabs(scaled)) * 1e-9;
    const double tenths = std::round(scaled + std::copysign(nudge, scaled));

    std::string text;
    if (tenths == 0) {
        text = "0.0";  // never "-0.0", whatever sign the rounding error had
    } else if (std::fabs(tenths) < 1e15) {
        const long long t = std::llabs(static_cast<long long>(tenths));
        text = (tenths < 0 ? "-" : "") + std::to_string(t / 10) + "." + std::to_string(t % 10);
    } else {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.1f", tenths / 10);
        text = buf;
    }
    if (text.size() < kFieldWidth) text.insert(0, kFieldWidth - text.size(), ' ');
    text.resize(kFieldWidth);
    if (text[0] == ' ' && text[1] == '0') text[1] = ' ';
    return text;
}

void RenormaliseOdds(const WorkingFolder& folder, const std::string& reportFile) {
    const std::filesystem::path report = folder.path(reportFile);
    const std::filesystem::path temp = folder.path(kTempFile);
    if (foldName(report.string()) == foldName(temp.string()))
        throw IoError("re-normalise", report.string(), "the report has the name of the temporary file");

    {
        TextReader in(report);
        try {
            TextWriter out(temp, TextWriter::Mode::Create, NewFile::Durable::No,
                           NewFile::kOwnPermissions & in.permissions());
            copyRenormalised(in, out);
            out.commit();
        } catch (...) {
            removeQuietly(temp);
            throw;
        }
    }
    // one rename: the report holds either the saved edit or the re-normalised text, never neither
    try {
        renameFile(temp, report);
    } catch (...) {
        removeQuietly(temp);
        throw;
    }
}

}  // namespace morvanta
