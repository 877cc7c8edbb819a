// SPDX-License-Identifier: MIT
// The print job: stamps, stamp times and weekdays, the job counter's store, the print file, and
// the back end of each mode with both print files removed afterwards, on failure too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/IoError.h"
#include "platform/PrinterError.h"
#include "print/Backends.h"
#include "print/OutputModes.h"
#include "print/PrintJob.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/RecordingSpooler.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::crlf;
using test::RecordingCanvas;
using test::RecordingSpooler;
using test::TempWorkingFolder;

// Checks a print job from its small parts up to a whole run. The first tests cover the stamp text,
// the ID line that receives it, the weekday digit and the counter stored in Exec/Morvanta.JOB;
// WritePrintFile is then checked for joining reports into one print file. The RunBackEnd tests
// prepare a Job with a print file and a stale PCL file, run a mode against a recording canvas and
// spooler, then check which of them got output and that both files are gone. A SheetLog passed
// with the run follows progress and asks for stops. Tests that touch files use a temporary folder
// of their own, so no state passes between them.
const std::string kStamp = "    3 14:05:09  0042";  // a Wednesday, 2:05:09 PM, job 42

// The stamp is 20 characters wide: four spaces, the weekday digit, a space, eight characters of
// time, two spaces and the job number padded with zeros to four digits.
TEST(JobStamp, Layout) {
    EXPECT_EQ(JobStamp('3', "14:05:09", 42), kStamp);
    EXPECT_EQ(JobStamp('7', "00:00:00", 0), "    7 00:00:00  0000");
    EXPECT_EQ(JobStamp('1', "23:59:59", 9999).size(), 20u);
}

struct StampCase {
    const char* name;
    std::string line;
    std::string stamped;
};

class IdentificationLines : public ::testing::TestWithParam<StampCase> {};

TEST_P(IdentificationLines, Stamp) { EXPECT_EQ(StampIdentificationLine(GetParam().line, kStamp), GetParam().stamped); }

const std::string k15(15, '.');
const std::string k16(16, '.');
const std::string k29(29, '.');

// Positions count from 1, and 17 is the first at which "ID: " is stamped. The line is kept through
// "ID: " and up to four characters after it, and the stamp replaces the rest, so "ID: 1234 tail"
// loses " tail". A shorter remainder such as "12" is not padded. An "ID: " too far left also stops
// the search: the later one in the same line stays unstamped.
INSTANTIATE_TEST_SUITE_P(
    Positions, IdentificationLines,
    ::testing::Values(StampCase{"AtPosition16Unchanged", k15 + "ID: 1234 tail", k15 + "ID: 1234 tail"},
                      StampCase{"AtPosition17Stamped", k16 + "ID: 1234 tail", k16 + "ID: 1234" + kStamp},
                      StampCase{"AtPosition30", k29 + "ID: 1234 GPx 03/29", k29 + "ID: 1234" + kStamp},
                      StampCase{"EndsRightAfterId", k29 + "ID: ", k29 + "ID: " + kStamp},
                      StampCase{"ShortAfterId", k29 + "ID: 12", k29 + "ID: 12" + kStamp},
                      StampCase{"OnlyTheFirstIdCounts", "ID: x" + k29 + "ID: 1234", "ID: x" + k29 + "ID: 1234"},
                      StampCase{"NoSpaceNoId", k29 + "ID:1234", k29 + "ID:1234"}, StampCase{"NoId", "plain", "plain"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdentificationLines, WorkedExampleIs57Characters) {
    // 29 dots, 8 characters of "ID: 1234" and the 20 of the stamp make 57.
    EXPECT_EQ(StampIdentificationLine(k29 + "ID: 1234 and more text after", kStamp).size(), 57u);
}

// Monday is '1' and Sunday '7'. The dates include a leap day in a century year and the first days
// of 2024 and 2025, which lie 366 days apart, 52 weeks and two days, so the digit moves from 1 to
// 3.
TEST(WeekdayDigit, IsoNumbering) {
    EXPECT_EQ(WeekdayDigit(1899, 12, 30), '6');
    EXPECT_EQ(WeekdayDigit(1992, 3, 29), '7');
    EXPECT_EQ(WeekdayDigit(2000, 2, 29), '2');
    EXPECT_EQ(WeekdayDigit(2024, 1, 1), '1');
    EXPECT_EQ(WeekdayDigit(2025, 1, 1), '3');
}

// ---- the job counter -------------------------------------------------------------------------

TEST(JobCounter, AdvancesAndSurvives) {
    TempWorkingFolder wf;
    JobCounter counter(wf.folder());
    // The folder has no store yet; loading must give 0 and not fail.
    counter.load();
    EXPECT_EQ(counter.value(), 0);
    EXPECT_EQ(counter.text(), "0000");
    counter.advance();
    counter.advance();
    EXPECT_EQ(counter.text(), "0002");

    // A second object on the same folder sees 2 although nothing asked the first one to save:
    // advance() writes the store itself.
    JobCounter again(wf.folder());
    again.load();
    EXPECT_EQ(again.value(), 2);
}

TEST(JobCounter, WrapsFrom9999ToZeroAndStoresIt) {
    TempWorkingFolder wf;
    wf.write("Exec/Morvanta.JOB", "9999\r\n");
    JobCounter counter(wf.folder());
    counter.load();
    EXPECT_EQ(counter.text(), "9999");
    counter.advance();
    EXPECT_EQ(counter.text(), "0000");
    // The wrapped 0 must be on disk as well as in memory, or the next load would bring back 9999.
    JobCounter again(wf.folder());
    again.load();
    EXPECT_EQ(again.value(), 0);
    again.advance();
    EXPECT_EQ(again.text(), "0001");
}

class StoredCounter : public ::testing::TestWithParam<std::pair<std::string, int>> {};

TEST_P(StoredCounter, Reads) {
    TempWorkingFolder wf;
    wf.write("Exec/Morvanta.JOB", GetParam().first);
    JobCounter counter(wf.folder());
    counter.load();
    EXPECT_EQ(counter.value(), GetParam().second);
}

// White space around the number is accepted. A value above 9999, digits too many for an int, a
// sign or stray letters all load as 0 without an exception.
INSTANTIATE_TEST_SUITE_P(Stores, StoredCounter,
                         ::testing::Values(std::pair{std::string("42\r\n"), 42}, std::pair{std::string("  7  "), 7},
                                           std::pair{std::string("9999"), 9999}, std::pair{std::string("10000"), 0},
                                           std::pair{std::string("99999999999999999999"), 0},
                                           std::pair{std::string("abc"), 0}, std::pair{std::string("12x"), 0},
                                           std::pair{std::string("-1"), 0}, std::pair{std::string(""), 0}),
                         // The stored text's letters and digits: "42Padded", "Minus1", "Empty".
                         [](const auto& info) {
                             // GoogleTest wants parameter names that are unique, not empty and
                             // free of punctuation and spaces, so the stored text has to be
                             // converted. "  7  " becomes "7Padded", while "9999" stays as it is.
                             std::string name;
                             bool padded = false;
                             for (char c : info.param.first) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values other than EOF, which a plain char can hold.
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                                 else if (c == '-')
                                     name += "Minus";
                                 else
                                     padded = true;
                             }
                             if (name.empty()) return std::string("Empty");
                             return padded ? name + "Padded" : name;
                         });

TEST(JobCounter, StoreIsFoundWithoutRegardToCaseAndReplacedInPlace) {
    TempWorkingFolder wf;
    wf.write("Exec/morvanta.job", "5");
    JobCounter counter(wf.folder());
    counter.load();
    EXPECT_EQ(counter.value(), 5);
    counter.advance();
    EXPECT_EQ(wf.read("Exec/morvanta.job"), "6\r\n");
    // Where file names are case-sensitive, saving under the spelling "Morvanta.JOB" would create a
    // second file beside the one that was loaded. Listing the folder catches that, and any
    // temporary file left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(wf / "Exec")) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"morvanta.job"});
}

// ---- the print file --------------------------------------------------------------------------

TEST(WritePrintFile, JoinsExistingReportsAndStampsTheirIdentification) {
    TempWorkingFolder wf;
    const std::string id = k29 + "ID: 1234 old stamp";
    wf.write("A12GPx", crlf({"\x0C@A12GPx", id, "line\x02 two"}));
    // Two line-end cases in one report: a carriage return inside a line is dropped, giving
    // "lonecr", and a last line without an end gets one.
    wf.write("X12GPx", std::string("\x0C@X12GPx\r\nlone\rcr\r\nlast"));
    wf.write("Morvanta.PRN", "stale contents");
    // B12GPx does not exist and is skipped without an error, and "x12gpx" finds X12GPx despite its
    // case. The stale print file is replaced, not appended to.
    WritePrintFile(wf.folder(), {"A12GPx", "B12GPx", "x12gpx"}, kStamp);
    EXPECT_EQ(wf.read("Morvanta.PRN"),
              crlf({"\x0C@A12GPx", k29 + "ID: 1234" + kStamp, "line\x02 two", "\x0C@X12GPx", "lonecr", "last"}));

    // With an empty stamp the identification line stays as it was, old stamp included.
    WritePrintFile(wf.folder(), {"A12GPx"}, {});
    EXPECT_EQ(wf.read("Morvanta.PRN"), crlf({"\x0C@A12GPx", id, "line\x02 two"}));

    // When no report exists, the print file is still written, empty, so the previous job's text
    // cannot be printed again.
    WritePrintFile(wf.folder(), {"B12GPx"}, kStamp);
    EXPECT_EQ(wf.read("Morvanta.PRN"), "");
}

// ---- the back end of each mode ---------------------------------------------------------------

const std::string kReport = crlf({"\x0C@A12GPx", "first block", "", "second block"}) + "\x0C" + crlf({"page 2"});

// target must stay declared after canvas and spooler: members are initialized in declaration
// order, and it is built from both. The stale PCL file lets modes that write no PCL show that it
// is removed all the same.
struct Job {
    TempWorkingFolder wf;
    RecordingCanvas canvas;
    RecordingSpooler spooler;
    PrintTarget target{canvas, spooler, "Laser"};

    explicit Job(const std::string& printFile = kReport) {
        wf.write("Morvanta.PRN", printFile);
        wf.write("Morvanta.PCL", "left from an earlier job");
    }
    void run(int mode, bool legal = false, bool duplex = false) {
        RunBackEnd(wf.folder(), mode, legal, duplex, target);
    }
    bool printFilesGone() const { return !wf.exists("Morvanta.PRN") && !wf.exists("Morvanta.PCL"); }
};

// What PrintPCL alone writes for the same print file.
std::string pclFor(const std::string& printFile, char letter, bool legal, bool duplex) {
    // Uses a folder of its own because RunBackEnd deletes the PCL file in the job's folder.
    TempWorkingFolder wf;
    wf.write("Morvanta.PRN", printFile);
    PrintPCL(wf.folder(), "Morvanta.PRN", letter, legal, duplex);
    return wf.read("Morvanta.PCL");
}

TEST(RunBackEnd, SystemPrinterModesDrawAndCleanUp) {
    for (int mode = 0; mode <= 3; ++mode) {
        Job job;
        job.run(mode);
        EXPECT_EQ(job.canvas.documents(), 1) << mode;
        EXPECT_EQ(job.canvas.log().back(), "end");
        EXPECT_EQ(job.canvas.orientation(),
                  mode == 3 ? PrinterCanvas::Orientation::Landscape : PrinterCanvas::Orientation::Portrait);
        EXPECT_TRUE(job.spooler.documents.empty());
        EXPECT_TRUE(job.printFilesGone());
    }
}

TEST(RunBackEnd, PclModesSpoolThePclStreamToThePrinter) {
    // Indexed by mode - 4, so mode 4 prints as 'J' and mode 7 as 'G'.
    const char letters[] = {'J', 'I', 'H', 'G'};
    for (int mode = 4; mode <= 7; ++mode) {
        Job job;
        job.run(mode, true, true);
        ASSERT_EQ(job.spooler.documents.size(), 1u) << mode;
        const auto& doc = job.spooler.documents[0];
        EXPECT_EQ(doc.printer, "Laser");
        EXPECT_EQ(doc.title, "Morvanta");
        EXPECT_TRUE(doc.finished);
        EXPECT_EQ(doc.bytes, pclFor(kReport, letters[mode - 4], true, true));
        EXPECT_EQ(job.canvas.documents(), 0);
        EXPECT_TRUE(job.printFilesGone());
    }
}

TEST(RunBackEnd, EmptyPrintFileSpoolsNothing) {
    Job job("");
    job.run(6);
    // An empty PCL file opens no document at all, so the printer does not receive an empty job.
    EXPECT_TRUE(job.spooler.documents.empty());
    EXPECT_TRUE(job.printFilesGone());
}

TEST(RunBackEnd, OtherModeRunsNoBackEndButCleansUp) {
    Job job;
    // 8 is the first number past the modes 0 to 7. It raises no error, and the files are removed
    // as after a normal run.
    job.run(8);
    EXPECT_TRUE(job.canvas.log().empty());
    EXPECT_TRUE(job.spooler.documents.empty());
    EXPECT_TRUE(job.printFilesGone());
}

TEST(RunBackEnd, RefusingPrinterStillRemovesThePrintFiles) {
    Job job;
    // The printer refuses before anything is drawn. The exception must reach the caller, so
    // removing the files cannot depend on the back end returning normally.
    job.canvas.failOnBegin(true);
    EXPECT_THROW(job.run(2), PrinterError);
    EXPECT_TRUE(job.printFilesGone());
}

TEST(RunBackEnd, FailedSpoolingIsWithdrawnAndRemovesThePrintFiles) {
    Job job;
    // The writes fail once the document is open, which is why one document is recorded and has to
    // be cancelled.
    job.spooler.failWrites = true;
    EXPECT_THROW(job.run(4), PrinterError);
    ASSERT_EQ(job.spooler.documents.size(), 1u);
    EXPECT_TRUE(job.spooler.documents[0].cancelled);
    EXPECT_TRUE(job.printFilesGone());
}

TEST(RunBackEnd, MissingPrintFileIsAnIoErrorAndNothingIsSpooled) {
    Job job;
    // The PCL file of the earlier job is still there, so the run must fail instead of spooling
    // that leftover, and must still delete it.
    std::filesystem::remove(job.wf / "Morvanta.PRN");
    EXPECT_THROW(job.run(5), IoError);
    EXPECT_TRUE(job.spooler.documents.empty());
    EXPECT_TRUE(job.printFilesGone());
}

// Records the sheets a run reports; asks for a stop once sheet `stopAt` is reported.
class SheetLog : public PrintProgress {
public:
    // Sheets are numbered from 1, so the default of 0 never matches and the log only records.
    explicit SheetLog(int stopAt = 0) : stopAt_(stopAt) {}
    void sheet(int n, int total) override {
        sheets.push_back(n);
        totals.push_back(total);
        // The flag stays set once raised. Nothing is interrupted here; the running job has to ask
        // cancelRequested() and stop by itself.
        if (n == stopAt_) stop_ = true;
    }
    bool cancelRequested() const override { return stop_; }

    std::vector<int> sheets;
    std::vector<int> totals;

private:
    int stopAt_;
    bool stop_ = false;
};

// Four pages of two blocks each, one sheet a page.
std::string fourPages() {
    std::string text;
    // The form feed before page 1 leaves an empty page in front, which prints no sheet, so the
    // total is four and not five.
    for (int page = 1; page <= 4; ++page) text += "\x0C" + crlf({"page " + std::to_string(page), "", "second block"});
    return text;
}

std::vector<std::string> drawing(const RecordingCanvas& canvas) {
    std::vector<std::string> calls;
    // Searching backwards from position 0 can match only at the start of the string, which makes
    // this a prefix test.
    for (const auto& call : canvas.log())
        if (call.rfind("orientation:", 0) != 0) calls.push_back(call);
    return calls;
}

// The PCL stream ends each sheet with one form feed, so their number is the number of sheets.
int formFeeds(const std::string& bytes) { return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\x0C')); }

TEST(RunBackEnd, ProgressCountsEverySheetOfEveryMode) {
    for (int mode = 0; mode <= 7; ++mode) {
        Job job(fourPages());
        SheetLog progress;
        // This run without progress is the reference that the watched run is compared with.
        job.run(mode, false, false);
        Job counted(fourPages());
        counted.target.printerName = "Laser";
        RunBackEnd(counted.wf.folder(), mode, false, false, counted.target, {&progress, false});
        // The expected count comes from what was really output, not from the reports being
        // checked.
        const int expected = IsPclMode(mode) ? formFeeds(counted.spooler.documents.at(0).bytes)
                                             : static_cast<int>(counted.canvas.sheets().size());
        ASSERT_EQ(expected, 4) << mode;
        EXPECT_EQ(progress.sheets.back(), expected) << mode;
        // Sorted order allows repeats: 1, 1, 2, 3, 4 would pass, but a number going backwards
        // would not.
        EXPECT_TRUE(std::is_sorted(progress.sheets.begin(), progress.sheets.end())) << mode;
        EXPECT_EQ(progress.sheets.front(), 1) << mode;
        // The first report already carries the final total, so the sheets must be counted before
        // printing starts.
        for (int total : progress.totals) EXPECT_EQ(total, expected) << mode;
        // Watching a job changes nothing of what it prints (counting sets the orientation once more).
        EXPECT_EQ(drawing(counted.canvas), drawing(job.canvas)) << mode;
        if (IsPclMode(mode)) {
            EXPECT_EQ(counted.spooler.documents[0].bytes, job.spooler.documents.at(0).bytes);
        }
    }
}

struct CancelCase {
    const char* name;
    int mode;
    int stopAt;  // the sheet during which the user asks for a stop
};

class CancelledJobs : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelledJobs, WithdrawWhatTheyBeganAndRemoveThePrintFiles) {
    Job job(fourPages());
    SheetLog progress(GetParam().stopAt);
    EXPECT_THROW(RunBackEnd(job.wf.folder(), GetParam().mode, false, false, job.target, {&progress, false}),
                 PrintCancelled);
    // No further sheet may be reported after the one on which the stop was asked.
    EXPECT_EQ(progress.sheets.back(), GetParam().stopAt);
    EXPECT_TRUE(job.printFilesGone());
    if (IsPclMode(GetParam().mode)) {
        // The raw document is already open when the stop is noticed, so it must end up cancelled
        // and never finished.
        ASSERT_EQ(job.spooler.documents.size(), 1u);
        EXPECT_TRUE(job.spooler.documents[0].cancelled);
        EXPECT_FALSE(job.spooler.documents[0].finished);
    } else {
        // A cancelled drawing closes with "abort" in place of "end"; having both would mean the
        // document was also completed.
        EXPECT_EQ(job.canvas.log().back(), "abort");
        EXPECT_EQ(std::count(job.canvas.log().begin(), job.canvas.log().end(), "end"), 0);
        // Nothing is drawn on the sheet after the one the stop was asked on.
        EXPECT_EQ(job.canvas.sheets().size(), static_cast<std::size_t>(GetParam().stopAt));
    }
}

// Stopping on sheet 4 of 4 is the edge case: no sheet is left to skip, yet the request must be
// noticed before the document is ended.
INSTANTIATE_TEST_SUITE_P(Sheets, CancelledJobs,
                         ::testing::Values(CancelCase{"FirstSheetPortrait", 2, 1},
                                           CancelCase{"LastSheetPortrait", 0, 4},
                                           CancelCase{"LastSheetLandscape", 3, 4}, CancelCase{"RawStream", 6, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvanta
