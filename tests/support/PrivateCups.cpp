// SPDX-License-Identifier: MIT
// Starts and stops the private CUPS server of tests/env/cups.sh for C++ tests.
#include "tests/support/PrivateCups.h"

#include "tests/support/Programs.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace morvanta::test {
namespace {

std::string script() { return std::string(MORVANTA_TEST_ENV_DIR) + "/cups.sh"; }

}  // namespace

PrivateCups::PrivateCups() : folder_(makeTempFolder("morvanta-cups-")) {
    if (const char* old = std::getenv("CUPS_SERVER")) {
        hadServer_ = true;
        oldServer_ = old;
    }
    if (runProgram({"bash", script(), "start", folder_.string()}) != 0) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        throw std::runtime_error("the private CUPS server did not start");
    }
    ::setenv("CUPS_SERVER", socket().c_str(), 1);
}

PrivateCups::~PrivateCups() {
    runProgram({"bash", script(), "stop", folder_.string()});
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    if (hadServer_) {
        ::setenv("CUPS_SERVER", oldServer_.c_str(), 1);
    } else {
        ::unsetenv("CUPS_SERVER");
    }
}

std::filesystem::path PrivateCups::addRawQueue(const std::string& name) {
    const std::filesystem::path output = folder_ / "out" / name;
    std::filesystem::create_directories(output);
    if (runProgram({"bash", script(), "raw-queue", folder_.string(), name, output.string()}) != 0) {
        throw std::runtime_error("could not add the queue " + name);
    }
    return output;
}

void PrivateCups::removeQueue(const std::string& name) {
    if (runProgram({"bash", script(), "remove-queue", folder_.string(), name}) != 0) {
        throw std::runtime_error("could not remove the queue " + name);
    }
}

std::filesystem::path PrivateCups::addPaperQueue(const std::string& name, const std::string& paper) {
    const std::filesystem::path output = folder_ / "out" / name;
    std::filesystem::create_directories(output);
    if (runProgram({"bash", script(), "paper-queue", folder_.string(), name, output.string(), paper}) != 0) {
        throw std::runtime_error("could not add the queue " + name);
    }
    return output;
}

std::string PrivateCups::loggedMedia(int id, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // "<queue> <user> <job> [<time>] total <sheets> <billing> <host> <title> <media> <sides>"
        std::ifstream log(folder_ / "log" / "page_log");
        for (std::string line; std::getline(log, line);) {
            std::istringstream fields(line);
            std::vector<std::string> words;
            for (std::string word; fields >> word;) words.push_back(word);
            if (words.size() >= 5 && words[2] == std::to_string(id)) return words[words.size() - 2];
        }
        if (std::chrono::steady_clock::now() >= deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void PrivateCups::setDefault(const std::string& name) {
    if (runProgram({"bash", script(), "default", folder_.string(), name}) != 0) {
        throw std::runtime_error("could not make " + name + " the default printer");
    }
}

std::vector<std::string> PrivateCups::spooledDocuments() const {
    std::vector<std::string> documents;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "spool")) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 1 && name[0] == 'd' && std::isdigit(static_cast<unsigned char>(name[1])))
            documents.push_back(name);
    }
    std::sort(documents.begin(), documents.end());
    return documents;
}

std::vector<int> PrivateCups::jobIds(const std::string& queue) {
    // One line a job: "<queue>-<id> <user> <size> <date>".
    std::istringstream lines(captureProgram({"lpstat", "-W", "all", "-o", queue}));
    std::vector<int> ids;
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = queue + "-";
        if (line.rfind(prefix, 0) != 0) continue;
        const std::size_t end = line.find(' ');
        ids.push_back(std::stoi(line.substr(prefix.size(), end - prefix.size())));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool PrivateCups::restartJob(int id) { return runProgram({"lp", "-i", std::to_string(id), "-H", "restart"}) == 0; }

std::vector<std::filesystem::path> PrivateCups::waitForJobs(const std::filesystem::path& output, std::size_t count,
                                                            std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::filesystem::path> jobs;
    for (;;) {
        jobs.clear();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(output, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("job-", 0) == 0) jobs.push_back(entry.path());
        }
        if (jobs.size() >= count || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::sort(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) {
        return std::stoi(a.filename().string().substr(4)) < std::stoi(b.filename().string().substr(4));
    });
    return jobs;
}

}  // namespace morvanta::test
