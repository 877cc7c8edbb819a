// SPDX-License-Identifier: MIT
// A test-only LD_PRELOAD library, never linked into the program: it counts the operations that
// change files below one folder (opening for writing, writing, truncating, renaming, removing,
// and forcing a file or a folder to disk)
// and, as its environment asks, logs them, kills the process with SIGKILL instead of the Nth,
// or makes the Nth (or every one from the Nth on, as a full disk does) fail with ENOSPC.
//
//   MORVANTA_SHIM_ROOT=DIR      only operations on files below DIR (an absolute, real path) count
//   MORVANTA_SHIM_LOG=FILE      one line per operation, "N kind path", and "mark LABEL" lines
//   MORVANTA_SHIM_KILL_AT=N     SIGKILL instead of operation N
//   MORVANTA_SHIM_FAIL_AT=N     operation N fails with ENOSPC
//   MORVANTA_SHIM_FAIL_FROM=N   every operation from N on fails with ENOSPC
//
// Removing a file never fails (it frees space); opening for writing, writing, truncating,
// renaming and syncing do. A program may call morvanta_shim_mark(label) (found with dlsym) to label the
// log at a step of its own, and morvanta_shim_heal() to end the failures (space freed).
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Op { Open, Write, Truncate, Rename, Remove, Sync };

const char* opName(Op op) {
    switch (op) {
    case Op::Open: return "open";
    case Op::Write: return "write";
    case Op::Truncate: return "truncate";
    case Op::Rename: return "rename";
    case Op::Remove: return "remove";
    case Op::Sync: return "sync";
    }
    return "?";
}

struct Settings {
    char root[PATH_MAX] = {};
    std::size_t rootLength = 0;
    int logFd = -1;
    long killAt = 0;
    std::atomic<long> failAt{0};
    std::atomic<long> failFrom{0};
};

Settings settings;
pthread_once_t once = PTHREAD_ONCE_INIT;
pthread_mutex_t logLock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<long> counter{0};

long number(const char* name) {
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : 0;
}

void init() {
    if (const char* root = std::getenv("MORVANTA_SHIM_ROOT")) {
        std::snprintf(settings.root, sizeof settings.root, "%s", root);
        settings.rootLength = std::strlen(settings.root);
        while (settings.rootLength > 1 && settings.root[settings.rootLength - 1] == '/')
            settings.root[--settings.rootLength] = 0;
    }
    if (const char* log = std::getenv("MORVANTA_SHIM_LOG"))
        settings.logFd =
            static_cast<int>(syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    settings.killAt = number("MORVANTA_SHIM_KILL_AT");
    settings.failAt = number("MORVANTA_SHIM_FAIL_AT");
    settings.failFrom = number("MORVANTA_SHIM_FAIL_FROM");
}

const Settings& config() {
    pthread_once(&once, init);
    return settings;
}

void logLine(const char* line) {
    if (config().logFd < 0) return;
    pthread_mutex_lock(&logLock);
    syscall(SYS_write, settings.logFd, line, std::strlen(line));
    pthread_mutex_unlock(&logLock);
}

bool below(const char* path) {
    const Settings& s = config();
    if (s.rootLength == 0 || !path) return false;
    return std::strncmp(path, s.root, s.rootLength) == 0 && (path[s.rootLength] == '/' || path[s.rootLength] == 0);
}

// The absolute path of `path` taken relative to the folder `dirfd` (or the current folder).
bool absolute(int dirfd, const char* path, char* out, std::size_t size) {
    if (!path) return false;
    if (path[0] == '/') {
        const int n = std::snprintf(out, size, "%s", path);
        return n > 0 && static_cast<std::size_t>(n) < size;
    }
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base)) return false;
    } else {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n <= 0) return false;
        base[n] = 0;
    }
    const int n = std::snprintf(out, size, "%s/%s", base, path);
    return n > 0 && static_cast<std::size_t>(n) < size;
}

bool fdPath(int fd, char* out, std::size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, size - 1);
    if (n <= 0) return false;
    out[n] = 0;
    return true;
}

// Counts an operation on `path` (when it lies below the root); true when it is to fail.
bool counted(Op op, const char* path) {
    if (!below(path)) return false;
    const int saved = errno;
    // The number and its line in one step: operations of several threads are logged in the
    // order of their numbers.
    pthread_mutex_lock(&logLock);
    const long n = ++counter;
    if (config().logFd >= 0) {
        char line[PATH_MAX + 64];
        std::snprintf(line, sizeof line, "%ld %s %s\n", n, opName(op), path);
        syscall(SYS_write, settings.logFd, line, std::strlen(line));
    }
    pthread_mutex_unlock(&logLock);
    const Settings& s = config();
    if (s.killAt == n) kill(getpid(), SIGKILL);
    errno = saved;
    if (op == Op::Remove) return false;
    return s.failAt == n || (s.failFrom > 0 && n >= s.failFrom);
}

bool countedAt(Op op, int dirfd, const char* path) {
    char full[PATH_MAX];
    return absolute(dirfd, path, full, sizeof full) && counted(op, full);
}

bool countedFd(Op op, int fd) {
    char full[PATH_MAX];
    return fdPath(fd, full, sizeof full) && counted(op, full);
}

bool writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int failWith(int error) {
    errno = error;
    return -1;
}

}  // namespace

extern "C" {

void morvanta_shim_heal() {
    config();
    settings.failAt = 0;
    settings.failFrom = 0;
}

void morvanta_shim_mark(const char* label) {
    char line[256];
    std::snprintf(line, sizeof line, "mark %s\n", label);
    logLine(line);
}

#define MORVANTA_OPEN_WRAPPER(name, at)                                                      \
    int name(ARGS_##at) {                                                                    \
        mode_t mode = 0;                                                                     \
        if (flags & (O_CREAT | O_TMPFILE)) {                                                 \
            va_list args;                                                                    \
            va_start(args, flags);                                                           \
            mode = static_cast<mode_t>(va_arg(args, int));                                   \
            va_end(args);                                                                    \
        }                                                                                    \
        if (writes(flags) && countedAt(Op::Open, DIRFD_##at, path)) return failWith(ENOSPC); \
        static auto next = real<int (*)(PARAMS_##at)>(#name);                                \
        return next(CALL_##at);                                                              \
    }

#define ARGS_plain const char *path, int flags, ...
#define PARAMS_plain const char*, int, ...
#define CALL_plain path, flags, mode
#define DIRFD_plain AT_FDCWD
#define ARGS_at int dirfd, const char *path, int flags, ...
#define PARAMS_at int, const char*, int, ...
#define CALL_at dirfd, path, flags, mode
#define DIRFD_at dirfd

MORVANTA_OPEN_WRAPPER(open, plain)
MORVANTA_OPEN_WRAPPER(open64, plain)
MORVANTA_OPEN_WRAPPER(openat, at)
MORVANTA_OPEN_WRAPPER(openat64, at)

int __open_2(const char* path, int flags) {
    if (writes(flags) && countedAt(Op::Open, AT_FDCWD, path)) return failWith(ENOSPC);
    static auto next = real<int (*)(const char*, int)>("__open_2");
    return next(path, flags);
}

int __open64_2(const char* path, int flags) {
    if (writes(flags) && countedAt(Op::Open, AT_FDCWD, path)) return failWith(ENOSPC);
    static auto next = real<int (*)(const char*, int)>("__open64_2");
    return next(path, flags);
}

int creat(const char* path, mode_t mode) {
    if (countedAt(Op::Open, AT_FDCWD, path)) return failWith(ENOSPC);
    static auto next = real<int (*)(const char*, mode_t)>("creat");
    return next(path, mode);
}

int creat64(const char* path, mode_t mode) {
    if (countedAt(Op::Open, AT_FDCWD, path)) return failWith(ENOSPC);
    static auto next = real<int (*)(const char*, mode_t)>("creat64");
    return next(path, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    if (countedFd(Op::Write, fd)) return failWith(ENOSPC);
    static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    return next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    if (countedFd(Op::Write, fd)) return failWith(ENOSPC);
    static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return next(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    if (countedFd(Op::Write, fd)) return failWith(ENOSPC);
    static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    return next(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    if (countedFd(Op::Write, fd)) return failWith(ENOSPC);
    static auto next = real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return next(fd, iov, count);
}

int ftruncate(int fd, off_t length) {
    if (countedFd(Op::Truncate, fd)) return failWith(ENOSPC);
    static auto next = real<int (*)(int, off_t)>("ftruncate");
    return next(fd, length);
}

int ftruncate64(int fd, off_t length) {
    if (countedFd(Op::Truncate, fd)) return failWith(ENOSPC);
    static auto next = real<int (*)(int, off_t)>("ftruncate64");
    return next(fd, length);
}

int truncate(const char* path, off_t length) {
    if (countedAt(Op::Truncate, AT_FDCWD, path)) return failWith(ENOSPC);
    static auto next = real<int (*)(const char*, off_t)>("truncate");
    return next(path, length);
}

int fsync(int fd) {
    if (countedFd(Op::Sync, fd)) return failWith(ENOSPC);
    static auto next = real<int (*)(int)>("fsync");
    return next(fd);
}

int fdatasync(int fd) {
    if (countedFd(Op::Sync, fd)) return failWith(ENOSPC);
    static auto next = real<int (*)(int)>("fdatasync");
    return next(fd);
}

int rename(const char* from, const char* to) {
    if (countedAt(Op::Rename, AT_FDCWD, to)) return failWith(ENOSPC);
    static auto next = real<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    if (countedAt(Op::Rename, toDir, to)) return failWith(ENOSPC);
    static auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (countedAt(Op::Rename, toDir, to)) return failWith(ENOSPC);
    static auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return next(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
    countedAt(Op::Remove, AT_FDCWD, path);
    static auto next = real<int (*)(const char*)>("unlink");
    return next(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
    countedAt(Op::Remove, dirfd, path);
    static auto next = real<int (*)(int, const char*, int)>("unlinkat");
    return next(dirfd, path, flags);
}

int remove(const char* path) {
    countedAt(Op::Remove, AT_FDCWD, path);
    static auto next = real<int (*)(const char*)>("remove");
    return next(path);
}

}  // extern "C"
