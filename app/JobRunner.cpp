// SPDX-License-Identifier: MIT
// The print job's worker thread.
#include "app/JobRunner.h"

#include <exception>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

namespace morvanta {

TJobRunner::TJobRunner(QObject* parent) : QObject(parent), progress_(std::make_shared<SharedProgress>()) {}

TJobRunner::~TJobRunner() { progress_->requestCancel(); }

bool TJobRunner::start(Work work) {
    if (running_) return false;
    progress_ = std::make_shared<SharedProgress>();
    running_ = true;
    worker_.post([this, work = std::move(work), progress = progress_] {
        Outcome outcome = Outcome::Done;
        QString reason;
        try {
            work(*progress);
        } catch (const PrintCancelled&) {
            outcome = Outcome::Cancelled;
        } catch (const std::exception& error) {
            outcome = Outcome::Failed;
            reason = QString::fromUtf8(error.what());
        } catch (...) {
            outcome = Outcome::Failed;
            reason = QStringLiteral("an unexpected error");
        }
        // Handed to the window's thread. The runner outlives this task (its worker goes first and
        // waits for it), and a call still queued when the runner goes is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, outcome, reason] { ended(outcome, reason); }, Qt::QueuedConnection);
    });
    return true;
}

void TJobRunner::cancel() {
    if (running_) progress_->requestCancel();
}

void TJobRunner::ended(Outcome outcome, const QString& reason) {
    running_ = false;
    emit finished(outcome, reason);
}

void TJobRunner::waitForEnd() {
    if (!running_) return;
    QEventLoop loop;
    connect(this, &TJobRunner::finished, &loop, &QEventLoop::quit);
    if (running_) loop.exec();
}

}  // namespace morvanta
