// SPDX-License-Identifier: MIT
// The single-instance lock between real processes: a running copy keeps a second one out for
// the wait, and a copy that was killed leaves nothing that blocks the next start.
#include <chrono>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "platform/qt/InstanceGuard.h"

namespace morvanta {
namespace {

std::filesystem::path lockFile() {
    return std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString()) /
           "!Morvanta@@@.lock";
}

// Starts the helper process; returns once it has said what happened.
void startHolder(QProcess& holder, int waitMs) {
    holder.start(QStringLiteral(MORVANTA_INSTANCE_HOLDER), {QString::number(waitMs)});
    ASSERT_TRUE(holder.waitForStarted(5000));
}

std::string firstLine(QProcess& holder, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!holder.canReadLine() && timer.elapsed() < timeoutMs) holder.waitForReadyRead(100);
    return holder.readLine().trimmed().toStdString();
}

TEST(InstanceGuard, SecondProcessIsRefusedAfterTheWait) {
    InstanceGuard first;
    ASSERT_TRUE(first.tryAcquire(0));
    EXPECT_TRUE(std::filesystem::exists(lockFile()));

    QProcess second;
    QElapsedTimer timer;
    timer.start();
    startHolder(second, 2000);
    ASSERT_TRUE(second.waitForFinished(15000));
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(second.readAllStandardOutput().trimmed().toStdString(), "refused");
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_GE(elapsed, 1900);
    EXPECT_LT(elapsed, 8000);
}

TEST(InstanceGuard, LongRunningCopyKeepsTheLockAndAKilledOneLosesIt) {
    QProcess holder;
    startHolder(holder, 0);
    ASSERT_EQ(firstLine(holder, 10000), "acquired");

    // A copy that has run for an hour is still running: its lock is not stale.
    std::filesystem::last_write_time(lockFile(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    InstanceGuard guard;
    EXPECT_FALSE(guard.tryAcquire(300));

    holder.kill();  // SIGKILL: the lock file stays behind
    ASSERT_TRUE(holder.waitForFinished(5000));
    ASSERT_TRUE(std::filesystem::exists(lockFile()));

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(guard.tryAcquire(2000));
    EXPECT_LT(timer.elapsed(), 1000);
}

}  // namespace
}  // namespace morvanta
