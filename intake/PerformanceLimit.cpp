// SPDX-License-Identifier: MIT
// Rewriting an E report from its full shadow copy with at most N performance lines per graph.
#include "intake/PerformanceLimit.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/ByteScan.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

constexpr int kMinLimit = 1;
constexpr int kMaxLimit = 14;

// "┌────────┬───────" opens a graph, "└────────┴────────────┘" closes it.
const std::string kGraphStart = "\xDA" + std::string(8, '\xC4') + "\xC2" + std::string(7, '\xC4');
const std::string kGraphEnd = "\xC0" + std::string(8, '\xC4') + "\xC1" + std::string(12, '\xC4') + "\xD9";

constexpr char kBar = '\xB3';
constexpr std::size_t kFirstBarColumn = 42;
constexpr std::size_t kSecondBarColumn = 64;

bool isPerformanceLine(std::string_view line) {
    return line.size() >= kSecondBarColumn && line[kFirstBarColumn - 1] == kBar && line[kSecondBarColumn - 1] == kBar;
}

}  // namespace

PerformanceFilter::PerformanceFilter(int limit) : limit_(std::clamp(limit, kMinLimit, kMaxLimit)) {}

bool PerformanceFilter::keep(std::string_view line) {
    // Only a line with one of the corners can open or close a graph; most lines have neither.
    const std::size_t corner = FindEitherByte(line.data(), line.size(), static_cast<unsigned char>(kGraphStart[0]),
                                              static_cast<unsigned char>(kGraphEnd[0]));
    if (corner != line.size()) {
        if (line.find(kGraphStart, corner) != std::string_view::npos) {
            inGraph_ = true;
            count_ = 0;
        }
        if (line.find(kGraphEnd, corner) != std::string_view::npos) {
            inGraph_ = false;
            count_ = 0;
        }
    }
    const bool performance = isPerformanceLine(line);
    if (inGraph_ && performance) ++count_;
    // After the N-th performance line of a graph, nothing more of it is kept up to its end line.
    return inGraph_ && count_ == limit_ ? performance : count_ <= limit_;
}

void LimitPerformances(const WorkingFolder& folder, const ReportFile& report, int limit) {
    // The source is opened first, so a missing shadow copy leaves the report file alone.
    TextReader source(folder.path(report.shadow));
    PerformanceFilter filter(limit);
    std::string limited;
    std::string line;
    while (source.next(line)) {
        if (filter.keep(line)) {
            limited += line;
            limited += "\r\n";
        }
    }
    // The old report file stays whole until the limited one is complete.
    TextWriter out(folder.path(report.file), TextWriter::Mode::Replace, NewFile::Durable::No,
                   NewFile::kOwnPermissions & source.permissions());
    out.write(limited);
    out.commit();
}

}  // namespace morvanta
