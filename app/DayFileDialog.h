// SPDX-License-Identifier: MIT
// The Open Day File dialog: Qt's file dialog, and below its list the files of the folder on show
// whose names are no UTF-8, which Qt leaves out of its list, so that such a day file is found too.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

class QString;
class QWidget;

namespace morvanta {

/// Asks for a day file, starting in `folder`; nullopt when cancelled. The path as its bytes
/// stand on the disk.
std::optional<std::filesystem::path> ChooseDayFile(QWidget* parent, const QString& folder);

/// The regular files in `folder` whose names are no UTF-8, sorted by their bytes; none when the
/// folder cannot be read.
std::vector<std::filesystem::path> FilesNamedInNoUtf8(const std::filesystem::path& folder);

}  // namespace morvanta
