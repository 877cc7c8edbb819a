// SPDX-License-Identifier: MIT
// What the file system holding a folder has left: free space and free files (inodes). An
// operation whose input asks for more than that (a data file whose header lies about its
// length) stops with one clear error before it fills the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace morvanta {

struct FreeRoom {
    std::uintmax_t bytes = 0;  ///< free to an unprivileged user
    std::uintmax_t files = 0;  ///< free files, when the file system counts them
    bool filesCounted = false;
};

/// The free room of the file system that holds `folder`; nothing is known (everything counts
/// as free) when it cannot be asked.
FreeRoom FreeRoomAt(const std::filesystem::path& folder);

/// Throws IoError (`operation` on `file`, "No space left on device: ...") unless `bytes` more
/// bytes and `files` more files fit on the file system of `folder` with `reserveBytes` and
/// `reserveFiles` to spare; `what` names what would need the room ("the report text").
void RequireRoom(const std::filesystem::path& folder, std::uintmax_t bytes, std::uintmax_t files,
                 const std::string& operation, const std::string& file, const std::string& what);

/// Room kept free for what the program must still write after an operation: its options, the
/// job counter, a print file.
constexpr std::uintmax_t kReserveBytes = 64 * 1024;
constexpr std::uintmax_t kReserveFiles = 16;

}  // namespace morvanta
