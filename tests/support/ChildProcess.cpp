// SPDX-License-Identifier: MIT
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/IoError.h"

namespace morvanta::test {
namespace {

// Forks, takes the requested limits in the child, runs the body there and brings the outcome back
// as an exit code. Ownership of the tree is handed over before the fork, while the process is
// still root. The child exits with 0, 1 or 2 for how the body ended and with 4 when a limit could
// not be set, which the parent turns into an exception. What the body changes in memory stays in
// the child.
constexpr uid_t kNobody = 65534;

void chownAll(const std::filesystem::path& tree) {
    // The iterator below does not yield the tree's own root, so it is handled here; lchown changes
    // a link itself, not its target.
    if (::lchown(tree.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown failed");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree))
        if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown failed");
}

}  // namespace

ChildResult RunInChild(const ChildLimits& limits, const std::function<void()>& body) {
    const bool dropRoot = limits.unprivileged && ::geteuid() == 0;
    if (dropRoot && !limits.chownTree.empty()) chownAll(limits.chownTree);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int code = 0;
        try {
            if (limits.fileSizeLimit > 0) {
                std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
                const rlimit limit{static_cast<rlim_t>(limits.fileSizeLimit),
                                   static_cast<rlim_t>(limits.fileSizeLimit)};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(4);
            }
            // Groups have to go before the user id, since giving up root takes away the right to
            // change them.
            if (dropRoot && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                             ::setresuid(kNobody, kNobody, kNobody) != 0))
                ::_exit(4);
            body();
        } catch (const IoError&) {
            code = 1;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    if (!WIFEXITED(status)) return ChildResult::Crashed;
    switch (WEXITSTATUS(status)) {
    case 0: return ChildResult::Returned;
    case 1: return ChildResult::ThrewIoError;
    case 2: return ChildResult::ThrewOther;
    default: throw std::runtime_error("the child could not take its limits");
    }
}

}  // namespace morvanta::test
