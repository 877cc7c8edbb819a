// SPDX-License-Identifier: MIT
// Code page 437, the character set of the report text, mapped to Unicode for whatever a person
// sees or types. Every byte has its own character, so text comes back byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvanta {

/// The character a byte shows as: box drawing, accented letters, and the glyphs of the control
/// bytes, except NUL, tab, LF and CR, which stay themselves.
char16_t cp437ToUnicode(unsigned char byte);

std::u16string cp437ToUtf16(std::string_view bytes);

/// Converts back; false (with the index of the first character code page 437 cannot hold in
/// `badIndex`) when some character has no byte.
bool utf16ToCp437(std::u16string_view text, std::string& bytes, std::size_t* badIndex = nullptr);

/// The byte of a character with its case folded: ASCII letters, and the code page 437 letters
/// whose other case the code page holds too (Ç ü é ä å Ä Å É æ Æ ö Ö Ü ñ Ñ Σ σ Φ φ), become lower
/// case; every other byte stays itself.
unsigned char cp437FoldCase(unsigned char byte);

/// All 256 folded bytes, for loops over long texts.
const unsigned char* cp437FoldTable();

}  // namespace morvanta
