// SPDX-License-Identifier: MIT
// One print job: the checked reports joined into Morvanta.PRN with their identification lines
// stamped, handed to the back end of the output mode, then both print files deleted.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PrinterCanvas.h"
#include "platform/RawSpooler.h"
#include "platform/WorkingFolder.h"
#include "print/PrintProgress.h"

namespace morvanta {

/// ISO weekday digit '1' (Monday) .. '7' (Sunday) of a civil date.
char WeekdayDigit(int year, int month, int day);

/// Four spaces, the weekday digit, a space, the time, two spaces, the four-digit counter.
std::string JobStamp(char weekdayDigit, std::string_view stampTime, std::uint16_t counter);

/// The stamp of a job printed at `when` (local time) with number `counter`: the weekday digit and
/// the 24-hour time of one and the same reading of the clock.
std::string JobStampAt(std::chrono::system_clock::time_point when, std::uint16_t counter);
/// The line with its identification stamped: a first "ID: " after position 16 keeps the line
/// up to the four characters after it, followed by the stamp; other lines are unchanged.
std::string StampIdentificationLine(std::string_view line, std::string_view jobStamp);

/// The job counter, kept between runs in the working folder.
class JobCounter {
public:
    explicit JobCounter(const WorkingFolder& folder);
    /// Reads the stored value; a missing store or a value above 9999 counts as 0.
    void load();
    /// Advances (9999 wraps to 0) and stores the new value at once, replacing the store safely.
    void advance();
    /// Advances without storing: for a working folder whose Exec/ cannot be used, where the
    /// number cannot be kept either.
    void advanceUnkept() { value_ = next(); }
    std::uint16_t value() const { return value_; }
    /// The number the next advance() gives: the one a preview is stamped with.
    std::uint16_t next() const { return value_ >= 9999 ? 0 : static_cast<std::uint16_t>(value_ + 1); }
    std::string text() const;  ///< four digits with leading zeros

private:
    const WorkingFolder& folder_;
    std::uint16_t value_ = 0;
};

/// Creates Morvanta.PRN from the files named (in the working folder), line by line; files that
/// do not exist are passed over. With a non-empty `jobStamp`, identification lines are stamped.
void WritePrintFile(const WorkingFolder& folder, const std::vector<std::string>& reportFiles,
                    std::string_view jobStamp);
/// The same print file written to `printFile` instead, for a preview or an export that must
/// not touch the working folder's.
void WritePrintFile(const WorkingFolder& folder, const std::vector<std::string>& reportFiles, std::string_view jobStamp,
                    const std::filesystem::path& printFile);

/// "Morvanta-<race date>.pdf", the race date's spaces and any character a file name cannot
/// hold made hyphens: "Morvanta-Sun-29-Mar-1992.pdf".
std::string ExportFileName(std::string_view raceDate);

/// Where a job's output goes.
struct PrintTarget {
    PrinterCanvas& canvas;    ///< the program's printer, for modes 0-3
    RawSpooler& spooler;      ///< for modes 4-7
    std::string printerName;  ///< the queue the raw spooler sends to
};

/// Runs the back end of `mode` on Morvanta.PRN, then deletes Morvanta.PRN and Morvanta.PCL
/// whether it succeeded or not. Throws IoError, PrinterError or, when its progress asked for a
/// stop, PrintCancelled.
void RunBackEnd(const WorkingFolder& folder, int mode, bool legal, bool duplex, PrintTarget& target,
                const PrintRunOptions& options = {});

}  // namespace morvanta
