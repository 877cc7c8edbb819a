// SPDX-License-Identifier: MIT
// What a word is to every find that takes whole words (in the report, across the day's reports
// and across kept days): letters and digits, ASCII and the letters of code page 437.
#pragma once

#include <cstddef>
#include <string_view>

namespace morvanta {

/// A letter or digit of code page 437.
bool IsWordByte(unsigned char byte);

/// Whether the match of `length` bytes at `pos` in `text` stands as whole words: no letter or
/// digit runs on into it from before, and (with `wholeWords`) none runs on after it. A match
/// that begins or ends with a byte that is no letter or digit needs nothing of its neighbour
/// on that side. LF is no letter, so a text of many lines is taken line by line.
bool StandsAsWords(std::string_view text, std::size_t pos, std::size_t length, bool wholeWords);

}  // namespace morvanta
