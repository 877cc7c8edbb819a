// SPDX-License-Identifier: MIT
// The floor for the intake and print timings: a plain buffered loop that reads a file and
// writes its bytes to each of the output files, with no work on the bytes at all.
//
//   bench_floor_copy INPUT OUTPUT...
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_floor_copy INPUT OUTPUT...\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        std::fprintf(stderr, "bench_floor_copy: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::vector<int> outs;
    for (int i = 2; i < argc; ++i) {
        const int fd = ::open(argv[i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "bench_floor_copy: %s: %s\n", argv[i], std::strerror(errno));
            return 1;
        }
        outs.push_back(fd);
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(stderr, "bench_floor_copy: %s: %s\n", argv[1], std::strerror(errno));
            return 1;
        }
        if (n == 0) break;
        for (const int fd : outs) {
            if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) {
                std::fprintf(stderr, "bench_floor_copy: write: %s\n", std::strerror(errno));
                return 1;
            }
        }
    }
    for (const int fd : outs)
        if (::close(fd) != 0) return 1;
    ::close(in);
    return 0;
}
