// SPDX-License-Identifier: MIT
// The print module is a shared library in a folder beside the program's real file (the link
// Exec/Morvanta.EXE leads there), loaded by that absolute path: never from the working folder,
// and only when no other user could have put it there or can change it.
#include "app/PrintStackLoader.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/OwnCode.h"

namespace morvanta {
namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("The print module cannot be loaded: " + what);
}

PrintStack* load() {
    std::error_code error;
    const std::filesystem::path beside = RunningProgramFile().parent_path() / kPrintModuleFile;
    // The built tree's test programs have a link to the module's folder beside them.
    const std::filesystem::path module = std::filesystem::canonical(beside, error);
    if (error) fail(beside.string() + ": " + error.message());
    if (const std::string why = WhyNotOwnCode(module); !why.empty()) fail(module.string() + ": " + why);
    // Whoever may write in the module's folder or the one above it could put another there.
    for (const std::filesystem::path& folder : {module.parent_path(), module.parent_path().parent_path()})
        if (const std::string why = WhyNotOwnFolder(folder); !why.empty()) fail(folder.string() + ": " + why);
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) fail(::dlerror());
    auto* entry = reinterpret_cast<PrintStack* (*)()>(::dlsym(handle, "morvanta_print_stack"));
    if (!entry) fail(module.string() + " has no entry point");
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
