// SPDX-License-Identifier: MIT
// The single-instance lock of the working folder.
#include "platform/qt/InstanceGuard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLockFile>
#include <QString>
#include <QtGlobal>

namespace morvanta {

InstanceGuard::InstanceGuard(std::filesystem::path root) : path_(lockPath(root)) {}
InstanceGuard::~InstanceGuard() = default;

std::filesystem::path InstanceGuard::lockPath(const std::filesystem::path& root) {
    return root / "Exec" / ".Morvanta.lock";
}

bool InstanceGuard::tryAcquire(int waitMs) {
    if (lock_ && lock_->isLocked()) return true;
    // The lock reads what stands at its name to see whether its holder still runs: a link, a
    // pipe or a device planted there would be followed or would block the start for good. Only
    // the entry goes; a lock file of a running copy is a regular file and stays.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) ::unlink(path_.c_str());
    lock_ = std::make_unique<QLockFile>(QFile::decodeName(path_.c_str()));
    // Never stale by age: a copy that has run for hours still holds it. A lock whose process has
    // died is stale whatever its age, and tryLock takes it over at once.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(waitMs)) return true;
    if (lock_->error() == QLockFile::LockFailedError) {
        // A lock that names no process was left by a copy that died while making it: a live
        // copy writes its name right after it creates the file, long before the wait is over.
        qint64 pid = 0;
        QString host, application;
        if (lock_->getLockInfo(&pid, &host, &application)) return false;
        lock_->removeStaleLockFile();
        return lock_->tryLock(0);
    }
    // The lock file itself cannot be made (no Exec folder, no permission): no other copy is
    // known to run, and refusing would lock the user out for good; the start-up then reports
    // the missing folder itself.
    qWarning("The single-instance lock %s could not be created; starting without it.", qPrintable(lock_->fileName()));
    return true;
}

}  // namespace morvanta
