// SPDX-License-Identifier: MIT
// Whether a file may hold code the program runs: ownership and write permission, as the system
// reports them.
#include "platform/OwnCode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morvanta {
namespace {

bool ownedByUserOrRoot(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

// Write permission for the group counts too, even if the user is its only member: 0664 & 0022
// leaves 0020, so the file is refused, while 0644 leaves 0 and passes.
bool othersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

}  // namespace

std::filesystem::path RunningProgramFile() { return std::filesystem::read_symlink("/proc/self/exe"); }

std::string WhyNotOwnCode(const std::filesystem::path& file) {
    struct stat st {};
    // lstat reports on the entry itself, so the owner of a link is known before the link is
    // followed.
    if (::lstat(file.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) {
        if (!ownedByUserOrRoot(st)) return "it is a link another user made";
        // Overwrites st with what the link finally leads to, so the checks below judge that file
        // and not the link.
        if (::stat(file.c_str(), &st) != 0) return std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (!ownedByUserOrRoot(st)) return "it belongs to another user";
    if (othersMayWrite(st)) return "other users can write to it";
    return {};
}

std::string WhyNotOwnFolder(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (!ownedByUserOrRoot(st)) return "it belongs to another user";
    // The sticky bit makes no difference here: a folder with mode 1777 is refused.
    if (othersMayWrite(st)) return "other users can write in it";
    return {};
}

}  // namespace morvanta
