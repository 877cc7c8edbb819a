// SPDX-License-Identifier: MIT
// Test helper: tries the single-instance lock for the milliseconds given, says "acquired" or
// "refused" on standard output, and when acquired holds the lock until it is killed.
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <unistd.h>

#include "platform/qt/InstanceGuard.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int waitMs = argc > 1 ? std::atoi(argv[1]) : 2000;
    morvanta::InstanceGuard guard;
    if (!guard.tryAcquire(waitMs)) {
        std::puts("refused");
        return 3;
    }
    std::puts("acquired");
    std::fflush(stdout);
    for (;;) ::pause();
}
