// SPDX-License-Identifier: MIT
// Temporary folders of the tests, made one way: under the system's temporary folder, mode 0700,
// with an unpredictable name.
#pragma once

#include <filesystem>
#include <string>

namespace morvanta::test {

/// A fresh, empty temporary folder whose name begins with `prefix`; throws std::system_error.
std::filesystem::path makeTempFolder(const std::string& prefix);

/// A fresh temporary folder (its path made canonical), removed with everything in it when the
/// object goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace morvanta::test
