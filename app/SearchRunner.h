// SPDX-License-Identifier: MIT
// A search across the day's report files on a worker thread, so the window keeps painting and
// answering: one search at a time, stopped when a new one starts, and stopped and waited for
// before anything changes the day's files.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <QObject>

#include "platform/WorkQueue.h"
#include "search/ReportSearch.h"

namespace morvanta {

class TSearchRunner : public QObject {
    Q_OBJECT

public:
    explicit TSearchRunner(QObject* parent = nullptr);
    ~TSearchRunner() override;

    /// Stops any search that runs, then starts this one; finished() brings its outcome.
    void start(std::vector<SearchTarget> targets, std::vector<Needle> needles, std::size_t hitLimit = kDefaultHitLimit);
    /// Stops the running search, if any, and waits until it has ended; its outcome is dropped.
    void stop();
    bool running() const noexcept { return static_cast<bool>(job_); }
    /// Reports searched so far by the running search, and how many there are.
    std::size_t done() const;
    std::size_t total() const;

signals:
    void finished(const std::shared_ptr<const SearchOutcome>& outcome);

private:
    struct Job;
    std::shared_ptr<Job> job_;
    unsigned generation_ = 0;
    WorkQueue worker_;  // last: it goes first, once a search that still runs has ended
};

}  // namespace morvanta
