// SPDX-License-Identifier: MIT
// The day-file hand-over over its local socket: what the running copy answers for each kind of
// path, an entry planted at the socket's name, and the socket gone with the server.
#include <sys/stat.h>

#include <future>
#include <string>

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include "tests/support/QtTestSupport.h"
#include "platform/qt/DayFileHandOver.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Hands `file` over from another thread while this one runs the server's events.
HandOverResult handOver(const test::TempWorkingFolder& wf, const QString& file) {
    auto asked = std::async(std::launch::async, [&] { return HandOverDayFile(wf.root(), file, 3000); });
    while (asked.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) QCoreApplication::processEvents();
    return asked.get();
}

bool isSocket(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

TEST(DayFileHandOver, AnswersEachKindOfPathAndOffersOnlyARegularFile) {
    test::TempWorkingFolder wf;
    wf.write("Data/Sunday.dat", "day");
    QStringList offered;
    {
        DayFileHandOverServer server(wf.root());
        QObject::connect(&server, &DayFileHandOverServer::dayFileOffered,
                         [&offered](const QString& path) { offered << path; });
        ASSERT_TRUE(server.listen());
        EXPECT_TRUE(isSocket(wf / "Exec/.Morvanta.sock"));

        const QString file = QString::fromStdString((wf / "Data/Sunday.dat").string());
        struct Case {
            QString path;
            HandOverResult::Kind kind;
            QString reason;
        };
        const Case cases[] = {
            {file, HandOverResult::Kind::Delivered, {}},
            {QString::fromStdString((wf / "Data").string()), HandOverResult::Kind::Refused,
             QStringLiteral("it is not a regular file")},
            {QString::fromStdString((wf / "Data/none.dat").string()), HandOverResult::Kind::Refused,
             QStringLiteral("there is no such file")},
            {QStringLiteral("Data/Sunday.dat"), HandOverResult::Kind::Refused,
             QStringLiteral("the path is not absolute")},
            {file + QStringLiteral("\nOPEN /etc/passwd"), HandOverResult::Kind::Refused,
             QStringLiteral("the path holds a line break")},
        };
        for (const Case& c : cases) {
            const HandOverResult result = handOver(wf, c.path);
            EXPECT_EQ(result.kind, c.kind) << c.path.toStdString();
            EXPECT_EQ(result.reason, c.reason) << c.path.toStdString();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(offered, QStringList{file});
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(wf / "Exec/.Morvanta.sock")))
        << "the socket outlived its server";
    EXPECT_EQ(handOver(wf, QStringLiteral("/nothing")).kind, HandOverResult::Kind::NoAnswer);
}

// Only a socket left by a copy that died is removed from the socket's name: a file planted there
// stays, and the server listens in the runtime folder instead, where the other copy looks next.
TEST(DayFileHandOver, LeavesAFilePlantedAtTheSocketsNameAlone) {
    test::TempWorkingFolder wf;
    wf.write("Exec/.Morvanta.sock", "planted");
    wf.write("Data/Sunday.dat", "day");
    DayFileHandOverServer server(wf.root());
    ASSERT_TRUE(server.listen());
    EXPECT_EQ(wf.read("Exec/.Morvanta.sock"), "planted");
    const HandOverResult result = handOver(wf, QString::fromStdString((wf / "Data/Sunday.dat").string()));
    EXPECT_EQ(result.kind, HandOverResult::Kind::Delivered);
}

}  // namespace
}  // namespace morvanta
