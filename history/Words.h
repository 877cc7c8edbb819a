// SPDX-License-Identifier: MIT
// What a word is to the finds across kept days, written once for the index and for the check
// of every line it offers: letters and digits (ASCII and the letters of code page 437), case
// folded as every find folds it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvanta {

/// A letter or digit of code page 437.
bool IsWordByte(unsigned char byte);

/// A line as the index takes it: folded, every byte that is no letter or digit made a blank.
std::string IndexedLine(std::string_view line);
/// The same, in place, over a whole text (LFs stay).
void ToIndexedText(std::string& text);

/// The index query that every line holding `needle` (code page 437) matches: its words, each
/// quoted; with `wholeWords` false the last may begin a longer word. Empty when the needle has
/// no letter or digit, or holds a byte no line holds.
std::string IndexQuery(std::string_view needle, bool wholeWords);

/// Whether the match of `length` bytes at `pos` in `line` stands as whole words: no letter or
/// digit runs on into it from before, and (with `wholeWords`) none runs on after it.
bool StandsAsWords(std::string_view line, std::size_t pos, std::size_t length, bool wholeWords);

}  // namespace morvanta
