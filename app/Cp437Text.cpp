// SPDX-License-Identifier: MIT
#include "app/Cp437Text.h"

#include "platform/Cp437.h"

namespace morvanta {

// Converts between code page 437 bytes and Qt strings, with a lossy and a strict way back to
// bytes.
QString FromCp437(std::string_view bytes) {
    const std::u16string text = cp437ToUtf16(bytes);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToCp437Lossy(const QString& text) {
    std::u16string rest = text.toStdU16String();
    std::string bytes;
    std::string part;
    std::size_t bad = 0;
    // Each failed pass drops the text up to and including the bad character: "a€b" adds "a?" and
    // leaves "b" for the next.
    while (!utf16ToCp437(rest, part, &bad)) {
        bytes += part.substr(0, bad);
        bytes += '?';
        rest.erase(0, bad + 1);
    }
    return bytes + part;
}

std::optional<std::string> ToCp437(const QString& text) {
    std::string bytes;
    if (!utf16ToCp437(text.toStdU16String(), bytes)) return std::nullopt;
    return bytes;
}

}  // namespace morvanta
