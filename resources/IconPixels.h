// SPDX-License-Identifier: MIT
// The icon's renderings as pixels, made from the drawing at build time.
#pragma once

#include <cstdint>
#include <span>

namespace morvanta {

/// One rendering: `size` x `size` pixels, 0xAARRGGBB (not premultiplied), row by row.
struct IconImage {
    int size;
    const std::uint32_t* pixels;
};

/// The renderings the window icon is made of, smallest first.
std::span<const IconImage> IconImages();

}  // namespace morvanta
