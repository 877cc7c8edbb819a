// SPDX-License-Identifier: MIT
// What the platform tests share: a Qt application on the offscreen platform with a private
// runtime and home folder, one private CUPS server per test process, and readers of the PDF
// files and CUPS jobs the tests produce.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/PrivateCups.h"

namespace morvanta::test {

/// The CUPS server of this test process, started on first use.
PrivateCups& sharedCups();

/// The private home folder of this test process.
const std::filesystem::path& testHome();

/// A queue name not used before in this process, starting with `stem`.
std::string uniqueQueue(const std::string& stem);

/// Number of pages of a PDF file (pdfinfo); -1 when it is no PDF.
int pdfPageCount(const std::filesystem::path& pdf);

/// A word of a PDF page with its box in points from the page's top-left corner.
struct PdfWord {
    int page;
    double xMin, yMin, xMax, yMax;
    std::string text;
};
std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf);

/// A job of a queue as the server lists it.
struct QueueJob {
    int id;
    int state;  ///< ipp_jstate_t
    std::string title;
};
/// Every job of `queue`, finished and cancelled ones included.
std::vector<QueueJob> queueJobs(const std::string& queue);

}  // namespace morvanta::test
