// SPDX-License-Identifier: MIT
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace morvanta::test {

// Creates folders with mkdtemp, which fills in the pattern's six X's in place, so the same string
// is then the path; TempDir ties such a folder to an object's lifetime.
std::filesystem::path makeTempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    return pattern;
}

TempDir::TempDir(const std::string& prefix) : path_(std::filesystem::canonical(makeTempFolder(prefix + "-"))) {}

TempDir::~TempDir() {
    // With an error code remove_all reports a failed removal without throwing a filesystem error,
    // which must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace morvanta::test
