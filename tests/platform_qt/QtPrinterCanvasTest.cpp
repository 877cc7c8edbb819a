// SPDX-License-Identifier: MIT
// The Qt printer canvas on real output: PDF files read back with poppler, and a real CUPS
// queue fed through the native printer.
#include <algorithm>
#include <chrono>
#include <thread>

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include "tests/support/QtTestSupport.h"
#include "platform/PrinterError.h"
#include "platform/TextLines.h"
#include "platform/qt/QtPrinterCanvas.h"

namespace morvanta {
namespace {

using Orientation = PrinterCanvas::Orientation;

// Half-inch margins all round, so the printable area is known in inches.
void setPage(QPrinter& printer, QPageSize::PageSizeId size, int dpi) {
    printer.setResolution(dpi);
    // Margins are given in points, 72 to the inch, so 36 is half an inch whatever the resolution
    // set above.
    printer.setPageLayout(
        QPageLayout(QPageSize(size), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36), QPageLayout::Point));
}

// One paper, resolution and orientation, with the width and height in device pixels that the
// canvas must report for them.
struct PageCase {
    const char* name;
    QPageSize::PageSizeId size;
    int dpi;
    Orientation orientation;
    int width, height;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages; otherwise
// it would dump the bytes of the struct.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class CanvasPageSize : public ::testing::TestWithParam<PageCase> {};

// Nothing is printed here: the canvas is asked for its sizes without a document being begun. The
// PDF format keeps the test independent of any installed printer.
TEST_P(CanvasPageSize, IsThePrintableAreaInDevicePixels) {
    const PageCase& c = GetParam();
    const auto dir = test::makeTempFolder("morvanta-pdf-");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir / "page.pdf").string()));
    setPage(printer, c.size, c.dpi);
    QtPrinterCanvas canvas(printer);
    // Set the other way first: the sizes must follow the last orientation set.
    canvas.setOrientation(c.orientation == Orientation::Portrait ? Orientation::Landscape : Orientation::Portrait);
    canvas.setOrientation(c.orientation);
    EXPECT_EQ(canvas.pageWidth(), c.width);
    EXPECT_EQ(canvas.pageHeight(), c.height);
    std::filesystem::remove_all(dir);
}

// Worked sizes: Letter is 8.5 by 11 inches, less half an inch on each side 7.5 by 10, which at 600
// dpi is 4500 by 6000. Legal is 8.5 by 14 inches, so 7.5 by 13 at 300 dpi gives 2250 by 3900.
// Landscape swaps the two.
INSTANTIATE_TEST_SUITE_P(
    Pages, CanvasPageSize,
    ::testing::Values(PageCase{"LetterPortrait600", QPageSize::Letter, 600, Orientation::Portrait, 4500, 6000},
                      PageCase{"LetterLandscape600", QPageSize::Letter, 600, Orientation::Landscape, 6000, 4500},
                      PageCase{"LegalPortrait300", QPageSize::Legal, 300, Orientation::Portrait, 2250, 3900},
                      PageCase{"LegalLandscape300", QPageSize::Legal, 300, Orientation::Landscape, 3900, 2250}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives each test a Letter printer at 600 dpi that writes to a PDF in a fresh folder. The tests
// make the canvas themselves, so the printer is fully set up before a canvas sees it and can still
// be changed first.
class CanvasPdf : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::makeTempFolder("morvanta-pdf-");
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(QString::fromStdString(pdf().string()));
        setPage(printer_, QPageSize::Letter, 600);
    }
    // The canvas is local to the test body and already destroyed here; the printer, a member, goes
    // only after the folder has been removed.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path pdf() const { return dir_ / "out.pdf"; }

    std::filesystem::path dir_;
    QPrinter printer_{QPrinter::HighResolution};
};

// The canvas is handed code page 437 bytes, while pdftotext returns UTF-8, so finding the expected
// characters proves the conversion as well as the drawing. The font is set once and not again
// after newPage.
TEST_F(CanvasPdf, DrawsCodePage437TextOnEachSheet) {
    QtPrinterCanvas canvas(printer_);
    canvas.setOrientation(Orientation::Portrait);
    canvas.beginDocument();
    canvas.setFont("Courier New", 10, true);
    canvas.drawText(0, 0, "SHEET ONE");
    // The space after \xBB matters to the compiler as well: a hex escape takes every hex digit
    // that follows, so the C of "Caf" would otherwise become part of it.
    canvas.drawText(0, 300, "\xC9\xCD\xCD\xBB Caf\x82 \xB3 1\xAB");  // box corners, e acute, 1/2
    canvas.newPage();
    canvas.drawText(0, 0, "SHEET TWO");
    canvas.newPage();
    canvas.drawText(0, 0, "SHEET THREE");
    canvas.endDocument();

    ASSERT_EQ(test::pdfPageCount(pdf()), 3);
    const std::string one = test::pdfText(pdf(), 1);
    EXPECT_NE(one.find("SHEET ONE"), std::string::npos) << one;
    EXPECT_NE(one.find("╔══╗ Café │ 1½"), std::string::npos) << one;
    const std::string two = test::pdfText(pdf(), 2);
    EXPECT_NE(two.find("SHEET TWO"), std::string::npos) << two;
    // The first sheet's text must be absent here, which shows that newPage moved to a new sheet
    // instead of drawing on over the old one.
    EXPECT_EQ(two.find("SHEET ONE"), std::string::npos) << two;
    EXPECT_NE(test::pdfText(pdf(), 3).find("SHEET THREE"), std::string::npos);
}

TEST_F(CanvasPdf, TextHasItsTopLeftCornerAtThePosition) {
    QtPrinterCanvas canvas(printer_);
    canvas.setOrientation(Orientation::Portrait);
    canvas.setFont("Courier New", 10, true);  // set before the document: kept for it
    canvas.beginDocument();
    canvas.drawText(1200, 600, "ALPHA");
    canvas.drawText(3000, 4200, "BRAVO");
    canvas.endDocument();

    // 600 device pixels are one inch, 72 points; the printable area starts 36 points in.
    struct Expected {
        const char* word;
        double x, y;
    };
    // ALPHA at (1200, 600) is 2 inches across and 1 down, 144 and 72 points, so with the margin it
    // is expected at (180, 108). BRAVO at (3000, 4200) is 5 and 7 inches, 360 and 504 points, so
    // (396, 540).
    const Expected expected[] = {{"ALPHA", 36 + 144, 36 + 72}, {"BRAVO", 36 + 360, 36 + 504}};
    const auto words = test::pdfWords(pdf());
    for (const Expected& e : expected) {
        auto it = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.text == e.word; });
        ASSERT_NE(it, words.end()) << e.word;
        EXPECT_NEAR(it->xMin, e.x, 1.0) << e.word;
        EXPECT_NEAR(it->yMin, e.y, 1.5) << e.word;
        // 10 points tall, give or take the font's line gap: the baseline is not at y.
        EXPECT_GT(it->yMax - it->yMin, 8.0) << e.word;
    }
}

TEST_F(CanvasPdf, WordsStandInTheirColumnsAndTheDocumentIsNamed) {
    QtPrinterCanvas canvas(printer_);
    canvas.beginDocument();
    canvas.setFont("Courier New", 10, true);
    // Spaces are not drawn, yet every word keeps its column; a tab is laid out as text is.
    canvas.drawText(0, 0, "ONE  TWO      THREE \xB3 4\xAB");
    canvas.drawText(0, 600, "TAB\tAFTER");
    canvas.endDocument();
    const auto words = test::pdfWords(pdf());
    // The printable area starts 36 points in; 10 points of the face are close to 6 a character.
    ASSERT_FALSE(words.empty());
    ASSERT_EQ(words[0].text, "ONE");
    const double pitch = (words[0].xMax - words[0].xMin) / 3;
    EXPECT_NEAR(words[0].xMin, 36, 0.2);
    EXPECT_NEAR(pitch, 6.0, 0.1);
    const std::pair<const char*, int> columns[] = {{"TWO", 5}, {"THREE", 14}, {"│", 20}, {"4½", 22}};
    for (const auto& [word, column] : columns) {
        auto it = std::find_if(words.begin(), words.end(), [text = word](const auto& w) { return w.text == text; });
        ASSERT_NE(it, words.end()) << word;
        EXPECT_NEAR(it->xMin, 36 + pitch * column, 0.2) << word;
    }
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](const auto& w) { return w.text == "AFTER"; }));
    int status = 0;
    const std::string info = test::captureProgram({"pdfinfo", pdf().string()}, &status);
    EXPECT_NE(info.find("Morvanta"), std::string::npos) << info;
}

TEST_F(CanvasPdf, UsesAFixedPitchBoldFace) {
    QtPrinterCanvas canvas(printer_);
    canvas.beginDocument();
    canvas.setFont("Courier New", 10, true);
    canvas.drawText(0, 0, "iiiii");
    canvas.drawText(0, 200, "WWWWW");
    canvas.endDocument();
    const auto words = test::pdfWords(pdf());
    ASSERT_EQ(words.size(), 2u);
    // Five narrow letters must be as wide as five wide ones, which holds only in a fixed-pitch
    // face; a proportional one would make the W's far wider.
    EXPECT_NEAR(words[0].xMax - words[0].xMin, words[1].xMax - words[1].xMin, 0.1);
    int status = 0;
    const std::string fonts = test::captureProgram({"pdffonts", pdf().string()}, &status);
    // pdffonts lists the names of the fonts in the file, and the bold face carries the word in its
    // name.
    EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
}

TEST_F(CanvasPdf, AbortedDocumentLeavesNoFile) {
    QtPrinterCanvas canvas(printer_);
    canvas.beginDocument();
    canvas.setFont("Courier New", 10, true);
    canvas.drawText(0, 0, "HALF A REPORT");
    canvas.abortDocument();
    // The file must be gone although text had already been drawn when the document was aborted.
    EXPECT_FALSE(std::filesystem::exists(pdf()));
}

TEST_F(CanvasPdf, DocumentThatCannotStartThrowsPrinterError) {
    // The folder "missing" is never created, so the output file cannot be opened. The name is
    // changed before the canvas is made.
    printer_.setOutputFileName(QString::fromStdString((dir_ / "missing" / "out.pdf").string()));
    QtPrinterCanvas canvas(printer_);
    try {
        canvas.beginDocument();
        // FAIL returns from the test when no exception came; an exception of another type is not
        // caught below and fails the test too.
        FAIL() << "a document began on an unwritable printer";
    } catch (const PrinterError& e) {
        EXPECT_NE(std::string(e.what()).find("could not start the document"), std::string::npos) << e.what();
    }
}

// The native printer on a CUPS queue: what the queue receives is a PDF of the sheets drawn.
TEST(CanvasCups, NativePrinterDeliversThePagesToTheQueue) {
    // The CUPS server is shared by the tests of the process, so a queue of its own keeps other
    // tests' jobs out of the counts below.
    const std::string queue = test::uniqueQueue("Pdf");
    const auto out = test::sharedCups().addRawQueue(queue);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromStdString(queue));
    // Selecting a known queue puts the printer in native format. In PDF format Qt would write a
    // file itself and the queue would never be tested.
    ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
    QtPrinterCanvas canvas(printer);
    canvas.setOrientation(Orientation::Landscape);
    // The paper is whatever the queue offers, so only the orientation is checked and no exact
    // size.
    EXPECT_GT(canvas.pageWidth(), canvas.pageHeight());
    canvas.beginDocument();
    canvas.setFont("Courier New", 7, true);
    // Byte DB is the full block of code page 437, read back below as █.
    canvas.drawText(100, 100, "LEFT \xDB\xDB");
    canvas.newPage();
    canvas.drawText(100, 100, "RIGHT");
    canvas.endDocument();

    const auto jobs = test::PrivateCups::waitForJobs(out, 1);
    ASSERT_EQ(jobs.size(), 1u);
    // The queue is raw, so the job file holds what the printer sent, and a PDF starts with these
    // five bytes.
    EXPECT_EQ(readFileBytes(jobs[0]).substr(0, 5), "%PDF-");
    ASSERT_EQ(test::pdfPageCount(jobs[0]), 2);
    EXPECT_NE(test::pdfText(jobs[0], 1).find("LEFT ██"), std::string::npos);
    EXPECT_NE(test::pdfText(jobs[0], 2).find("RIGHT"), std::string::npos);
    // The printer was given no name for the document: every job is called after the program.
    const auto queued = test::queueJobs(queue);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].title, "Morvanta");
}

// An aborted document leaves the server nothing it could print later: no job that can be
// restarted, no file in its spool (where even a cancelled job's are kept a day by default).
TEST(CanvasCups, AbortedDocumentLeavesTheServerNothingToPrint) {
    const std::string queue = test::uniqueQueue("Abort");
    auto& cups = test::sharedCups();
    const auto out = cups.addRawQueue(queue);
    const std::vector<std::string> spooledBefore = cups.spooledDocuments();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromStdString(queue));
    printer.setDocName("Morvanta");
    QtPrinterCanvas canvas(printer);
    canvas.beginDocument();
    canvas.setFont("Courier New", 7, true);
    canvas.drawText(100, 100, "NEVER PRINTED");
    canvas.abortDocument();

    for (const int id : test::PrivateCups::jobIds(queue))
        EXPECT_FALSE(test::PrivateCups::restartJob(id)) << "the aborted document printed again as job " << id;
    EXPECT_EQ(cups.spooledDocuments(), spooledBefore);

    // The printer is left as it was: the next document prints under its own name.
    canvas.beginDocument();
    canvas.drawText(100, 100, "PRINTED");
    canvas.endDocument();
    const auto files = test::PrivateCups::waitForJobs(out, 1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(test::pdfText(files[0], 1).find("PRINTED"), std::string::npos);
    EXPECT_EQ(test::pdfText(files[0], 1).find("NEVER"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // no late job of the aborted one
    const auto jobs = test::queueJobs(queue);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, "Morvanta");
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
}

// A queue that goes away is an error wherever it happens, never a document silently lost.
struct LostQueueCase {
    const char* name;
    // True removes the queue before beginDocument, false after the text is drawn and before
    // endDocument.
    bool beforeBegin;
    // Part of the error text expected for that stage.
    const char* message;
};

void PrintTo(const LostQueueCase& c, std::ostream* os) { *os << c.name; }

class CanvasLostQueue : public ::testing::TestWithParam<LostQueueCase> {};

TEST_P(CanvasLostQueue, IsAPrinterError) {
    const LostQueueCase& c = GetParam();
    const std::string queue = test::uniqueQueue("Gone");
    test::sharedCups().addRawQueue(queue);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromStdString(queue));
    ASSERT_EQ(printer.printerName().toStdString(), queue);
    QtPrinterCanvas canvas(printer);
    const auto removeQueue = [&] { test::sharedCups().removeQueue(queue); };
    try {
        if (c.beforeBegin) removeQueue();
        canvas.beginDocument();
        canvas.setFont("Courier New", 7, true);
        canvas.drawText(100, 100, "LOST");
        if (!c.beforeBegin) removeQueue();
        canvas.endDocument();
        FAIL() << "printing to a removed queue succeeded";
    } catch (const PrinterError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(queue), std::string::npos) << e.what();
    }
}

// With the print server down Qt knows no printer: the box says so and why, rather than naming
// an empty printer.
TEST(CanvasCups, ServerDownWithNoPrinterSaysWhy) {
    // sharedCups() is called before the server is changed, because its first call resets the
    // libcups server and would undo the change. The name is a socket path on which nothing
    // listens.
    const std::string nowhere = (test::sharedCups().folder() / "no-server.sock").string();
    cupsSetServer(nowhere.c_str());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString());
    // Stays empty if no error is thrown; the search for the full message below then fails.
    std::string message;
    {
        QtPrinterCanvas canvas(printer);
        try {
            canvas.beginDocument();
        } catch (const PrinterError& e) {
            message = e.what();
        }
    }
    // Puts libcups back on its default server before the checks, since the setting would otherwise
    // last into later tests.
    cupsSetServer(nullptr);
    // Two quotes in a row would be an empty printer name quoted in the message.
    EXPECT_EQ(message.find("\"\""), std::string::npos) << message;
    EXPECT_NE(message.find("no printer is known, the print server " + nowhere + " cannot be reached"),
              std::string::npos)
        << message;
}

INSTANTIATE_TEST_SUITE_P(Stages, CanvasLostQueue,
                         ::testing::Values(LostQueueCase{"BeforeTheDocument", true, "is not available"},
                                           LostQueueCase{"WhileDrawing", false, "did not accept the document"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvanta
