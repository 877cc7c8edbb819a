// SPDX-License-Identifier: MIT
// Loads the print module the program file carries, at the first call.
#pragma once

#include "printstack/PrintStack.h"

namespace morvanta {

/// The print stack; loaded on the first call, from the GUI thread. Throws std::runtime_error
/// saying why when the module cannot be loaded; a later call tries again.
PrintStack& printStack();

}  // namespace morvanta
