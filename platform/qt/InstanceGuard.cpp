// SPDX-License-Identifier: MIT
// The single-instance lock of the program.
#include "platform/qt/InstanceGuard.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QtGlobal>

namespace morvanta {
namespace {

// A file name made from the name every copy of the program agrees on.
const char* const kLockName = "!Morvanta@@@.lock";

QString lockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(QString::fromLatin1(kLockName));
}

}  // namespace

InstanceGuard::InstanceGuard() = default;
InstanceGuard::~InstanceGuard() = default;

bool InstanceGuard::tryAcquire(int waitMs) {
    if (lock_ && lock_->isLocked()) return true;
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Never stale by age: a copy that has run for hours still holds it. A lock whose process has
    // died is stale whatever its age, and tryLock takes it over at once.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(waitMs)) return true;
    if (lock_->error() == QLockFile::LockFailedError) return false;
    // The lock file itself cannot be made (no runtime folder, no permission): no other copy is
    // known to run, and refusing would lock the user out for good.
    qWarning("The single-instance lock %s could not be created; starting without it.", qPrintable(lock_->fileName()));
    return true;
}

}  // namespace morvanta
