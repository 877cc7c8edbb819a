// SPDX-License-Identifier: MIT
#include "platform/qt/TerminationSignals.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

namespace morvanta {
namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop does the rest. The system call
    // itself: a write() that a preloaded library puts in front of it need not be safe here, and
    // a signal now comes at any moment of the start, while the program is still loading its parts.
    const int saved = errno;
    [[maybe_unused]] const long written = ::syscall(SYS_write, signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool CatchTerminationSignals() {
    if (signalPipe[0] >= 0) return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t caught;
    sigemptyset(&caught);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signalNumber, &action, nullptr);
        sigaddset(&caught, signalNumber);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &caught, nullptr);
    return true;
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (!CatchTerminationSignals()) return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
}

// The handler stays: a signal after this goes into the pipe and is simply not answered, which is
// safer at the end of the program than the default action halfway through a write.
TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::drain() {
    char buffer[64];
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    emit received();
}

}  // namespace morvanta
