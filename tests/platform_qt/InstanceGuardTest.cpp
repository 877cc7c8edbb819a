// SPDX-License-Identifier: MIT
// The single-instance lock between real processes: a running copy keeps a second one on the
// same working folder out for the wait, whatever runtime folder the second has, and a copy that
// was killed leaves nothing that blocks the next start.
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "tests/support/QtTestSupport.h"
#include "platform/WorkingFolder.h"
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
    InstanceGuard first(wf.folder());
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
    InstanceGuard first(mine.folder());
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
        const auto lock = InstanceGuard::lockPath(wf.folder());
        if (kind == 0)
            ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
        else
            std::filesystem::create_symlink(outside, lock);
        QElapsedTimer timer;
        timer.start();
        {
            InstanceGuard guard(wf.folder());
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
    const auto lockFile = [&] { return InstanceGuard::lockPath(wf.folder()); };
    QProcess holder;
    startHolder(holder, wf, 0);
    ASSERT_EQ(firstLine(holder, 10000), "acquired");

    // A copy that has run for an hour is still running: its lock is not stale.
    std::filesystem::last_write_time(lockFile(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    InstanceGuard guard(wf.folder());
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
    InstanceGuard guard(wf.folder());
    EXPECT_TRUE(guard.tryAcquire(300));
    QProcess second;
    startHolder(second, wf, 300);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.readAllStandardOutput().trimmed().toStdString(), "refused");
}

// Whoever may write Exec/ can put anything at the lock's name: none of it keeps the user from
// starting. The lock is taken at once, in a file of the user's own that nobody else may open.
struct PlantedLock {
    const char* name;
    std::function<void(const std::filesystem::path& lock)> plant;
    bool needsRoot;
};

// A file of another user's at the lock's name, locked by a process of theirs (a descriptor
// left open here stands for it, since flock() locks of two descriptors exclude each other).
int heldByAnother = -1;

class PlantedAtTheLock : public ::testing::TestWithParam<PlantedLock> {};

TEST_P(PlantedAtTheLock, NeverLocksTheUserOut) {
    const PlantedLock& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
    test::TempWorkingFolder wf;
    const auto lock = InstanceGuard::lockPath(wf.folder());
    c.plant(lock);
    QElapsedTimer timer;
    timer.start();
    InstanceGuard guard(wf.folder());
    EXPECT_TRUE(guard.tryAcquire(2000));
    EXPECT_LT(timer.elapsed(), 1000);
    struct stat st {};
    ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // And it is a lock: a second copy is refused.
    QProcess second;
    startHolder(second, wf, 0);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.readAllStandardOutput().trimmed().toStdString(), "refused");
    if (heldByAnother >= 0) ::close(heldByAnother);
    heldByAnother = -1;
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PlantedAtTheLock,
    ::testing::Values(PlantedLock{"EmptyFolder", [](const auto& lock) { std::filesystem::create_directory(lock); },
                                  false},
                      PlantedLock{"FolderWithFiles",
                                  [](const auto& lock) {
                                      std::filesystem::create_directory(lock);
                                      writeText(lock / "inside", "x");
                                  },
                                  false},
                      PlantedLock{"LockOfAnotherHost",
                                  [](const auto& lock) { writeText(lock, "4242\nmorvanta\nanother-host\n"); }, false},
                      PlantedLock{"LockNamingALiveProcess",
                                  [](const auto& lock) {
                                      char host[256] = {};
                                      ::gethostname(host, sizeof host - 1);
                                      writeText(lock, std::to_string(::getpid()) + "\nmorvanta\n" + host + "\n");
                                  },
                                  false},
                      PlantedLock{"HeldFileOfAnotherUser",
                                  [](const auto& lock) {
                                      writeText(lock, "");
                                      ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
                                      heldByAnother = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
                                      ASSERT_EQ(::flock(heldByAnother, LOCK_EX), 0);
                                  },
                                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// An Exec/ that is another user's link, to a folder of the user's elsewhere: no lock is made
// there, and the start goes on without one.
TEST(InstanceGuard, NoLockInAnExecOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to make";
    test::TempWorkingFolder wf;
    const std::filesystem::path elsewhere = wf.root().parent_path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::remove_all(wf / "Exec");
    std::filesystem::create_directory_symlink(elsewhere, wf / "Exec");
    ASSERT_EQ(::lchown((wf / "Exec").c_str(), 65534, 65534), 0);
    InstanceGuard guard(wf.folder());
    EXPECT_TRUE(guard.tryAcquire(0));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// The lock lies in the folder the program uses, whatever the case of its name: with only an
// EXEC folder, a second copy is refused as with Exec.
TEST(InstanceGuard, LockLiesInTheExecFolderOfAnyCase) {
    test::TempWorkingFolder wf;
    std::filesystem::rename(wf / "Exec", wf / "EXEC");
    InstanceGuard first(wf.folder());
    ASSERT_TRUE(first.tryAcquire(0));
    EXPECT_TRUE(std::filesystem::exists(wf / "EXEC/.Morvanta.lock"));
    QProcess second;
    startHolder(second, wf, 300);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.readAllStandardOutput().trimmed().toStdString(), "refused");
}

}  // namespace
}  // namespace morvanta
