// SPDX-License-Identifier: MIT
// The test process's Qt application, private folders and CUPS server, and the PDF readers.
#include "QtTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <regex>

#include <QGuiApplication>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace morvanta::test {
namespace {

// Gives the test process a headless Qt application, throw-away folders and a CUPS server, and
// turns the output of the poppler tools and libcups job lists into values a test can compare.
// QtEnvironment sets the application and folders up before the first test; the server stays null
// until sharedCups() first needs it. The PDF readers go through capture(), where a failed program
// looks the same as one that printed nothing.
std::unique_ptr<PrivateCups> cupsServer;
std::filesystem::path homeFolder;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        runtime_ = makeTempFolder("morvanta-runtime-");
        homeFolder = makeTempFolder("morvanta-home-");
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        ::setenv("HOME", homeFolder.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The platform plugin is chosen while the application is constructed, so the environment
        // has to be set before this.
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override {
        cupsServer.reset();
        app_.reset();
        std::error_code ec;
        std::filesystem::remove_all(runtime_, ec);
        std::filesystem::remove_all(homeFolder, ec);
    }

private:
    // QGuiApplication refers to argc and argv for as long as it lives, so they are members
    // declared ahead of app_ and destroyed after it.
    int argc_ = 1;
    char name_[16] = "test_platform";
    char* argv_[2] = {name_, nullptr};
    std::filesystem::path runtime_;
    std::unique_ptr<QGuiApplication> app_;
};

// Registered during static initialisation; GoogleTest takes ownership of the object and deletes
// it.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

std::string capture(const std::vector<std::string>& args) {
    int status = 0;
    std::string out = captureProgram(args, &status);
    return status == 0 ? out : std::string();
}

}  // namespace

PrivateCups& sharedCups() {
    if (!cupsServer) {
        cupsServer = std::make_unique<PrivateCups>();
        cupsSetServer(nullptr);  // libcups reads CUPS_SERVER anew
    }
    return *cupsServer;
}

const std::filesystem::path& testHome() { return homeFolder; }

// One counter serves every stem: "Raw1" may be followed by "Empty2".
std::string uniqueQueue(const std::string& stem) {
    static std::atomic<int> next{1};
    return stem + std::to_string(next++);
}

int pdfPageCount(const std::filesystem::path& pdf) {
    static const std::regex pages(R"(Pages:\s+(\d+))");
    const std::string info = capture({"pdfinfo", pdf.string()});
    std::smatch m;
    // A page count of -1 means pdfinfo failed or printed no "Pages:" line.
    return std::regex_search(info, m, pages) ? std::stoi(m[1]) : -1;
}

std::string pdfPageText(const std::filesystem::path& pdf, int page) {
    const std::string p = std::to_string(page);
    return capture({"pdftotext", "-layout", "-enc", "UTF-8", "-f", p, "-l", p, pdf.string(), "-"});
}

std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf) {
    const std::string html = capture({"pdftotext", "-bbox", "-enc", "UTF-8", pdf.string(), "-"});
    static const std::regex item(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // Group 1 is unmatched only for a "<page " tag, which comes before the words of its page,
        // so pages count from 1.
        if (!m[1].matched) {
            ++page;
            continue;
        }
        words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return words;
}

std::vector<QueueJob> queueJobs(const std::string& queue) {
    cups_job_t* jobs = nullptr;
    // Asks the server libcups is set to now, for all users' jobs, finished and cancelled ones
    // included.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    std::vector<QueueJob> result;
    for (int i = 0; i < count; ++i) result.push_back({jobs[i].id, int(jobs[i].state), jobs[i].title});
    cupsFreeJobs(count, jobs);
    return result;
}

}  // namespace morvanta::test
