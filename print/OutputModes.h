// SPDX-License-Identifier: MIT
// The eight output modes: four through the system printer, four as raw PCL.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace morvanta {

/// Five spaces, the name, spaces up to 29 characters.
extern const std::array<std::string, 8> OutputModeNames;

/// J, I, H, G for mode mod 4 = 0, 1, 2, 3.
char LayoutLetter(int mode);

/// Modes 4..7 print as PCL.
inline bool IsPclMode(int mode) { return mode >= 4 && mode <= 7; }

/// The mode spinner's position: 7 − mode.
inline int SpinnerPosition(int mode) { return 7 - mode; }

/// The flags word: the mode in bits 0-2, legal in bit 3, duplex in bit 4.
std::uint16_t FlagsWord(int mode, bool legal, bool duplex);

struct OutputState {
    int mode = 2;
    bool legal = false;
    bool duplex = false;
};

/// The state the flags word of the options file restores at start-up.
OutputState OutputStateFromFlags(std::uint16_t flags);

}  // namespace morvanta
