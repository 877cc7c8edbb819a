// SPDX-License-Identifier: MIT
// The settings of the four PCL layout letters.
#include "print/PclLayout.h"

namespace morvanta {
namespace {

// Landscape G at 16.67 characters an inch, two groups a sheet; portrait H small, I and J large.
constexpr PclLetter kLetters[] = {
    {'G', true, 16.67, 8.50, 90, 90, 180, 4050, 720, 5670},
    {'H', false, 16.67, 8.50, 120, 156, 1080, 0, 1080, 0},
    {'I', false, 12.00, 10.00, 105, 135, 540, 0, 540, 0},
    {'J', false, 12.00, 10.00, 90, 117, 540, 0, 540, 0},
};

}  // namespace

const PclLetter* FindPclLetter(char letter) noexcept {
    for (const PclLetter& settings : kLetters)
        if (settings.letter == letter) return &settings;
    return nullptr;
}

}  // namespace morvanta
