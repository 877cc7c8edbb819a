// SPDX-License-Identifier: MIT
// Runs one print job at a time on a worker thread of its own, so the window keeps painting and
// answering; tells the window on its own thread how the job ended.
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "platform/WorkQueue.h"
#include "print/SharedProgress.h"

namespace morvanta {

class TJobRunner : public QObject {
    Q_OBJECT

public:
    /// The job's work: runs on the worker; throws to fail, PrintCancelled once it stopped.
    using Work = std::function<void(PrintProgress& progress)>;
    enum class Outcome { Done, Cancelled, Failed };

    explicit TJobRunner(QObject* parent = nullptr);
    /// A job still running is asked to stop and waited for.
    ~TJobRunner() override;

    bool running() const { return running_; }
    /// Starts `work` on the worker; false, starting nothing, while a job runs.
    bool start(Work work);
    /// Asks the running job to stop before its next sheet.
    void cancel();
    /// The running job's progress (or the last one's).
    const SharedProgress& progress() const { return *progress_; }
    bool cancelRequested() const { return progress_->cancelRequested(); }
    /// Runs the event loop until no job runs.
    void waitForEnd();

signals:
    /// On the window's thread, once the job's work has ended; `reason` says why a job failed.
    void finished(morvanta::TJobRunner::Outcome outcome, const QString& reason);

private:
    void ended(Outcome outcome, const QString& reason);

    std::shared_ptr<SharedProgress> progress_;
    bool running_ = false;
    WorkQueue worker_;  // last: it goes first, once a job that still runs has ended
};

}  // namespace morvanta
