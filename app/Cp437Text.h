// SPDX-License-Identifier: MIT
// Code page 437 bytes as the widgets show them, and widget text as the printer draws it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>

namespace morvanta {

/// The text of code page 437 bytes (every byte has a character).
QString FromCp437(std::string_view bytes);
/// The code page 437 bytes of `text`; a character with no byte becomes "?".
std::string ToCp437Lossy(const QString& text);
/// The code page 437 bytes of typed text; none when a character has no byte.
std::optional<std::string> ToCp437(const QString& text);

}  // namespace morvanta
