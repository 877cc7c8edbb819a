// SPDX-License-Identifier: MIT
// Cutting the report text into report files and shadow copies, and joining them back.
#include "intake/ReportFiles.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "intake/DataDecoder.h"
#include "intake/PerformanceLimit.h"
#include "platform/ByteScan.h"
#include "platform/FileWritePool.h"
#include "platform/FreeSpace.h"
#include "platform/IoError.h"
#include "platform/SafeFiles.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

// Room below the file system's 255 bytes for a "~N" variant and the ".partial" name of a replace.
constexpr std::size_t kMaxFileNameBase = 230;

// The threads that write the report files, and how many reports may wait for them: the split
// holds no more of the day than that.
constexpr unsigned kWriterThreads = 3;
constexpr std::size_t kWritesInHand = 8;

// How many reports the split cuts between two looks at the room left.
constexpr std::size_t kReportsPerRoomCheck = 64;

constexpr char kFormFeed = 0x0C;
constexpr char kStartOfText = 0x02;

// The system's own files and folders in the working folder, folded; no report may take them.
const std::unordered_set<std::string>& reservedNames() {
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> set;
        for (const char* n : {"Morvanta.TXT", "Morvanta.PRN", "Morvanta.PCL", "Morvanta.TMP", "SimoDump.LST",
                              "Morvanta.SUB", "Data", "Exec", "Help", "Archive"})
            set.insert(foldName(n));
        return set;
    }();
    return names;
}

// Every line of the day's text goes through here: both bytes are looked for in one pass.
bool isMarkerLine(std::string_view line) {
    return FindEitherByte(line.data(), line.size(), kFormFeed, kStartOfText) != line.size();
}

// The name after the first "@", up to the first space or control byte; empty when there is none.
std::string_view reportNameOf(std::string_view line) {
    const std::size_t at = line.find('@');
    if (at == std::string_view::npos) return {};
    std::size_t end = at + 1;
    while (end < line.size() && static_cast<unsigned char>(line[end]) > 32) ++end;
    return line.substr(at + 1, end - at - 1);
}

// A name from the report text may become a file only if it stays inside the working folder, is
// no hidden file and is none of the system's own names.
bool isUsableFileName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    return !reservedNames().count(foldName(name));
}

std::string shadowNameOf(std::string_view name) {
    std::string shadow(name);
    if (shadow.size() >= 3)
        shadow[2] = '~';
    else
        shadow += '~';
    return shadow;
}

// A file of the working folder whose name was already resolved against a listing of it, so no
// further lookup of the folder is needed.
std::filesystem::path listedPath(const WorkingFolder& folder, const std::string& onDiskName) {
    return folder.root() / onDiskName;
}

// Whether a regular file stands at `path` (a link counts as itself, not as what it points to).
bool isRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec));
}

// Keeps the first of every equal name, in order; sorts positions rather than hashing the names,
// so it costs a few bytes per source.
void DropLaterRepeats(std::vector<const std::string*>& names) {
    std::vector<std::uint32_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return *names[a] < *names[b]; });
    std::vector<bool> repeat(names.size());
    for (std::size_t i = 1; i < order.size(); ++i)
        if (*names[order[i]] == *names[order[i - 1]]) repeat[order[i]] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!repeat[i]) names[kept++] = names[i];
    names.resize(kept);
}

// Cuts the report text line by line into the bytes of one report file and its shadow copy at a
// time, which a few threads write while the next report is cut.
class ReportSplitter {
public:
    // `textSize`: the bytes of the text, whose report files and shadow copies hold it twice
    // over; none when the room was already made sure of. `permissions`: those of every file
    // cut, no more than the text's own source gives.
    ReportSplitter(const WorkingFolder& folder, const std::filesystem::path& text,
                   std::optional<std::uintmax_t> textSize, const SplitLimit& limitFor, unsigned permissions)
        : folder_(folder),
          text_(text),
          limitFor_(limitFor),
          existing_(folder.listNames()),
          writers_(std::make_unique<FileWritePool>(kWriterThreads, kWritesInHand, permissions)) {
        if (textSize)
            RequireRoom(folder.root(), 2 * *textSize, 0, "split", text_.string(), "the report files of the day");
    }
    ReportSplitter(const ReportSplitter&) = delete;
    ReportSplitter& operator=(const ReportSplitter&) = delete;

    // A split that failed leaves nothing behind: the caller gets no list of the files, so no
    // rejoin would ever take them away again.
    ~ReportSplitter() {
        if (finished_) return;
        writers_.reset();  // no file is made after this
        for (const ReportFile& report : reports_) {
            for (const std::string* name : {&report.file, &report.shadow}) {
                try {
                    removeFileIfExists(listedPath(folder_, *name));
                } catch (const IoError&) {
                }
            }
        }
    }

    void addLine(std::string_view line) {
        if (isMarkerLine(line)) {
            const std::string_view name = reportNameOf(line);
            if (isUsableFileName(name)) StartReportFile(name);
        }
        if (open_) {
            // A report cut in full has one set of bytes for its file and its shadow copy.
            if (!filter_) {
                appendLine(fileBytes_, line);
            } else {
                if (filter_->keep(line)) appendLine(fileBytes_, line);
                appendLine(shadowBytes_, line);
            }
        }
    }

    ReportNameList finish() {
        closeReport();
        writers_->finish();
        finished_ = true;
        return std::move(reports_);
    }

private:
    static void appendLine(std::string& bytes, std::string_view line) {
        bytes.append(line);
        bytes.append("\r\n", 2);
    }

    void closeReport() {
        if (!open_) return;
        open_ = false;
        const ReportFile& report = reports_.back();
        std::vector<FileWritePool::File> files;
        if (!filter_) {
            files.push_back(
                {listedPath(folder_, report.file), std::move(fileBytes_), listedPath(folder_, report.shadow)});
        } else {
            files.push_back({listedPath(folder_, report.file), std::move(fileBytes_), {}});
            files.push_back({listedPath(folder_, report.shadow), std::move(shadowBytes_), {}});
        }
        writers_->write(std::move(files));
        fileBytes_.clear();
        shadowBytes_.clear();
    }

    void StartReportFile(std::string_view name) {
        closeReport();
        writers_->throwIfFailed();
        if (reports_.size() == kMostReports)
            throw TooManyReports("split", text_.string(),
                                 "the report text names more than " + std::to_string(kMostReports) +
                                     " reports, ten times as many as the largest race day");
        // A text can name far more reports than the file system has files for (a header that
        // claims thousands of blocks, each repeating the same markers): the room is looked at
        // every so many reports, so the split stops with one error before the disk is full.
        if (reports_.size() % kReportsPerRoomCheck == 0)
            RequireRoom(folder_.root(), 0, 2 * kReportsPerRoomCheck, "split", text_.string(),
                        "the report files of the day");
        ReportFile report;
        report.name = std::string(name);
        report.file = claim(report.name);
        report.shadow = claim(shadowNameOf(report.name));
        // Both names are free now (claim() removed what was there), so the files are made at
        // their own names: a temporary file and a rename each would cost the file system two
        // more directory changes per file, thousands on a large day.
        // A report the list limits is limited as it is cut, rather than written in full and
        // then again from its shadow copy.
        filter_.reset();
        if (limitFor_)
            if (const std::optional<int> limit = limitFor_(report.name)) filter_.emplace(*limit);
        reports_.push_back(std::move(report));
        open_ = true;
    }

    // True when a name is not to be had: another report of this split holds it, it is none a
    // report may take, or a folder of that name (in any case) stands in the working folder.
    bool taken(const std::string& candidate, const std::string& folded) const {
        if (claimed_.count(folded) || !isUsableFileName(candidate)) return true;
        const auto it = existing_.find(folded);
        if (it == existing_.end()) return false;
        for (const std::string& entry : it->second)
            if (describeEntry(listedPath(folder_, entry)) == "a folder") return true;
        return false;
    }

    // A file name no other report of this split holds: `base` itself where free, else the first
    // free "base~N". Every entry that folds to the name goes first: report files left from
    // before in any case, and whatever link, pipe or device was planted there (the entry
    // itself, never what it points to). The new file is written fresh, since renaming over
    // many existing files makes the file system flush each of them.
    std::string claim(std::string base) {
        if (base.size() > kMaxFileNameBase) base.resize(kMaxFileNameBase);
        std::string candidate = base;
        std::string folded = foldName(candidate);
        if (taken(candidate, folded)) {
            int& next = nextVariant_[foldName(base)];
            if (next < 2) next = 2;
            do {
                candidate = base + "~" + std::to_string(next++);
                folded = foldName(candidate);
            } while (taken(candidate, folded));
        }
        claimed_.insert(folded);
        clear(folded);
        // The name the report asked for is the one a user looks for: nothing but a folder stays
        // there, even when a folder made the report take another.
        if (candidate != base) clear(foldName(base));
        return candidate;
    }

    // Removes every entry but a folder whose name folds to `folded`, once: what the split
    // makes there itself is never in the listing.
    void clear(const std::string& folded) {
        const auto it = existing_.find(folded);
        if (it == existing_.end()) return;
        std::vector<std::string> folders;
        for (const std::string& entry : it->second) {
            if (describeEntry(listedPath(folder_, entry)) == "a folder")
                folders.push_back(entry);
            else
                removeFileIfExists(listedPath(folder_, entry));
        }
        it->second = std::move(folders);
    }

    const WorkingFolder& folder_;
    const std::filesystem::path text_;
    const SplitLimit& limitFor_;
    std::optional<PerformanceFilter> filter_;  // the limit of the report being cut, if any
    std::unordered_map<std::string, std::vector<std::string>> existing_;
    std::unordered_set<std::string> claimed_;
    std::unordered_map<std::string, int> nextVariant_;
    bool open_ = false;  // a report is being cut
    std::string fileBytes_;
    std::string shadowBytes_;  // only while the report's file is limited
    std::unique_ptr<FileWritePool> writers_;
    ReportNameList reports_;
    bool finished_ = false;
};

}  // namespace

std::string_view MarkerReportName(std::string_view line) {
    return isMarkerLine(line) ? reportNameOf(line) : std::string_view();
}

std::string_view ReportFile::trackCode() const {
    const std::string_view n(name);
    return n.size() > 3 ? n.substr(3, 3) : std::string_view();
}

ReportNameList SplitReportText(const WorkingFolder& folder, const SplitLimit& limitFor) {
    TextReader text(folder.path("Morvanta.TXT"));
    ReportSplitter splitter(folder, text.path(), text.size(), limitFor, NewFile::kOwnPermissions & text.permissions());
    std::string line;
    while (text.next(line)) splitter.addLine(line);
    return splitter.finish();
}

struct ReportTextCutter::Cut {
    Cut(const WorkingFolder& folder, SplitLimit limitFor, unsigned permissions)
        : limit(std::move(limitFor)),
          splitter(folder, folder.path("Morvanta.TXT"), std::nullopt, limit, permissions),
          lines([this](std::string_view line) { splitter.addLine(line); }) {}

    SplitLimit limit;  // the splitter holds on to it
    ReportSplitter splitter;
    LineStream lines;
};

ReportTextCutter::ReportTextCutter(const WorkingFolder& folder, unsigned permissions, const SplitLimit& limitFor)
    : cut_(std::make_unique<Cut>(folder, limitFor, permissions)) {}

ReportTextCutter::~ReportTextCutter() = default;

void ReportTextCutter::add(std::string_view piece) { cut_->lines.add(piece); }

ReportNameList ReportTextCutter::finish() {
    cut_->lines.finish();
    return cut_->splitter.finish();
}

void RejoinReportFiles(const WorkingFolder& folder, const ReportNameList& reports) {
    if (!folder.exists("Morvanta.TXT")) return;
    // The name on disk of a report's file, or null when it is gone. The split wrote every file
    // under the name the list holds, so that name is tried first; only a file renamed since
    // (another case) needs a listing of the folder, made once and only then: on a large day a
    // listing of thousands of names would be the largest thing the close holds.
    // Only a regular file counts: a link, pipe or folder put in a report's place since the split
    // is neither read nor removed.
    std::optional<std::unordered_map<std::string, std::vector<std::string>>> listing;
    auto present = [&](const std::string& name) -> const std::string* {
        if (name.empty()) return nullptr;
        if (isRegularFile(listedPath(folder, name))) return &name;
        if (!listing) listing = folder.listNames();
        const auto it = listing->find(foldName(name));
        if (it == listing->end()) return nullptr;
        for (const std::string& entry : it->second)
            if (isRegularFile(listedPath(folder, entry))) return &entry;
        return nullptr;
    };

    // A file no report can be (too large, or sparse) was put there by someone else: its report
    // comes back from the other file of the pair.
    auto joinable = [&](const std::string& name) -> const std::string* {
        const std::string* onDisk = present(name);
        return onDisk && sizeFault(listedPath(folder, *onDisk), kLargestDayText).empty() ? onDisk : nullptr;
    };

    // E reports come back in full from their shadow copies, the others with their edits from the
    // report files; a pair that lost one of its files is joined from the other.
    std::vector<const std::string*> sources;
    sources.reserve(reports.size());
    // The joined text is readable by nobody any of its files is not readable by.
    unsigned permissions = NewFile::kOwnPermissions;
    for (const ReportFile& report : reports) {
        const bool fromShadow = report.type() == 'E';
        const std::string* source = joinable(fromShadow ? report.shadow : report.file);
        if (!source) source = joinable(fromShadow ? report.file : report.shadow);
        if (!source) continue;
        sources.push_back(source);
        permissions &= PermissionsFrom(listedPath(folder, *source));
    }
    // A file that two reports name is joined once, where it first comes.
    DropLaterRepeats(sources);
    // With no report file left there is nothing to join, and the report text is kept as it is
    // rather than emptied (a second close after the files were joined must not lose the day).
    if (sources.empty()) return;

    // The joined text holds the user's scratches: it is on the disk before the files go.
    TextWriter text(folder.path("Morvanta.TXT"), TextWriter::Mode::Replace, NewFile::Durable::Yes, permissions);
    std::string line;
    for (const std::string* source : sources) {
        TextReader in(listedPath(folder, *source));
        while (in.next(line)) text.writeLine(line);
    }
    text.commit();

    // The report text is complete; the files are only leftovers now. A file that will not go is
    // replaced by the next split, and reporting it would make a retried close join the rest of
    // the day from the files that remain.
    for (const ReportFile& report : reports) {
        for (const std::string* name : {&report.file, &report.shadow}) {
            const std::string* onDisk = present(*name);
            if (!onDisk) continue;
            try {
                removeFileIfExists(listedPath(folder, *onDisk));
            } catch (const IoError&) {
            }
        }
    }
}

}  // namespace morvanta
