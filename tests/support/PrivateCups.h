// SPDX-License-Identifier: MIT
// A private CUPS server for GoogleTest fixtures, started through tests/env/cups.sh: raw queues
// whose jobs land byte for byte in a folder, and CUPS_SERVER pointing at it while it runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TempFolder.h"

namespace morvanta::test {

class PrivateCups {
public:
    /// Starts the server in a fresh temporary folder and sets CUPS_SERVER to its socket; throws
    /// std::runtime_error when it does not come up. Set it before libcups or Qt first asks for a
    /// printer: both keep the server they found.
    PrivateCups();
    /// Stops the server, removes its folder and restores CUPS_SERVER.
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    /// Adds the raw queue `name`; returns the folder in which each of its jobs lands as
    /// "job-<id>". A program printing through its driver sends a PDF, so the job is a PDF.
    std::filesystem::path addRawQueue(const std::string& name);
    /// Removes the queue `name`, as an administrator would while a job is on its way.
    void removeQueue(const std::string& name);
    /// Adds the queue `name` with a driver description of three papers whose default is `paper`
    /// ("Letter", "Legal" or "A4"), printable 18 points in from each edge; the PDF a program
    /// sends it lands unchanged as "job-<id>" in the folder returned.
    std::filesystem::path addPaperQueue(const std::string& name, const std::string& paper);
    /// The paper the server's page log names for job `id`, once the job is logged; empty when it
    /// is not within `timeout`.
    std::string loggedMedia(int id, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    /// Makes `name` the server's default printer.
    void setDefault(const std::string& name);

    /// The job files in `output`, in job order, once there are at least `count` of them; fewer
    /// when `timeout` passes first.
    static std::vector<std::filesystem::path> waitForJobs(const std::filesystem::path& output, std::size_t count,
                                                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

    /// The document files the server keeps in its spool ("d<job>-<document>"), sorted. A finished
    /// or cancelled job's are kept a day by default, and while they are the job can be printed
    /// again.
    std::vector<std::string> spooledDocuments() const;
    /// Ids of every job of `queue` the server knows, finished and cancelled ones included.
    static std::vector<int> jobIds(const std::string& queue);
    /// True when the server takes `lp -i id -H restart`, which prints a kept job again.
    static bool restartJob(int id);

    const std::filesystem::path& folder() const noexcept { return folder_; }
    std::string socket() const { return (folder_ / "cups.sock").string(); }

private:
    std::filesystem::path folder_;
    std::string oldServer_;
    bool hadServer_ = false;
};

}  // namespace morvanta::test
