// SPDX-License-Identifier: MIT
// The output modes' names, layout letters and the flags word that keeps the mode between runs.
#include "print/OutputModes.h"

namespace morvanta {
namespace {

std::string modeName(const char* name) {
    std::string text = "     ";
    text += name;
    // Pads to the fixed width, but would also cut a name longer than 24 characters.
    text.resize(29, ' ');
    return text;
}

}  // namespace

const std::array<std::string, 8> OutputModeNames = {
    modeName("WIN Portrait 9pt"),  modeName("WIN  *reserved*"),   modeName("WIN Portrait 7pt"),
    modeName("WIN Landscape 7pt"), modeName("PCL Portrait 10pt"), modeName("PCL  *reserved*"),
    modeName("PCL Portrait 6pt"),  modeName("PCL Landscape 6pt"),
};

char LayoutLetter(int mode) {
    static constexpr char kLetters[] = {'J', 'I', 'H', 'G'};
    // The added 4 keeps a negative mode's index in 0 to 3: -1 gives 3, G.
    return kLetters[((mode % 4) + 4) % 4];
}

std::uint16_t FlagsWord(int mode, bool legal, bool duplex) {
    // Masked so that the mode cannot reach the flag bits; mode 6 with both flags gives 6 + 8 + 16
    // = 30.
    return static_cast<std::uint16_t>((mode & 7) | (legal ? 1 << 3 : 0) | (duplex ? 1 << 4 : 0));
}

OutputState OutputStateFromFlags(std::uint16_t flags) {
    OutputState state;
    // Bits above 4 are ignored; the mask keeps the mode a valid index into OutputModeNames.
    state.mode = flags & 7;
    state.legal = (flags & (1 << 3)) != 0;
    state.duplex = (flags & (1 << 4)) != 0;
    return state;
}

}  // namespace morvanta
