// SPDX-License-Identifier: MIT
// Termination signals (SIGTERM, SIGINT, SIGHUP) turned into a Qt signal of the event loop: the
// handler only writes a byte to a socket pair, and its reading end wakes the loop.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace morvanta {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    /// Catches the signals from here on (one object per process); a signal that comes before the
    /// event loop runs waits in the pipe. Without a pipe the signals keep their default action.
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
