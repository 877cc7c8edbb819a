// SPDX-License-Identifier: MIT
// Bytes kept in pages of their own, outside the heap, and given back to the system the moment
// they are freed: for the large passing buffers of one operation, which would otherwise leave
// the heap as large as their busiest moment for as long as the program runs.
#pragma once

#include <cstddef>
#include <new>
#include <string>

namespace morvanta {

/// Pages for `size` bytes, zero-filled; throws std::bad_alloc.
void* allocatePages(std::size_t size);
/// Gives back what allocatePages(size) returned.
void freePages(void* pages, std::size_t size) noexcept;

template <typename T>
struct PageAllocator {
    using value_type = T;

    PageAllocator() = default;
    template <typename U>
    PageAllocator(const PageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(allocatePages(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { freePages(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const PageAllocator<U>&) const noexcept {
        return true;
    }
};

/// Gives back to the system the heap pages that freed memory left unused. The allocator keeps
/// them otherwise, each in the arena of the thread that freed them, for as long as the program
/// runs: after a large day's cut, whose working sets (the names claimed, the files in flight)
/// are gone, that is a few hundred kilobytes.
void ReturnFreedMemory() noexcept;

/// A byte string in pages of its own. Reused (cleared, its room kept) rather than made anew,
/// since fresh pages cost a fault each the first time they are written.
using PageBytes = std::basic_string<char, std::char_traits<char>, PageAllocator<char>>;

}  // namespace morvanta
