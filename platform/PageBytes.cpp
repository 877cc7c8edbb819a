// SPDX-License-Identifier: MIT
#include "platform/PageBytes.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace morvanta {
namespace {

// Rounds up to whole pages for both mapping and unmapping, so the two lengths agree: with
// 4096-byte pages, 1 gives 4096 and 4097 gives 8192.
std::size_t wholePages(std::size_t size) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

}  // namespace

void* allocatePages(std::size_t size) {
    // mmap refuses a length of zero, so an empty request takes one page; freePages makes the same
    // substitution.
    if (size == 0) size = 1;
    void* pages = ::mmap(nullptr, wholePages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return pages;
}

void freePages(void* pages, std::size_t size) noexcept {
    if (pages) ::munmap(pages, wholePages(size == 0 ? 1 : size));
}

void ReturnFreedMemory() noexcept {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

}  // namespace morvanta
