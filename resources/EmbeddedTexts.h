// SPDX-License-Identifier: MIT
// The texts compiled into the program: the help texts ":/A", ":/X", ":/E", ":/B" and the sample
// schedule ":/Z", as code page 437 bytes with CR LF line ends.
#pragma once

namespace morvanta {

/// Registers the embedded texts with Qt's resource system; call once at start, before the first
/// one is read. Needed because they live in a static library.
void InitEmbeddedTexts();

}  // namespace morvanta
