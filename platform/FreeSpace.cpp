// SPDX-License-Identifier: MIT
#include "platform/FreeSpace.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/IoError.h"

namespace morvanta {
namespace {

// Asks the file system how much room a folder has, and throws an IoError before an operation
// starts if its bytes or files would cut into a fixed reserve. The message gives the needed and
// free amounts in readable units.
std::string sizeText(std::uintmax_t bytes) {
    char text[64];
    // Below 1 MB the size is rounded up to whole KB, so 1 byte reads as 1 KB and 1025 bytes as 2
    // KB.
    if (bytes >= 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    else
        std::snprintf(text, sizeof text, "%ju KB", (bytes + 1023) / 1024);
    return text;
}

}  // namespace

FreeRoom FreeRoomAt(const std::filesystem::path& folder) {
    struct statvfs st {};
    FreeRoom room;
    if (::statvfs(folder.c_str(), &st) != 0) {
        // When the query fails the room counts as unlimited, so a failed query alone does not stop
        // the operation.
        room.bytes = std::numeric_limits<std::uintmax_t>::max();
        return room;
    }
    // f_bavail counts blocks of f_frsize bytes; widening comes before the multiplication.
    room.bytes = static_cast<std::uintmax_t>(st.f_bavail) * st.f_frsize;
    // A file system that counts no files (f_files 0) has no limit on them.
    room.filesCounted = st.f_files != 0;
    room.files =
        room.filesCounted ? static_cast<std::uintmax_t>(st.f_favail) : std::numeric_limits<std::uintmax_t>::max();
    return room;
}

void RequireRoom(const std::filesystem::path& folder, std::uintmax_t bytes, std::uintmax_t files,
                 const std::string& operation, const std::string& file, const std::string& what) {
    const FreeRoom room = FreeRoomAt(folder);
    const std::string noSpace = std::strerror(ENOSPC);
    // The reserve is compared first because the subtraction is unsigned: 4 free less a reserve of
    // 10 would wrap to a huge number and pass.
    if (room.bytes < kReserveBytes || room.bytes - kReserveBytes < bytes)
        throw IoError(
            operation, file,
            noSpace + ": " + what + " would need " + sizeText(bytes) + ", and " + sizeText(room.bytes) + " are free");
    if (room.filesCounted && (room.files < kReserveFiles || room.files - kReserveFiles < files))
        throw IoError(operation, file,
                      noSpace + ": " + what + " would need more files than the " + std::to_string(room.files) +
                          " the file system has free");
}

}  // namespace morvanta
