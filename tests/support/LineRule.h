// SPDX-License-Identifier: MIT
// The text-line rules worded one byte at a time, as the tests' reference for every line reader:
// LF ends a line, a CR is dropped, Ctrl-Z ends the text, and a last line without LF counts when
// any byte of it was seen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvanta::test {

std::vector<std::string> linesByRule(std::string_view text);

}  // namespace morvanta::test
