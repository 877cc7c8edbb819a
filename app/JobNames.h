// SPDX-License-Identifier: MIT
// How the window names a print job in its messages and progress display.
#pragma once

#include <cstdint>

#include <QString>

namespace morvanta {

/// "Job 0042".
QString JobName(std::uint16_t number);

}  // namespace morvanta
