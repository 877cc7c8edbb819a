// SPDX-License-Identifier: MIT
// Short programs the tests run and read: their exit status, their output, the text of a PDF.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace morvanta::test {

/// Runs a program with arguments (searched on PATH), waits, and returns its exit status; -1
/// when it could not be run or did not exit normally.
int runProgram(const std::vector<std::string>& args);
/// Runs a program and returns what it wrote on standard output; `status` gets its exit status.
std::string captureProgram(const std::vector<std::string>& args, int* status = nullptr);

/// The text of a PDF as `pdftotext -layout` lays it out (UTF-8), pages separated by form feeds;
/// with `page` (1-based) that page only. Empty when pdftotext fails.
std::string pdfText(const std::filesystem::path& pdf, int page = 0);

/// The size of a PDF's first page in points as pdfinfo gives it ("612 x 792"); empty when
/// pdfinfo fails.
std::string pdfPaper(const std::filesystem::path& pdf);

}  // namespace morvanta::test
