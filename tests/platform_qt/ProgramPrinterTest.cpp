// SPDX-License-Identifier: MIT
// The program's printer object on a real CUPS server: the list, the default printer and its
// paper at first, and a selection that both the canvas and the raw spooler then print to.
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <gtest/gtest.h>

#include "tests/support/QtTestSupport.h"
#include "platform/TextLines.h"
#include "platform/qt/CupsRawSpooler.h"
#include "platform/qt/ProgramPrinter.h"
#include "platform/qt/QtPrinterCanvas.h"

namespace morvanta {
namespace {

int jobId(const std::filesystem::path& job) { return std::stoi(job.filename().string().substr(4)); }

// One test, because the program printer exists once per process and takes the default printer
// when it is first made.
TEST(ProgramPrinter, StartsAtTheDefaultAndPrintsWhereTheUserSelects) {
    auto& cups = test::sharedCups();
    const auto alphaOut = cups.addRawQueue("Alpha");
    const auto bravoOut = cups.addPaperQueue("Bravo", "Letter");
    cups.addRawQueue("Charlie");
    cups.setDefault("Bravo");
    // What Qt gives a printer on its own.
    const QPageSize qtPaper = QPrinter(QPrinter::HighResolution).pageLayout().pageSize();
    ASSERT_NE(qtPaper.id(), QPageSize::Letter) << "Qt takes the printer's paper itself: nothing to show";

    const QStringList names = installedPrinters();
    const int alpha = int(names.indexOf("Alpha"));
    const int bravo = int(names.indexOf("Bravo"));
    ASSERT_GE(alpha, 0) << names.join(",").toStdString();
    ASSERT_GE(bravo, 0);
    ASSERT_GE(names.indexOf("Charlie"), 0);

    EXPECT_EQ(currentPrinterIndex(), bravo);
    EXPECT_EQ(currentPrinterName(), "Bravo");
    EXPECT_EQ(programPrinter().resolution(), QPrinter(QPrinter::HighResolution).resolution());
    // The default printer's own paper, and the margins it can print to.
    const auto onLetter = [](const char* when) {
        const QPageLayout layout = programPrinter().pageLayout();
        EXPECT_EQ(layout.pageSize().id(), QPageSize::Letter) << when;
        EXPECT_EQ(layout.margins(QPageLayout::Point), QMarginsF(18, 18, 18, 18)) << when;
    };
    onLetter("at first");

    setCurrentPrinterIndex(alpha);
    EXPECT_EQ(currentPrinterIndex(), alpha);
    EXPECT_EQ(currentPrinterName(), "Alpha");
    // A printer that reports no paper of its own prints on Qt's.
    EXPECT_EQ(programPrinter().pageLayout().pageSize().id(), qtPaper.id());

    for (const int outOfRange : {int(names.size()), -2, 1000}) {
        setCurrentPrinterIndex(outOfRange);
        EXPECT_EQ(currentPrinterName(), "Alpha") << "index " << outOfRange;
    }

    // Both back ends reach the selected printer: a drawn document and a raw one.
    {
        QtPrinterCanvas canvas(programPrinter());
        canvas.beginDocument();
        canvas.setFont("Courier New", 9, true);
        canvas.drawText(200, 200, "TO ALPHA");
        canvas.endDocument();
    }
    CupsRawSpooler spooler;
    spooler.startDocument(currentPrinterName(), "Morvanta");
    spooler.write(
        "\x1b"
        "E",
        2);
    spooler.finishDocument();
    const auto jobs = test::PrivateCups::waitForJobs(alphaOut, 2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_NE(test::pdfText(jobs[0], 1).find("TO ALPHA"), std::string::npos);
    EXPECT_EQ(readFileBytes(jobs[1]),
              "\x1b"
              "E");

    setCurrentPrinterIndex(-1);
    EXPECT_EQ(currentPrinterName(), "Bravo");
    EXPECT_EQ(currentPrinterIndex(), bravo);
    onLetter("selected again");

    // Its document is on Letter paper, and the server logs it so.
    {
        QtPrinterCanvas canvas(programPrinter());
        canvas.beginDocument();
        canvas.setFont("Courier New", 9, true);
        canvas.drawText(200, 200, "TO BRAVO");
        canvas.endDocument();
    }
    const auto bravoJobs = test::PrivateCups::waitForJobs(bravoOut, 1);
    ASSERT_EQ(bravoJobs.size(), 1u);
    EXPECT_EQ(test::pdfPaper(bravoJobs[0]), "612 x 792");
    EXPECT_EQ(cups.loggedMedia(jobId(bravoJobs[0])), "Letter");

    // The paper chosen for the selected printer stays when it is selected again.
    programPrinter().setPageSize(QPageSize(QPageSize::Legal));
    setCurrentPrinterIndex(bravo);
    EXPECT_EQ(programPrinter().pageLayout().pageSize().id(), QPageSize::Legal);
}

}  // namespace
}  // namespace morvanta
