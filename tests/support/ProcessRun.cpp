// SPDX-License-Identifier: MIT
// Child processes with their own environment, output gathering and the close request.
#include "tests/support/ProcessRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

// Runs a program with a merged environment, gathers its standard output and error through one
// pipe, and reports how it ended. runProcess prepares the argument and environment arrays, forks,
// and then loops over reading, the optional close request, reaping and the deadline until the
// child is gone. Profile makes the folders that its env() names, and those pairs have the form
// that a plan's environment takes. The remaining helpers copy a folder tree and read a file whole.
extern char** environ;

namespace morvanta::test {
namespace {

// True once the process has a handler for SIGTERM (bit 15 of SigCgt in its status).
bool handlesTerm(pid_t pid) {
    // If the process is already gone the file does not open, no line is read and the answer is
    // false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
        // Signal n sits at bit n - 1 counted from zero: SIGTERM is 15, so a mask of 0x4000 shifted
        // by 14 gives 1.
        return (mask >> (SIGTERM - 1)) & 1ULL;
    }
    return false;
}

}  // namespace

std::string RunResult::describe() const {
    // Tested first because a run that timed out was killed and so usually carries a signal as
    // well.
    if (timedOut) return "timed out";
    if (signal) return "ended by signal " + std::to_string(signal);
    return "exited with " + std::to_string(exitCode);
}

RunResult runProcess(const RunPlan& plan) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    // The plan's values replace inherited ones of the same name, and the map keeps each name once.
    for (const auto& [name, value] : plan.env) vars[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : vars) envText.push_back(name + "=" + value);
    // These pointers lead into envText, which must not change from here until execve; argv depends
    // on argText in the same way.
    std::vector<char*> envp;
    for (auto& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = plan.args;
    std::vector<char*> argv;
    for (auto& arg : argText) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec drops the pipe's original descriptors in the new program, while the copies
    // made by dup2 stay open as its output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, 0);
        ::execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails; the caller then sees exit code 127.
        _exit(127);
    }
    ::close(pipeFds[1]);

    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + plan.timeout;
    bool termSent = false;
    bool open = true;
    int status = 0;
    bool reaped = false;
    while (!reaped) {
        if (open) {
            pollfd p{pipeFds[0], POLLIN, 0};
            // The wait is kept to 10 ms so that a silent child does not hold up the checks further
            // down the loop.
            if (::poll(&p, 1, 10) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
                if (n > 0)
                    result.output.append(buffer, static_cast<std::size_t>(n));
                else
                    open = false;
            }
        } else {
            ::usleep(5000);
        }
        // Sent once, and not before the handler is in place, since until then SIGTERM would by
        // default simply end the process.
        if (plan.terminateWhenReady && !termSent && handlesTerm(pid)) {
            ::kill(pid, SIGTERM);
            termSent = true;
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) reaped = true;
        if (!reaped && std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            reaped = true;
        }
    }
    // What is left in the pipe (a grandchild may keep it open: read what is there only).
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    // Ends at end of file, or with an error when the pipe is empty but still held open.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

Profile::Profile(const std::filesystem::path& base) : base_(base) {
    for (const char* sub : {"Data", "Exec", "Help", "Archive"}) std::filesystem::create_directories(folder() / sub);
    std::filesystem::create_directories(base_ / "home");
    std::filesystem::create_directories(base_ / "run");
    std::filesystem::permissions(base_ / "run", std::filesystem::perms::owner_all);
}

std::vector<std::pair<std::string, std::string>> Profile::env() const {
    // A sanitizer build accepts the shim ahead of its own runtime; other builds ignore this.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // Joined with a colon to options already set: "a=1" becomes "a=1:verify_asan_link_order=0".
    asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    return {{"USERPROFILE", base_.string()},
            {"HOME", (base_ / "home").string()},
            {"XDG_RUNTIME_DIR", (base_ / "run").string()},
            {"XDG_CONFIG_HOME", (base_ / "home" / ".config").string()},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"ASAN_OPTIONS", asan}};
}

void copyTree(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without an overwrite option, a file that already exists at the target makes this throw.
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

std::string fileBytes(const std::filesystem::path& path, bool* exists) {
    std::ifstream in(path, std::ios::binary);
    // Lets the caller tell a file that could not be opened from an empty one, as both give an
    // empty string.
    if (exists) *exists = static_cast<bool>(in);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace morvanta::test
