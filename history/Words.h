// SPDX-License-Identifier: MIT
// The kept days' index of words: each line's letters and digits (the word bytes of
// search/WholeWords.h) case folded as every find folds them, and the query a needle makes of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvanta {

/// A line as the index takes it: folded, every byte that is no letter or digit made a blank.
std::string IndexedLine(std::string_view line);
/// The same, in place, over a whole text (LFs stay).
void ToIndexedText(std::string& text);

/// The index query that every line holding `needle` (code page 437) matches: its words, each
/// quoted; with `wholeWords` false the last may begin a longer word. Empty when the needle has
/// no letter or digit, or holds a byte no line holds.
std::string IndexQuery(std::string_view needle, bool wholeWords);

}  // namespace morvanta
