// SPDX-License-Identifier: MIT
// Loads the print module from beside the program's real file, at the first call.
#pragma once

#include "printstack/PrintStack.h"

namespace morvanta {

/// The print module's file, relative to the program's folder.
inline constexpr const char* kPrintModuleFile = "modules/morvanta-print.so";

/// The print stack; loaded on the first call, from the GUI thread. Throws std::runtime_error
/// saying why when the module cannot be loaded; a later call tries again.
PrintStack& printStack();

}  // namespace morvanta
