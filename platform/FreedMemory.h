// SPDX-License-Identifier: MIT
// Giving freed heap memory back to the system after an operation that needed much of it.
#pragma once

namespace morvanta {

/// Gives back to the system the heap pages that freed memory left unused. The allocator keeps
/// them otherwise, each in the arena of the thread that freed them, for as long as the program
/// runs: after a large day's cut, whose working sets (the names claimed, the files in flight)
/// are gone, that is a few hundred kilobytes.
void ReturnFreedMemory() noexcept;

}  // namespace morvanta
