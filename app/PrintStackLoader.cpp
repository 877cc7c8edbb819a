// SPDX-License-Identifier: MIT
// The print module is carried inside the program file (PrintStackImage.cpp) and loaded from an
// anonymous in-memory file: no path outside the program is trusted to hold code, and a copy of
// the program, such as the working folder's Exec/Morvanta.EXE, prints as well as the original.
#include "app/PrintStackLoader.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

extern "C" const unsigned char morvanta_print_stack_image[];
extern "C" const unsigned char morvanta_print_stack_image_end[];

namespace morvanta {
namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("The print module cannot be loaded: " + what);
}

PrintStack* load() {
    const int fd = ::memfd_create("morvanta-print", MFD_CLOEXEC);
    if (fd < 0) fail(std::string("no in-memory file: ") + std::strerror(errno));
    const unsigned char* at = morvanta_print_stack_image;
    while (at < morvanta_print_stack_image_end) {
        const ssize_t written = ::write(fd, at, static_cast<std::size_t>(morvanta_print_stack_image_end - at));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = errno;
            ::close(fd);
            fail(std::string("the in-memory file cannot be written: ") + std::strerror(error));
        }
        at += written;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);  // the module's mappings keep the file
    if (!module) fail(::dlerror());
    auto* entry = reinterpret_cast<PrintStack* (*)()>(::dlsym(module, "morvanta_print_stack"));
    if (!entry) fail("it has no entry point");
    return entry();
}

}  // namespace

PrintStack& printStack() {
    static std::mutex mutex;
    static PrintStack* stack = nullptr;
    const std::lock_guard lock(mutex);
    if (!stack) stack = load();
    return *stack;
}

}  // namespace morvanta
