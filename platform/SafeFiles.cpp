// SPDX-License-Identifier: MIT
#include "platform/SafeFiles.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <string_view>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/IoError.h"

namespace morvanta {
namespace {

// A name planted again and again between the removal and the create gives up after this many.
constexpr int kCreateAttempts = 8;
constexpr std::size_t kRandomLength = 8;

std::string show(const std::filesystem::path& path) { return path.string(); }

std::string kindOf(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

IoError folderInTheWay(const std::string& operation, const std::filesystem::path& path) {
    return IoError(operation, show(path), "a folder stands at that name");
}

std::string randomLetters() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLength];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device());
    }
    std::string letters;
    for (const unsigned char b : bytes) letters += kAlphabet[b % (sizeof kAlphabet - 1)];
    return letters;
}

// The hidden temporary name of a replace: in the target's folder (one rename), never a name a
// report could carry, and not known in advance.
std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    return target.parent_path() / ("." + target.filename().string() + "." + randomLetters() + ".partial");
}

constexpr std::string_view kTemporarySuffix = ".partial";

// ".NAME.xxxxxxxx.partial", as temporaryBeside() makes it.
bool isTemporaryName(std::string_view name) {
    const std::size_t tail = 1 + kRandomLength + kTemporarySuffix.size();
    if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(kTemporarySuffix)) return false;
    const std::string_view letters = name.substr(name.size() - tail + 1, kRandomLength);
    if (name[name.size() - tail] != '.') return false;
    for (const char c : letters)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// The mark a replace's temporary carries, so the sweep of leftovers takes it by more than its
// name: a file of the user's that happens to be named alike carries none.
constexpr const char* kTemporaryMark = "user.morvanta.temporary";

}  // namespace

std::size_t RemoveAbandonedTemporaries(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    if (!PlantedFolderFault(folder).empty()) return 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        const std::filesystem::path path = folder / entry->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        char mark = 0;
        if (::lgetxattr(path.c_str(), kTemporaryMark, &mark, 1) != 1) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

std::string sizeFault(const std::filesystem::path& path, std::uintmax_t largest) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::string fault;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<std::uintmax_t>(st.st_size) > largest)
            fault = "it is larger than a report can be (" + std::to_string(st.st_size) + " bytes)";
        else if (st.st_size > 0 && ::lseek(fd, 0, SEEK_HOLE) < st.st_size)
            fault = "it is a sparse file, not a report";
    }
    ::close(fd);
    return fault;
}

std::string describeEntry(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return kindOf(st.st_mode);
}

void linkOver(const std::filesystem::path& existing, const std::filesystem::path& target) {
    RefusePlantedFolder("link", target);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw folderInTheWay("link", target);
    std::filesystem::path hidden;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        hidden = temporaryBeside(target);
        if (::link(existing.c_str(), hidden.c_str()) == 0) break;
        if (errno != EEXIST) throw IoError::fromErrno("link", show(existing));
        hidden.clear();
    }
    if (hidden.empty()) throw IoError("link", show(target), "its name is taken again each time it is freed");
    if (::rename(hidden.c_str(), target.c_str()) != 0) {
        const IoError error = IoError::fromErrno("rename", show(target));
        ::unlink(hidden.c_str());
        throw error;
    }
}

// ---- NewFile ---------------------------------------------------------------------------------

namespace {

// Forces the entries of `folder` to disk: what a rename or a create changed there.
void syncFolder(const std::filesystem::path& folder, const std::filesystem::path& file) {
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw IoError::fromErrno("sync", show(file));
    const bool synced = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!synced) {
        errno = err;
        throw IoError::fromErrno("sync", show(file));
    }
}

}  // namespace

NewFile::NewFile(std::filesystem::path target, Mode mode, Durable durable, unsigned permissions)
    : target_(std::move(target)), mode_(mode), durable_(durable) {
    const auto perms = static_cast<mode_t>(permissions);
    RefusePlantedFolder(mode_ == Mode::Replace ? "replace" : "create", target_);
    if (mode_ == Mode::Replace) {
        // A folder at the name would only fail the rename at the end, after all the writing.
        struct stat st {};
        if (::lstat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw folderInTheWay("replace", target_);
        for (int attempt = 0; attempt < kCreateAttempts && fd_ < 0; ++attempt) {
            written_ = temporaryBeside(target_);
            fd_ = ::open(written_.c_str(), kCreateFlags, perms);
            if (fd_ < 0 && errno != EEXIST) throw IoError::fromErrno("create", show(target_));
        }
        // Where the file system keeps no marks, a leftover is only never swept.
        if (fd_ >= 0) ::fsetxattr(fd_, kTemporaryMark, "1", 1, 0);
    } else {
        written_ = target_;
        for (int attempt = 0; attempt < kCreateAttempts && fd_ < 0; ++attempt) {
            fd_ = ::open(written_.c_str(), kCreateFlags, perms);
            if (fd_ >= 0) break;
            if (errno != EEXIST) throw IoError::fromErrno("create", show(target_));
            // Something stands at the name: a file of an earlier run, or a planted link, pipe
            // or device. The entry itself goes; what it points to is never touched.
            struct stat st {};
            if (::lstat(written_.c_str(), &st) != 0) {
                if (errno == ENOENT) continue;
                throw IoError::fromErrno("create", show(target_));
            }
            if (S_ISDIR(st.st_mode)) throw folderInTheWay("create", target_);
            if (::unlink(written_.c_str()) != 0 && errno != ENOENT) throw IoError::fromErrno("create", show(target_));
        }
    }
    if (fd_ < 0) throw IoError("create", show(target_), "its name is taken again each time it is freed");
}

NewFile::~NewFile() { discard(); }

std::filesystem::path NewFile::descriptorPath() const {
    return std::filesystem::path("/proc/self/fd") / std::to_string(fd_);
}

void NewFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError::fromErrno("write", show(target_));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void NewFile::setPermissions(unsigned permissions) {
    if (::fchmod(fd_, static_cast<mode_t>(permissions)) != 0) throw IoError::fromErrno("write", show(target_));
}

void NewFile::discard() noexcept {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(written_.c_str());
}

void NewFile::commit() {
    if (fd_ < 0) return;
    const bool durable = durable_ == Durable::Yes;
    if (durable && ::fsync(fd_) != 0) {
        const IoError error = IoError::fromErrno("sync", show(target_));
        discard();
        throw error;
    }
    struct stat mine {};
    ::fstat(fd_, &mine);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const IoError error = IoError::fromErrno("close", show(target_));
        ::unlink(written_.c_str());
        throw error;
    }
    if (mode_ == Mode::Replace) {
        // Whoever may write the folder can put another entry at the hidden name while the file
        // is written; that entry is theirs, neither renamed to the target nor removed.
        struct stat there {};
        if (::lstat(written_.c_str(), &there) != 0 || there.st_dev != mine.st_dev || there.st_ino != mine.st_ino)
            throw IoError("replace", show(target_), "the file being written was replaced by another entry");
        // The rename replaces the entry at the target, whatever it is: a link there is
        // replaced itself, and what it pointed to stays untouched.
        if (::rename(written_.c_str(), target_.c_str()) != 0) {
            const int err = errno;
            struct stat st {};
            const bool folder = ::lstat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            ::unlink(written_.c_str());
            if (folder) throw folderInTheWay("replace", target_);
            errno = err;
            throw IoError::fromErrno("replace", show(target_));
        }
    }
    if (durable) syncFolder(target_.parent_path(), target_);
}

unsigned PermissionsFrom(const std::filesystem::path& source) {
    struct stat st {};
    const unsigned given = ::stat(source.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode) : 0600u;
    return NewFile::kOwnPermissions & given;
}

// ---- reading ---------------------------------------------------------------------------------

namespace {

bool ownedByUserOrRoot(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

}  // namespace

std::string PlantedFolderFault(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    struct stat entry {};
    if (::lstat(folder.c_str(), &entry) != 0 || ownedByUserOrRoot(entry)) return {};
    if (S_ISLNK(entry.st_mode)) return "a symbolic link of another user";
    if (!S_ISDIR(entry.st_mode)) return {};
    struct stat above {};
    const std::filesystem::path parent = folder.has_parent_path() ? folder.parent_path() : std::filesystem::path(".");
    if (::stat(parent.c_str(), &above) == 0 && above.st_uid == ::geteuid())
        return "a folder of another user in a folder of yours";
    return {};
}

void RefusePlantedFolder(const std::string& operation, const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    if (const std::string fault = PlantedFolderFault(folder); !fault.empty())
        throw IoError(operation, show(file),
                      "its folder " + folder.filename().string() + " is " + fault +
                          ", so Morvanta neither writes nor reads files there");
}

int openForReading(const std::filesystem::path& path, ReadOrigin origin) {
    RefusePlantedFolder("open", path);
    const bool own = origin == ReadOrigin::Own;
    // An outside file may be a link to anything: what it points to is looked at first, so that
    // no device is ever opened. The program's own file is opened without following a link, and
    // only someone who may make devices could put one there; either is checked after the open.
    struct stat before {};
    if (!own) {
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) != 0) throw IoError::fromErrno("open", show(path));
        if (S_ISLNK(entry.st_mode) && !ownedByUserOrRoot(entry))
            throw IoError("open", show(path), "a symbolic link of another user stands at that name");
        if (::stat(path.c_str(), &before) != 0) throw IoError::fromErrno("open", show(path));
        if (const std::string kind = kindOf(before.st_mode); !kind.empty())
            throw IoError("open", show(path), kind + " stands at that name, not a file");
        if (!ownedByUserOrRoot(before)) throw IoError("open", show(path), "the file belongs to another user");
    }
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (own ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        if (own && errno == ELOOP) throw IoError("open", show(path), "a symbolic link stands at that name, not a file");
        throw IoError::fromErrno("open", show(path));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const IoError error = IoError::fromErrno("open", show(path));
        ::close(fd);
        throw error;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError("open", show(path), kindOf(st.st_mode) + " stands at that name, not a file");
    }
    // The file opened is the one looked at, not one put at the name meanwhile.
    if (!own && (st.st_dev != before.st_dev || st.st_ino != before.st_ino)) {
        ::close(fd);
        throw IoError("open", show(path), "the file was replaced while it was opened");
    }
    return fd;
}

}  // namespace morvanta
