// SPDX-License-Identifier: MIT
// What the history tests share: a data folder of their own, and made-up days of report text
// with names, races and code page 437 letters, as day data files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace morvanta::test {

/// A day's report text: `reports` reports of a few races, their lines drawn from a pool of names
/// by `seed`; `extra` lines go into the first report.
std::string MadeUpDayText(unsigned seed, int reports, const std::vector<std::string>& extra = {});

/// Writes a day data file of `text` for `dayNumber` at `path`.
void WriteDayFile(const std::filesystem::path& path, const std::string& text, std::uint16_t dayNumber);

/// The raw bytes of a file.
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace morvanta::test
