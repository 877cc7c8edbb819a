// SPDX-License-Identifier: MIT
// Termination signals (SIGTERM, SIGINT, SIGHUP) turned into a Qt signal of the event loop: the
// handler only writes a byte to a socket pair, and its reading end wakes the loop.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace morvanta {

/// Catches the signals from here on, for the whole process: each one that comes waits in the
/// pipe until a TerminationSignals object answers it in the event loop. Made for the program's
/// first line, so that no moment of a start ends by a signal's default action; it unblocks them
/// too (a launcher may hand them over blocked, and one waiting then is answered like any other).
/// False when the pipe cannot be made: the signals keep their default action. Once is enough;
/// a later call only tells whether the first succeeded.
bool CatchTerminationSignals();

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    /// Answers the signals caught by CatchTerminationSignals() (called here if it was not), those
    /// that came before included, once the event loop runs. One object per process.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    /// False when the pipe could not be made.
    bool installed() const { return notifier_ != nullptr; }

signals:
    /// One or more termination signals arrived since the last time.
    void received();

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace morvanta
