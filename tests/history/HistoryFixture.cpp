// SPDX-License-Identifier: MIT
#include "tests/history/HistoryFixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/DataFileBytes.h"

namespace morvanta::test {
namespace {

// Makes report text from a seeded generator and this pool of names, wraps it into a day data file,
// and reads files back as raw bytes. The pool holds near matches on purpose to the eye: whole
// names inside longer ones, punctuation, and code page 437 letters, where 0x82 and 0x90 are the
// small and capital form of one letter.
const char* const kNames[] = {
    "Silver Tide",  "O'Brien",   "Caf\x82 Noir", "CAF\x90 NOIR", "Run Away", "Runaway Bride", "Tidewater",
    "J. Velasquez", "Blue-Moon", "Mr. X",        "Silver",       "Tide",     "Dark Horse",    "\x8Erik's Gold",
};

}  // namespace

std::string MadeUpDayText(unsigned seed, int reports, const std::vector<std::string>& extra) {
    std::uint64_t state = seed * 2654435761u + 1;
    const auto next = [&] {
        // A linear congruential step modulo 2^64. The shift keeps the upper 31 bits, because the
        // low bits of such a generator repeat after short periods.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state >> 33);
    };
    std::string text = "lines before the first report\r\n";
    for (int r = 0; r < reports; ++r) {
        const char* tracks[] = {"Aqu", "Bel", "GPx", "Sar"};
        // The form feed is a literal of its own: joined to the next one, the escape would swallow
        // the "Da" of "Daily" as hex digits.
        text +=
            "\x0C"
            "Daily Report @E" +
            std::to_string(10 + r) + tracks[r % 4] + " page 1\r\n";
        // These lines come before the report's first race header.
        if (r == 0)
            for (const std::string& line : extra) text += line + "\r\n";
        for (int race = 1; race <= 3; ++race) {
            text += "  Race " + std::to_string(race) +
                    "    Track   6.0f Dirt                  ID: " + std::to_string(1000 + race) + "\r\n";
            for (int l = 0; l < 6; ++l) {
                const unsigned n = next() % (sizeof kNames / sizeof *kNames);
                const unsigned m = next() % (sizeof kNames / sizeof *kNames);
                text += "  " + std::to_string(next() % 90) + " \xB3" + kNames[n] + "\xB3 (" + kNames[m] + ") " +
                        std::to_string(next() % 9) + "-" + std::to_string(next() % 5) + "\r\n";
            }
            text += "\r\n";
        }
    }
    return text;
}

void WriteDayFile(const std::filesystem::path& path, const std::string& text, std::uint16_t dayNumber) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = dataFile(text, dayNumber);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open sets the same state, so this one check covers it as well.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators skip no whitespace. A file that cannot be opened gives an empty
    // string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace morvanta::test
