// SPDX-License-Identifier: MIT
// Reading and writing the options file, and the hexadecimal digits of its settings line.
#include "catalogue/Options.h"

#include "platform/TextLines.h"

namespace morvanta {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kDefaultSettings = "27";
constexpr const char* kOptionsFile = "Exec/Morvanta.OPT";

}  // namespace

void LoadOptions(const WorkingFolder& folder, Options& options) {
    TextReader reader(folder.path(kOptionsFile));
    std::string* const fields[] = {&options.line1, &options.reportTypes, &options.trackGroups, &options.settings};
    std::string line;
    bool settingsRead = false;
    for (std::string* field : fields) {
        if (!reader.next(line)) break;
        *field = line.substr(0, kOptionsLineCapacity);
        settingsRead = field == &options.settings;
    }
    if (settingsRead) {
        // A digit the settings line lacks comes from the default line.
        const std::string& s = options.settings;
        const char flagsDigit = s.size() >= 1 ? s[0] : kDefaultSettings[0];
        const char limitDigit = s.size() >= 2 ? s[1] : kDefaultSettings[1];
        options.flags = static_cast<std::uint16_t>(HexValue(std::string_view(&flagsDigit, 1)));
        options.performanceLimit = static_cast<std::uint16_t>(HexValue(std::string_view(&limitDigit, 1)));
    }
    // Every load appends a "G" to the track groups, while the line has room for it.
    if (options.trackGroups.size() < kOptionsLineCapacity) options.trackGroups += 'G';
}

void SaveOptions(const WorkingFolder& folder, Options& options) {
    TextWriter out(folder.path(kOptionsFile), TextWriter::Mode::Replace, NewFile::Durable::Yes);
    out.writeLine(options.line1);
    out.writeLine(options.reportTypes);
    out.writeLine(options.trackGroups);
    // Only the low four bits of the flags are kept: the duplex flag is not stored.
    options.settings = HexText(options.flags, 1) + HexText(options.performanceLimit, 1);
    out.writeLine(options.settings);
    out.commit();
}

std::string HexText(unsigned value, unsigned width) {
    std::string digits;
    do {
        digits.insert(digits.begin(), kHexDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    if (width != 0) {
        if (digits.size() > width)
            digits.erase(0, digits.size() - width);
        else if (digits.size() < width)
            digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

unsigned HexValue(std::string_view text) {
    unsigned value = 0;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const std::size_t digit = kHexDigits.find(c);
        if (digit != std::string_view::npos) value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

}  // namespace morvanta
