// SPDX-License-Identifier: MIT
// The program's printer object on a real CUPS server: the list, the default printer at first,
// and a selection that both the canvas and the raw spooler then print to.
#include <QPrinter>
#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "platform/TextLines.h"
#include "platform/qt/CupsRawSpooler.h"
#include "platform/qt/ProgramPrinter.h"
#include "platform/qt/QtPrinterCanvas.h"

namespace morvanta {
namespace {

// One test, because the program printer exists once per process and takes the default printer
// when it is first made.
TEST(ProgramPrinter, StartsAtTheDefaultAndPrintsWhereTheUserSelects) {
    auto& cups = test::sharedCups();
    const auto alphaOut = cups.addRawQueue("Alpha");
    cups.addRawQueue("Bravo");
    cups.addRawQueue("Charlie");
    cups.setDefault("Bravo");

    const QStringList names = installedPrinters();
    const int alpha = int(names.indexOf("Alpha"));
    const int bravo = int(names.indexOf("Bravo"));
    ASSERT_GE(alpha, 0) << names.join(",").toStdString();
    ASSERT_GE(bravo, 0);
    ASSERT_GE(names.indexOf("Charlie"), 0);

    EXPECT_EQ(currentPrinterIndex(), bravo);
    EXPECT_EQ(currentPrinterName(), "Bravo");
    EXPECT_EQ(programPrinter().resolution(), QPrinter(QPrinter::HighResolution).resolution());

    setCurrentPrinterIndex(alpha);
    EXPECT_EQ(currentPrinterIndex(), alpha);
    EXPECT_EQ(currentPrinterName(), "Alpha");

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
}

}  // namespace
}  // namespace morvanta
