// SPDX-License-Identifier: MIT
#include "tests/support/Programs.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace morvanta::test {
namespace {

// Runs args with standard output to `outFd` (or /dev/null when -1).
int spawn(const std::vector<std::string>& args, int outFd) {
    // These pointers borrow the strings of `args` and are gathered before the fork, so the child
    // only has to open, redirect and exec. The closing null marks the end of the list for execvp.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Standard error is not redirected, so what the child reports there still shows among the
        // test's own messages.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(outFd >= 0 ? outFd : null, 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal that interrupts the wait does not end it; any other failure gives -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runProgram(const std::vector<std::string>& args) { return spawn(args, -1); }

std::string captureProgram(const std::vector<std::string>& args, int* status) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    std::string out;
    // The child writes while this thread reads, so a long output cannot fill the pipe.
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
    });
    // spawn returns only after the child has ended. The write end must then be closed here too,
    // before the join: while it is open the reader never sees the end of the pipe.
    const int rc = spawn(args, fds[1]);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    if (status) *status = rc;
    return out;
}

std::string pdfText(const std::filesystem::path& pdf, int page) {
    std::vector<std::string> args = {"pdftotext", "-layout", "-enc", "UTF-8"};
    // Page 3 adds "-f 3 -l 3"; page 0 adds nothing, so the whole document is read.
    if (page > 0) args.insert(args.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    args.insert(args.end(), {pdf.string(), "-"});
    int status = 0;
    std::string text = captureProgram(args, &status);
    return status == 0 ? text : std::string();
}

std::string pdfPaper(const std::filesystem::path& pdf) {
    int status = 0;
    const std::string info = captureProgram({"pdfinfo", pdf.string()}, &status);
    const std::size_t at = info.find("Page size:");
    if (status != 0 || at == std::string::npos) return {};
    const std::size_t from = info.find_first_not_of(' ', at + 10);
    const std::size_t to = info.find(" pts", from);
    return to == std::string::npos ? std::string() : info.substr(from, to - from);
}

}  // namespace morvanta::test
