// SPDX-License-Identifier: MIT
// The single-instance lock of the working folder.
#include "platform/qt/InstanceGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "platform/SafeFiles.h"
#include "platform/WorkingFolder.h"

namespace morvanta {
namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(20);

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Clears what stands at the lock's name and is no lock file of the user's: the entry itself
// goes (a link, a pipe, someone else's file), and a folder is moved aside under a name of its
// own. False when it cannot be cleared.
bool setAside(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    if (::rmdir(path.c_str()) == 0) return true;
    std::random_device random;
    const std::filesystem::path aside =
        path.parent_path() / (path.filename().string() + "." + std::to_string(random()) + ".in-the-way");
    if (::rename(path.c_str(), aside.c_str()) != 0) return false;
    std::fprintf(stderr, "A folder stood at the single-instance lock %s; it was moved to %s.\n", path.c_str(),
                 aside.c_str());
    return true;
}

}  // namespace

InstanceGuard::InstanceGuard(const WorkingFolder& folder) : path_(lockPath(folder)) {}

InstanceGuard::~InstanceGuard() {
    if (fd_ < 0) return;
    // Removed while still held: a copy that opened it meanwhile finds, once it has the lock,
    // that the name no longer leads to it, and makes the lock anew.
    struct stat mine {
    }, there{};
    if (::fstat(fd_, &mine) == 0 && ::lstat(path_.c_str(), &there) == 0 && sameFile(mine, there))
        ::unlink(path_.c_str());
    ::close(fd_);
}

std::filesystem::path InstanceGuard::lockPath(const WorkingFolder& folder) {
    return folder.path("Exec/.Morvanta.lock");
}

bool InstanceGuard::tryAcquire(int waitMs) {
    if (fd_ >= 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Without a lock the user is not locked out: no other copy is known to run, and the
    // start-up reports a missing folder itself.
    auto startWithout = [&](const char* why) {
        std::fprintf(stderr, "The single-instance lock %s %s; starting without it.\n", path_.c_str(), why);
        return true;
    };
    // In a folder another user planted the lock would be theirs to place.
    if (const std::string fault = PlantedFolderFault(path_.parent_path()); !fault.empty())
        return startWithout(("is not made: its folder is " + fault).c_str());
    for (int cleared = 0;;) {
        // Made private to the user: anyone who could open it could hold the lock themselves.
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st {};
        // A file of the user's that others may read is set aside too (a lock of an older copy):
        // a reader could hold the lock.
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
            (st.st_mode & 07777) != 0600) {
            const int err = errno;
            if (fd >= 0) ::close(fd);
            if (fd < 0 && err == ENOENT) return startWithout("cannot be made, its folder is missing");
            struct stat entry {};
            if (::lstat(path_.c_str(), &entry) != 0 && errno == ENOENT && fd < 0)
                return startWithout(("cannot be made: " + std::string(std::strerror(err))).c_str());
            // Something else stands at the name: a link, a pipe, a folder, someone else's file.
            if (++cleared > 8 || !setAside(path_)) return startWithout("is blocked by an entry that cannot be cleared");
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The copy that held it may have ended and removed the file meanwhile.
            struct stat there {};
            if (::lstat(path_.c_str(), &there) == 0 && sameFile(st, there)) {
                fd_ = fd;
                return true;
            }
            ::close(fd);
            continue;
        }
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) return startWithout("cannot be taken");
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kRetryPause);
    }
}

}  // namespace morvanta
