// SPDX-License-Identifier: MIT
// The single-instance lock between real processes: a running copy keeps a second one on the
// same working folder out for the wait, whatever runtime folder the second has, and a copy that
// was killed leaves nothing that blocks the next start.
#include <sys/stat.h>

#include <chrono>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "platform/qt/InstanceGuard.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Starts the helper process on the working folder; returns once it has started. With
// `otherSession` it has a runtime folder of its own, as a copy from another login would.
void startHolder(QProcess& holder, const test::TempWorkingFolder& wf, int waitMs, bool otherSession = false) {
    if (otherSession) {
        const auto runtime = wf.root().parent_path() / "other-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
        holder.setProcessEnvironment(env);
    }
    holder.start(QStringLiteral(MORVANTA_INSTANCE_HOLDER),
                 {QString::fromStdString(wf.root().string()), QString::number(waitMs)});
    ASSERT_TRUE(holder.waitForStarted(5000));
}

std::string firstLine(QProcess& holder, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!holder.canReadLine() && timer.elapsed() < timeoutMs) holder.waitForReadyRead(100);
    return holder.readLine().trimmed().toStdString();
}

class SecondProcess : public ::testing::TestWithParam<bool> {};

TEST_P(SecondProcess, IsRefusedAfterTheWaitWhateverItsRuntimeFolder) {
    test::TempWorkingFolder wf;
    InstanceGuard first(wf.root());
    ASSERT_TRUE(first.tryAcquire(0));
    EXPECT_TRUE(std::filesystem::exists(wf / "Exec/.Morvanta.lock"));

    QProcess second;
    QElapsedTimer timer;
    timer.start();
    startHolder(second, wf, 2000, GetParam());
    ASSERT_TRUE(second.waitForFinished(15000));
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(second.readAllStandardOutput().trimmed().toStdString(), "refused");
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_GE(elapsed, 1900);
    EXPECT_LT(elapsed, 8000);
}

INSTANTIATE_TEST_SUITE_P(Sessions, SecondProcess, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OtherRuntimeFolder" : "SameRuntimeFolder"; });

// Another working folder is another user's day: its copy runs beside this one.
TEST(InstanceGuard, CopyOnAnotherFolderRuns) {
    test::TempWorkingFolder mine, other;
    InstanceGuard first(mine.root());
    ASSERT_TRUE(first.tryAcquire(0));
    QProcess second;
    startHolder(second, other, 0);
    EXPECT_EQ(firstLine(second, 10000), "acquired");
    second.kill();
    second.waitForFinished(5000);
}

// A link, pipe or device at the lock's name is neither followed nor opened: the lock is taken
// at once, and what the link pointed to is untouched.
TEST(InstanceGuard, PlantedEntryAtTheLockNeitherBlocksNorIsFollowed) {
    test::TempWorkingFolder wf;
    const auto outside = wf.root().parent_path() / "outside";
    ASSERT_EQ(::mkfifo(outside.c_str(), 0644), 0);
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "pipe" : "link to a pipe");
        const auto lock = InstanceGuard::lockPath(wf.root());
        if (kind == 0)
            ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
        else
            std::filesystem::create_symlink(outside, lock);
        QElapsedTimer timer;
        timer.start();
        {
            InstanceGuard guard(wf.root());
            EXPECT_TRUE(guard.tryAcquire(2000));
            EXPECT_LT(timer.elapsed(), 1000);
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(lock)));
        }
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(lock))) << "the lock was not released";
    }
    EXPECT_TRUE(std::filesystem::is_fifo(outside));
}

TEST(InstanceGuard, LongRunningCopyKeepsTheLockAndAKilledOneLosesIt) {
    test::TempWorkingFolder wf;
    const auto lockFile = [&] { return InstanceGuard::lockPath(wf.root()); };
    QProcess holder;
    startHolder(holder, wf, 0);
    ASSERT_EQ(firstLine(holder, 10000), "acquired");

    // A copy that has run for an hour is still running: its lock is not stale.
    std::filesystem::last_write_time(lockFile(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    InstanceGuard guard(wf.root());
    EXPECT_FALSE(guard.tryAcquire(300));

    holder.kill();  // SIGKILL: the lock file stays behind
    ASSERT_TRUE(holder.waitForFinished(5000));
    ASSERT_TRUE(std::filesystem::exists(lockFile()));

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(guard.tryAcquire(2000));
    EXPECT_LT(timer.elapsed(), 1000);
}

// A copy killed while it made the lock leaves an empty lock file, which names no process: the
// next copy takes it over after the wait rather than being refused for good.
TEST(InstanceGuard, EmptyLockOfACopyKilledWhileMakingItIsTakenOver) {
    test::TempWorkingFolder wf;
    wf.write("Exec/.Morvanta.lock", "");
    InstanceGuard guard(wf.root());
    EXPECT_TRUE(guard.tryAcquire(300));
    QProcess second;
    startHolder(second, wf, 300);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.readAllStandardOutput().trimmed().toStdString(), "refused");
}

}  // namespace
}  // namespace morvanta
