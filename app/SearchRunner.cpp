// SPDX-License-Identifier: MIT
#include "app/SearchRunner.h"

#include <exception>
#include <utility>

#include <QMetaObject>
#include <QPointer>

namespace morvanta {

// Runs one report search at a time on a worker and hands its outcome back through the event loop.
// Starting stops the previous search first, then posts a job that the runner and the worker share,
// so either may let go of it first. The result is queued to the runner's thread and accepted there
// only while its generation is still the current one.
struct TSearchRunner::Job {
    std::vector<SearchTarget> targets;
    std::vector<Needle> needles;
    std::size_t hitLimit = kDefaultHitLimit;
    SearchProgress progress;
    unsigned generation = 0;
};

TSearchRunner::TSearchRunner(QObject* parent) : QObject(parent) {
    qRegisterMetaType<std::shared_ptr<const SearchOutcome>>();
}

TSearchRunner::~TSearchRunner() { stop(); }

void TSearchRunner::start(std::vector<SearchTarget> targets, std::vector<Needle> needles, std::size_t hitLimit) {
    stop();
    auto job = std::make_shared<Job>();
    job->targets = std::move(targets);
    job->needles = std::move(needles);
    job->hitLimit = hitLimit;
    job->generation = ++generation_;
    job_ = job;
    QPointer<TSearchRunner> self(this);
    worker_.post([job, self] {
        SearchOutcome found;
        try {
            found = SearchReports(job->targets, job->needles, &job->progress, job->hitLimit);
        } catch (const std::exception&) {
            found = SearchOutcome{};  // out of memory: shown as a search that did not get through
            found.stopped = true;
        }
        // A stopped search delivers nothing, so finished() is not emitted for it.
        if (job->progress.stopping()) return;
        auto outcome = std::make_shared<const SearchOutcome>(std::move(found));
        // Delivered on the window's thread; a search stopped meanwhile is dropped there.
        QMetaObject::invokeMethod(
            self.data(),
            [self, outcome, generation = job->generation] {
                // Catches a delivery queued before a stop: if search 1 has queued its result and
                // search 2 starts, 1 no longer equals 2 and the result is dropped.
                if (!self || !self->job_ || self->job_->generation != generation) return;
                // Cleared before the signal, so a slot sees running() as false and may start the
                // next search.
                self->job_.reset();
                emit self->finished(outcome);
            },
            Qt::QueuedConnection);
    });
}

void TSearchRunner::stop() {
    if (job_) job_->progress.stop();
    worker_.finish();
    job_.reset();
}

std::size_t TSearchRunner::done() const { return job_ ? job_->progress.done() : 0; }

std::size_t TSearchRunner::total() const { return job_ ? job_->targets.size() : 0; }

}  // namespace morvanta
