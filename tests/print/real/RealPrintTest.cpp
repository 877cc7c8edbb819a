// SPDX-License-Identifier: MIT
// Whole print jobs through the real printer parts: a PCL job reaches a raw queue of a private
// CUPS server byte for byte, and a system printer job becomes a PDF whose sheets and text are
// read back with poppler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <cups/cups.h>

#include "platform/TextLines.h"
#include "platform/qt/CupsRawSpooler.h"
#include "platform/qt/QtPrinterCanvas.h"
#include "print/Backends.h"
#include "print/PrintJob.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// A Qt application on the offscreen platform with private runtime and home folders.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        runtime_ = test::makeTempFolder("morvanta-runtime-");
        home_ = test::makeTempFolder("morvanta-home-");
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
        std::filesystem::remove_all(home_, ignored);
    }

private:
    int argc_ = 1;
    char name_[16] = "test_print_real";
    char* argv_[2] = {name_, nullptr};
    std::filesystem::path runtime_;
    std::filesystem::path home_;
    std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Two reports as PRINT joins them: each starts with its marker line's form feed; the first has
// a boxed heading and a page of 121 lines, which the 7-pt layout prints on two sheets.
std::string twoReports() {
    std::vector<std::string> lines{"\x0C@A12GPx", "\xC9\xCD\xCD\xCD\xCD\xBB",
                                   "\xBA"
                                   "Race"
                                   "\xBA",
                                   "\xC8\xCD\xCD\xCD\xCD\xBC", ""};
    for (int i = 1; lines.size() < 121; ++i) {
        lines.push_back("horse " + std::to_string(i) + " line");
        lines.push_back("");
    }
    lines.back() = "last line of A";
    lines.push_back("\x0C@X12GPx");
    lines.push_back("summary text");
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

TEST(RealPrint, PclJobReachesARawQueueByteForByte) {
    test::PrivateCups cups;
    cupsSetServer(nullptr);  // libcups reads CUPS_SERVER anew
    const auto out = cups.addRawQueue("MorvantaLaser");

    const std::string printFile = twoReports();
    std::string expected;
    {
        test::TempWorkingFolder reference;
        reference.write("Morvanta.PRN", printFile);
        PrintPCL(reference.folder(), "Morvanta.PRN", 'J', true, true);
        expected = reference.read("Morvanta.PCL");
    }
    ASSERT_NE(expected.find("summary text"), std::string::npos);

    test::TempWorkingFolder wf;
    wf.write("Morvanta.PRN", printFile);
    test::RecordingCanvas unused;
    CupsRawSpooler spooler;
    PrintTarget target{unused, spooler, "MorvantaLaser"};
    RunBackEnd(wf.folder(), 4, true, true, target);

    const auto jobs = test::PrivateCups::waitForJobs(out, 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(readFileBytes(jobs[0]), expected);
    EXPECT_FALSE(wf.exists("Morvanta.PRN"));
    EXPECT_FALSE(wf.exists("Morvanta.PCL"));
    EXPECT_TRUE(unused.log().empty());
}

TEST(RealPrint, SystemPrinterJobBecomesAPdf) {
    test::TempWorkingFolder wf;
    wf.write("Morvanta.PRN", twoReports());
    const auto pdf = wf / "job.pdf";

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setResolution(600);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                      QPageLayout::Point));
    QtPrinterCanvas canvas(printer);
    test::RecordingCanvas unusedCanvas;
    CupsRawSpooler unusedSpooler;
    PrintTarget target{canvas, unusedSpooler, ""};
    RunBackEnd(wf.folder(), 2, false, false, target);
    EXPECT_FALSE(wf.exists("Morvanta.PRN"));

    int status = -1;
    const std::string info = test::captureProgram({"pdfinfo", pdf.string()}, &status);
    ASSERT_EQ(status, 0) << info;
    const auto pages = info.find("\nPages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + pages + 7), 3) << info;  // two sheets for the long page, one more

    auto pageText = [&](int page) { return test::pdfText(pdf, page); };
    const std::string first = pageText(1);
    EXPECT_NE(first.find("@A12GPx"), std::string::npos) << first;
    EXPECT_NE(first.find("+----+"), std::string::npos) << first;  // box drawing in look-alikes
    EXPECT_NE(first.find("|Race|"), std::string::npos) << first;
    EXPECT_NE(first.find("horse 1 line"), std::string::npos) << first;
    EXPECT_NE(pageText(2).find("last line of A"), std::string::npos);
    EXPECT_NE(pageText(3).find("summary text"), std::string::npos);
}

}  // namespace
}  // namespace morvanta
