// SPDX-License-Identifier: MIT
#include "platform/SafeFiles.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cstdio>
#include <dirent.h>
#include <string_view>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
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

}  // namespace

std::size_t RemoveAbandonedTemporaries(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        const std::filesystem::path path = folder / entry->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

std::string describeEntry(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return kindOf(st.st_mode);
}

void linkOver(const std::filesystem::path& existing, const std::filesystem::path& target) {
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

NewFile::NewFile(std::filesystem::path target, Mode mode) : target_(std::move(target)), mode_(mode) {
    if (mode_ == Mode::Replace) {
        // A folder at the name would only fail the rename at the end, after all the writing.
        struct stat st {};
        if (::lstat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw folderInTheWay("replace", target_);
        for (int attempt = 0; attempt < kCreateAttempts && fd_ < 0; ++attempt) {
            written_ = temporaryBeside(target_);
            fd_ = ::open(written_.c_str(), kCreateFlags, 0644);
            if (fd_ < 0 && errno != EEXIST) throw IoError::fromErrno("create", show(target_));
        }
    } else {
        written_ = target_;
        for (int attempt = 0; attempt < kCreateAttempts && fd_ < 0; ++attempt) {
            fd_ = ::open(written_.c_str(), kCreateFlags, 0644);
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

void NewFile::discard() noexcept {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(written_.c_str());
}

void NewFile::commit(Old old) {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const IoError error = IoError::fromErrno("close", show(target_));
        ::unlink(written_.c_str());
        throw error;
    }
    if (mode_ != Mode::Replace) return;
    auto fail = [&](const std::string& operation) {
        const int err = errno;
        struct stat st {};
        const bool folder = ::lstat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        ::unlink(written_.c_str());
        if (folder) throw folderInTheWay(operation, target_);
        errno = err;
        throw IoError::fromErrno(operation, show(target_));
    };
    if (old != Old::RenamedOver && swapIn(old)) return;
    // The rename replaces the entry at the target, whatever it is: a link there is replaced
    // itself, and what it pointed to stays untouched.
    if (::rename(written_.c_str(), target_.c_str()) != 0) fail("replace");
}

bool NewFile::swapIn(Old old) {
    // The two entries trade names in one step, so the target is never missing; the old one,
    // now at the temporary name, is removed as an entry (a link goes, not what it points to).
    if (::renameat2(AT_FDCWD, written_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
        // Nothing at the target, or a file system that cannot exchange: the plain rename does.
        if (errno == ENOENT || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return false;
        const IoError error = IoError::fromErrno("replace", show(target_));
        ::unlink(written_.c_str());
        throw error;
    }
    struct stat st {};
    if (::lstat(written_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder put at the name since the file was begun: it goes back, the new file goes.
        ::renameat2(AT_FDCWD, written_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE);
        ::unlink(written_.c_str());
        throw folderInTheWay("replace", target_);
    }
    if (old == Old::SwappedRemovedLater)
        RemoveInBackground(written_);
    else
        ::unlink(written_.c_str());
    return true;
}

namespace {

// The one thread of RemoveInBackground, made at its first use; it finishes what waits before
// the program ends.
class BackgroundRemover {
public:
    ~BackgroundRemover() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    void remove(std::filesystem::path path) {
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(path));
            if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
        }
        wake_.notify_one();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            const std::filesystem::path path = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            ::unlink(path.c_str());
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::filesystem::path> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

void RemoveInBackground(std::filesystem::path path) {
    static BackgroundRemover remover;
    remover.remove(std::move(path));
}

// ---- reading ---------------------------------------------------------------------------------

int openForReading(const std::filesystem::path& path, ReadOrigin origin) {
    const bool own = origin == ReadOrigin::Own;
    // An outside file may be a link to anything: what it points to is looked at first, so that
    // no device is ever opened. The program's own file is opened without following a link, and
    // only someone who may make devices could put one there; either is checked after the open.
    if (!own) {
        struct stat before {};
        if (::stat(path.c_str(), &before) != 0) throw IoError::fromErrno("open", show(path));
        if (const std::string kind = kindOf(before.st_mode); !kind.empty())
            throw IoError("open", show(path), kind + " stands at that name, not a file");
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
    return fd;
}

int openOwnFileForWriting(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace morvanta
