// SPDX-License-Identifier: MIT
// Test helper: tries the single-instance lock of the working folder given for the milliseconds
// given, says "acquired" or "refused" on standard output, and when acquired holds the lock
// until it is killed.
//
//   instance_holder FOLDER [WAIT_MS]
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <unistd.h>

#include "platform/WorkingFolder.h"
#include "platform/qt/InstanceGuard.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const int waitMs = argc > 2 ? std::atoi(argv[2]) : 2000;
    morvanta::InstanceGuard guard{morvanta::WorkingFolder(argv[1])};
    if (!guard.tryAcquire(waitMs)) {
        std::puts("refused");
        return 3;
    }
    std::puts("acquired");
    std::fflush(stdout);
    for (;;) ::pause();
}
