// SPDX-License-Identifier: MIT
// The texts compiled into the program, written out to files of the working folder.
#pragma once

#include <filesystem>
#include <string>

namespace morvanta {

/// Copies the resource ":/<name>" to `path`, replacing the file in one step. Throws IoError
/// when the resource is missing or the file cannot be written.
void ResourceToFile(const std::string& name, const std::filesystem::path& path);

}  // namespace morvanta
