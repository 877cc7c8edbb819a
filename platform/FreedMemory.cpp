// SPDX-License-Identifier: MIT
#include "platform/FreedMemory.h"

#include <malloc.h>

namespace morvanta {

void ReturnFreedMemory() noexcept {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

}  // namespace morvanta
