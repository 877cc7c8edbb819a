// SPDX-License-Identifier: MIT
// Build-time converter of the embedded texts: a UTF-8 source with LF line ends becomes code
// page 437 bytes with CR LF. Any character the code page cannot hold fails the build.
//
//   text_to_cp437 [--pad N] [--max-width N] INPUT OUTPUT
//
// --pad N pads every line with spaces to exactly N characters (a longer line is an error), so
// fixed-column texts need no trailing blanks in their sources; --max-width N (default 80, the
// width the viewer and the printers use) rejects longer lines.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Cp437.h"
#include "platform/IoError.h"
#include "platform/TextLines.h"

namespace {

struct Failure {
    std::string message;
};

/// Decodes one line of UTF-8; only characters of the Basic Multilingual Plane can be in code
/// page 437, so longer sequences are refused along with malformed ones.
std::u16string decodeUtf8(std::string_view bytes, int lineNumber) {
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        unsigned code = 0;
        std::size_t length = 0;
        if (b0 < 0x80) {
            code = b0;
            length = 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            code = b0 & 0x1F;
            length = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            code = b0 & 0x0F;
            length = 3;
        } else {
            throw Failure{"line " + std::to_string(lineNumber) + ": byte " + std::to_string(i + 1) +
                          " starts no character code page 437 can hold"};
        }
        if (i + length > bytes.size()) throw Failure{"line " + std::to_string(lineNumber) + ": truncated UTF-8"};
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) throw Failure{"line " + std::to_string(lineNumber) + ": malformed UTF-8"};
            code = (code << 6) | (b & 0x3F);
        }
        const bool overlong = (length == 2 && code < 0x80) || (length == 3 && code < 0x800);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF))
            throw Failure{"line " + std::to_string(lineNumber) + ": malformed UTF-8"};
        text.push_back(static_cast<char16_t>(code));
        i += length;
    }
    return text;
}

std::string describe(char16_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

std::vector<std::string> convert(const std::string& source, std::size_t pad, std::size_t maxWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string::npos) end = source.size();
        std::string_view raw(source.data() + start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        const std::u16string text = decodeUtf8(raw, lineNumber);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] < 0x20 || text[i] == 0x7F)
                throw Failure{"line " + std::to_string(lineNumber) + ", column " + std::to_string(i + 1) +
                              ": control character " + describe(text[i])};
        }
        std::string bytes;
        std::size_t bad = 0;
        if (!morvanta::utf16ToCp437(text, bytes, &bad))
            throw Failure{"line " + std::to_string(lineNumber) + ", column " + std::to_string(bad + 1) + ": " +
                          describe(text[bad]) + " has no byte in code page 437"};
        // Some characters (arrows, faces) sit on control bytes of the code page; they would
        // break lines or pages on the way to the printer.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b < 0x20 || b == 0x7F)
                throw Failure{"line " + std::to_string(lineNumber) + ", column " + std::to_string(i + 1) + ": " +
                              describe(text[i]) + " falls on a control byte of code page 437"};
        }
        if (pad != 0) {
            if (bytes.size() > pad)
                throw Failure{"line " + std::to_string(lineNumber) + " has " + std::to_string(bytes.size()) +
                              " characters, more than the " + std::to_string(pad) + " of its columns"};
            bytes.resize(pad, ' ');
        }
        if (bytes.size() > maxWidth)
            throw Failure{"line " + std::to_string(lineNumber) + " has " + std::to_string(bytes.size()) +
                          " characters, more than " + std::to_string(maxWidth)};
        lines.push_back(std::move(bytes));
    }
    return lines;
}

std::size_t number(const char* text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (!end || *end != '\0' || value == 0) throw Failure{std::string("not a positive number: ") + text};
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t pad = 0;
    std::size_t maxWidth = 80;
    std::vector<std::string> files;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if ((arg == "--pad" || arg == "--max-width") && i + 1 < argc) {
                (arg == "--pad" ? pad : maxWidth) = number(argv[++i]);
            } else if (arg.starts_with("--")) {
                throw Failure{"unknown option " + std::string(arg)};
            } else {
                files.emplace_back(arg);
            }
        }
        if (files.size() != 2) throw Failure{"usage: text_to_cp437 [--pad N] [--max-width N] INPUT OUTPUT"};

        std::vector<std::string> lines;
        try {
            lines = convert(morvanta::readFileBytes(files[0]), pad, maxWidth);
        } catch (const Failure& f) {
            throw Failure{files[0] + ": " + f.message};
        }
        morvanta::replaceTextFile(files[1], lines);
    } catch (const Failure& f) {
        std::fprintf(stderr, "text_to_cp437: %s\n", f.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "text_to_cp437: %s\n", e.what());
        return 1;
    }
    return 0;
}
