// SPDX-License-Identifier: MIT
// The test process's Qt application, private folders and CUPS server, and the PDF readers.
#include "tests/support/QtTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>
#include <cups/cups.h>
#include <gtest/gtest.h>

#include "tests/support/PrivateSession.h"

namespace morvanta::test {
namespace {

std::unique_ptr<PrivateCups> cupsServer;
std::filesystem::path homeFolder;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        session_ = std::make_unique<PrivateSession>();
        homeFolder = session_->home();
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override {
        cupsServer.reset();
        app_.reset();
        session_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "test_platform";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<PrivateSession> session_;
    std::unique_ptr<QGuiApplication> app_;
};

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

std::string uniqueQueue(const std::string& stem) {
    static std::atomic<int> next{1};
    return stem + std::to_string(next++);
}

int pdfPageCount(const std::filesystem::path& pdf) {
    const std::string info = capture({"pdfinfo", pdf.string()});
    const auto at = info.find("\nPages:");
    if (at == std::string::npos) return -1;
    return std::atoi(info.c_str() + at + 7);
}

std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf) {
    // pdftotext -bbox writes one "<page ...>" per page and "<word xMin=.. yMin=.. xMax=..
    // yMax=..>text</word>" per word.
    const std::string html = capture({"pdftotext", "-bbox", "-enc", "UTF-8", pdf.string(), "-"});
    const auto attribute = [&](std::size_t from, const char* name) {
        const auto at = html.find(std::string(name) + "=\"", from);
        return at == std::string::npos ? 0.0 : std::strtod(html.c_str() + at + std::strlen(name) + 2, nullptr);
    };
    std::vector<PdfWord> words;
    int page = 0;
    for (std::size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
        if (html.compare(at, 6, "<page ") == 0) {
            ++page;
        } else if (html.compare(at, 6, "<word ") == 0) {
            const auto open = html.find('>', at);
            const auto close = html.find("</word>", open);
            if (open == std::string::npos || close == std::string::npos) break;
            words.push_back({page, attribute(at, "xMin"), attribute(at, "yMin"), attribute(at, "xMax"),
                             attribute(at, "yMax"), html.substr(open + 1, close - open - 1)});
            at = close;
        }
    }
    return words;
}

std::vector<QueueJob> queueJobs(const std::string& queue) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    std::vector<QueueJob> result;
    for (int i = 0; i < count; ++i) result.push_back({jobs[i].id, int(jobs[i].state), jobs[i].title});
    cupsFreeJobs(count, jobs);
    return result;
}

}  // namespace morvanta::test
