// SPDX-License-Identifier: MIT
// The print job: the stamp of weekday, time and job number, the job counter's store, the
// print file, and the back end of the output mode with both print files removed afterwards.
#include "print/PrintJob.h"

#include <chrono>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/TextLines.h"
#include "print/Backends.h"
#include "print/OutputModes.h"

namespace morvanta {
namespace {

// Turns report files into a printed job. The four-argument WritePrintFile joins the existing
// reports into one print file and rewrites identification lines when given a stamp, which
// JobStampAt builds from a clock reading and a counter value. RunBackEnd then consumes that file
// and deletes it, so each run needs a fresh WritePrintFile first. JobCounter keeps the number
// between runs and shares only the working folder with the rest.
constexpr std::string_view kPrintFile = "Morvanta.PRN";
constexpr std::string_view kPclFile = "Morvanta.PCL";
constexpr std::string_view kCounterFile = "Exec/Morvanta.JOB";
// The largest number four digits can show; JobCounter::next() repeats it as a literal, so the two
// must change together.
constexpr std::uint16_t kMaxCounter = 9999;

std::string fourDigits(unsigned value) {
    std::string text(4, '0');
    // Fills from the right, so 7 gives "0007"; a value above 9999 loses its leading digits, 12345
    // giving "2345".
    for (int i = 3; i >= 0; --i, value /= 10) text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    return text;
}

// Removes both print files when a back end throws; on success they are removed by done(),
// whose failures are the job's own.
class PrintFilesGuard {
public:
    explicit PrintFilesGuard(const WorkingFolder& folder) : folder_(folder) {}
    PrintFilesGuard(const PrintFilesGuard&) = delete;
    PrintFilesGuard& operator=(const PrintFilesGuard&) = delete;
    ~PrintFilesGuard() {
        if (done_) return;
        // The error_code overload keeps a failed removal from throwing while the back end's
        // exception is unwinding.
        std::error_code ignored;
        std::filesystem::remove(folder_.path(kPrintFile), ignored);
        std::filesystem::remove(folder_.path(kPclFile), ignored);
    }
    void done() {
        // Set before the removals, so if one of them throws, the destructor does not try again.
        done_ = true;
        removeFileIfExists(folder_.path(kPrintFile));
        removeFileIfExists(folder_.path(kPclFile));
    }

private:
    const WorkingFolder& folder_;
    bool done_ = false;
};

}  // namespace

std::string JobStampAt(std::chrono::system_clock::time_point when, std::uint16_t counter) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    // tm_year counts from 1900 and tm_mon from 0, while WeekdayDigit takes civil numbers.
    return JobStamp(WeekdayDigit(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), time, counter);
}

char WeekdayDigit(int year, int month, int day) {
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    const std::chrono::weekday weekday{std::chrono::sys_days{date}};
    return static_cast<char>('0' + weekday.iso_encoding());
}

std::string JobStamp(char weekdayDigit, std::string_view stampTime, std::uint16_t counter) {
    std::string stamp = "    ";
    stamp += weekdayDigit;
    stamp += ' ';
    stamp += stampTime;
    stamp += "  ";
    stamp += fourDigits(counter);
    return stamp;
}

std::string StampIdentificationLine(std::string_view line, std::string_view jobStamp) {
    const std::size_t found = line.find("ID: ");
    // The index is 0-based: 15 is still refused and 16 is the first accepted. Only the first "ID:
    // " is tested, so an early one leaves the line unchanged even if another follows.
    if (found == std::string_view::npos || found + 1 <= 16) return std::string(line);
    // Eight is the four characters of "ID: " plus the four after it; substr stops at the end of a
    // shorter line, without padding.
    std::string stamped(line.substr(0, found + 8));
    stamped += jobStamp;
    return stamped;
}

// ---- JobCounter ------------------------------------------------------------------------------

JobCounter::JobCounter(const WorkingFolder& folder) : folder_(folder) {}

void JobCounter::load() {
    // Reset first, so every early return below leaves 0.
    value_ = 0;
    if (!folder_.exists(kCounterFile)) return;
    const std::vector<std::string> lines = readTextLines(folder_.path(kCounterFile));
    if (lines.empty()) return;
    std::string_view text = lines.front();
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be a number: "12a" stops before the end, "-5" does not parse
    // into an unsigned type, and an overflow sets error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > kMaxCounter) return;
    value_ = static_cast<std::uint16_t>(value);
}

void JobCounter::advance() {
    const std::uint16_t next = value_ >= kMaxCounter ? 0 : static_cast<std::uint16_t>(value_ + 1);
    // A number printed on paper must not come again after a power cut.
    replaceTextFile(folder_.path(kCounterFile), {std::to_string(next)}, NewFile::Durable::Yes);
    // Changed only after the store is replaced, so an exception there leaves the old number in
    // memory.
    value_ = next;
}

std::string JobCounter::text() const { return fourDigits(value_); }

// ---- the job ---------------------------------------------------------------------------------

void WritePrintFile(const WorkingFolder& folder, const std::vector<std::string>& reportFiles,
                    std::string_view jobStamp) {
    WritePrintFile(folder, reportFiles, jobStamp, folder.path(kPrintFile));
}

void WritePrintFile(const WorkingFolder& folder, const std::vector<std::string>& reportFiles, std::string_view jobStamp,
                    const std::filesystem::path& printFile) {
    // Readable by nobody one of its reports is not readable by.
    unsigned permissions = NewFile::kOwnPermissions;
    // Each AND keeps only bits all the reports share, as 0644 and 0640 give 0640. This runs before
    // the writer is opened because the file is created with the result.
    for (const std::string& name : reportFiles)
        if (folder.exists(name)) permissions &= PermissionsFrom(folder.path(name));
    TextWriter out(printFile, TextWriter::Mode::Create, NewFile::Durable::No, permissions);
    std::string line;
    for (const std::string& name : reportFiles) {
        if (!folder.exists(name)) continue;
        TextReader in(folder.path(name));
        while (in.next(line)) {
            if (jobStamp.empty())
                out.writeLine(line);
            else
                out.writeLine(StampIdentificationLine(line, jobStamp));
        }
    }
    // Reached only once every report has been copied; an exception while reading skips it.
    out.commit();
}

std::string ExportFileName(std::string_view raceDate) {
    std::string name = "Morvanta-";
    for (char c : raceDate) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '_' || byte == '.';
        // Works byte by byte, so a slash becomes one hyphen and a two-byte UTF-8 letter becomes
        // two.
        name += plain ? c : '-';
    }
    return name + ".pdf";
}

void RunBackEnd(const WorkingFolder& folder, int mode, bool legal, bool duplex, PrintTarget& target,
                const PrintRunOptions& options) {
    // Declared before any back end runs, so a cancelled job also loses its print files.
    PrintFilesGuard guard(folder);
    if (mode >= 0 && mode <= 3) {
        PrintWindows(folder, kPrintFile, LayoutLetter(mode), target.canvas, options);
    } else if (IsPclMode(mode)) {
        // Takes no progress, so a stop request is first noticed in SpoolRaw, which reads the PCL
        // file afterwards.
        PrintPCL(folder, kPrintFile, LayoutLetter(mode), legal, duplex);
        SpoolRaw(folder.path(kPclFile), target.printerName, target.spooler, options.progress);
    }
    // A mode matching neither branch prints nothing, yet still has its files removed here.
    guard.done();
}

}  // namespace morvanta
