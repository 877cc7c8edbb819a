// SPDX-License-Identifier: MIT
// Notes to and from CSV for a spreadsheet (RFC 4180, UTF-8): a header line "Name,Note,Created,
// Changed", then one record per note, dates as local "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "history/Notes.h"

namespace morvanta {

std::string NotesToCsv(const std::vector<Note>& notes);

struct CsvNotes {
    std::vector<Note> notes;
    std::string error;  ///< the first fault, with its line; the notes before it are kept
};
/// Reads what NotesToCsv writes, and what a spreadsheet writes of it: records ending in CR LF
/// or LF, a byte order mark, the columns found by their header names in any order.
CsvNotes NotesFromCsv(std::string_view csv);

}  // namespace morvanta
