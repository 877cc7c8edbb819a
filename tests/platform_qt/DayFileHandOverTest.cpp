// SPDX-License-Identifier: MIT
// The day-file hand-over over its local socket: what the running copy answers for each kind of
// path, a name that is no UTF-8, an entry planted at the socket's name, the socket gone with the
// server, and socket paths as long as an address holds, or longer.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

#include "tests/support/QtTestSupport.h"
#include "platform/qt/DayFileHandOver.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Hands `file` over from another thread while this one runs the server's events.
HandOverResult handOver(const std::filesystem::path& root, const std::filesystem::path& file, int timeoutMs = 3000) {
    auto asked = std::async(std::launch::async, [&] { return HandOverDayFile(root, file, timeoutMs); });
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
    // "Sonntag-ä.dat" in Latin-1: no UTF-8, and offered as the same bytes.
    wf.write("Data/Sonntag-\xe4.dat", "day");
    std::vector<std::string> offered;
    {
        DayFileHandOverServer server(wf.root());
        QObject::connect(&server, &DayFileHandOverServer::dayFileOffered,
                         [&offered](const QByteArray& path) { offered.push_back(path.toStdString()); });
        ASSERT_TRUE(server.listen());
        EXPECT_TRUE(isSocket(wf / "Exec/.Morvanta.sock"));

        const std::filesystem::path file = wf / "Data/Sunday.dat";
        const std::filesystem::path latin1 = wf / "Data/Sonntag-\xe4.dat";
        struct Case {
            std::filesystem::path path;
            HandOverResult::Kind kind;
            QString reason;
        };
        const Case cases[] = {
            {file, HandOverResult::Kind::Delivered, {}},
            {latin1, HandOverResult::Kind::Delivered, {}},
            {wf / "Data", HandOverResult::Kind::Refused, QStringLiteral("it is not a regular file")},
            {wf / "Data/none.dat", HandOverResult::Kind::Refused, QStringLiteral("there is no such file")},
            {"Data/Sunday.dat", HandOverResult::Kind::Refused, QStringLiteral("the path is not absolute")},
            {file.string() + "\nOPEN /etc/passwd", HandOverResult::Kind::Refused,
             QStringLiteral("the path holds a line break")},
        };
        for (const Case& c : cases) {
            const HandOverResult result = handOver(wf.root(), c.path);
            EXPECT_EQ(result.kind, c.kind) << c.path;
            EXPECT_EQ(result.reason, c.reason) << c.path;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(offered, (std::vector<std::string>{file.string(), latin1.string()}));
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(wf / "Exec/.Morvanta.sock")))
        << "the socket outlived its server";
    EXPECT_EQ(handOver(wf.root(), "/nothing").kind, HandOverResult::Kind::NoAnswer);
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
    const HandOverResult result = handOver(wf.root(), wf / "Data/Sunday.dat");
    EXPECT_EQ(result.kind, HandOverResult::Kind::Delivered);
}

// Sets XDG_RUNTIME_DIR for as long as it lives, then puts the old value back.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::filesystem::path& path) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (old_)
            ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::optional<std::string> old_;
};

// A folder under `base` whose path is `length` bytes long.
std::filesystem::path pathOfLength(const std::filesystem::path& base, std::size_t length) {
    const std::size_t have = (base / "").native().size();
    EXPECT_LT(have, length);
    return base / std::string(length - have, 'w');
}

// A socket path of 105 bytes beside the folder's lock works, the runtime folder's being too
// long; with both too long the other copy is told why, and the running one makes none.
TEST(DayFileHandOver, UsesAnySocketPathAnAddressHoldsAndSaysWhyWhenNoneFits) {
    const std::filesystem::path base = test::makeTempFolder("morvanta-socket-");
    const auto socketOf = [](const std::filesystem::path& root) { return root / "Exec" / ".Morvanta.sock"; };
    // Too long for a socket in it: "/morvanta-<16 digits>.sock" takes 31 bytes more.
    const RuntimeFolder runtime(pathOfLength(base / "r", 100));
    struct Case {
        const char* name;
        std::size_t socketLength;
        bool fits;
    };
    for (const Case c : {Case{"105 bytes", 105, true}, Case{"107 bytes", 107, true}, Case{"108 bytes", 108, false}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path root =
            pathOfLength(base / c.name, c.socketLength - std::string_view("/Exec/.Morvanta.sock").size());
        std::filesystem::create_directories(root / "Exec");
        std::filesystem::create_directories(root / "Data");
        ASSERT_EQ(socketOf(root).native().size(), c.socketLength);
        const std::filesystem::path file = root / "Data" / "Sunday.dat";
        { std::ofstream(file) << "day"; }

        DayFileHandOverServer server(root);
        std::vector<std::string> offered;
        QObject::connect(&server, &DayFileHandOverServer::dayFileOffered,
                         [&offered](const QByteArray& path) { offered.push_back(path.toStdString()); });
        EXPECT_EQ(server.listen(), c.fits);
        EXPECT_EQ(isSocket(socketOf(root)), c.fits);
        const HandOverResult result = handOver(root, file);
        QCoreApplication::processEvents();
        if (c.fits) {
            EXPECT_EQ(result.kind, HandOverResult::Kind::Delivered) << result.reason.toStdString();
            EXPECT_EQ(offered, std::vector<std::string>{file.string()});
        } else {
            EXPECT_EQ(result.kind, HandOverResult::Kind::NoSocket);
            EXPECT_NE(result.reason.indexOf(QStringLiteral("at most 107 bytes")), -1) << result.reason.toStdString();
            EXPECT_NE(result.reason.indexOf(QStringLiteral("Exec/.Morvanta.sock has 108")), -1)
                << result.reason.toStdString();
        }
    }
    std::filesystem::remove_all(base);
}

// A file planted at the socket's name beside the lock: the other copy is told so, at once when
// no other place is left (the runtime folder's path too long), and with its "did not answer"
// when the running copy listens in a runtime folder of another session, out of its reach.
TEST(DayFileHandOver, SaysWhatStandsWhereNoCopyCanAnswer) {
    const std::filesystem::path base = test::makeTempFolder("morvanta-socket-");
    test::TempWorkingFolder wf;
    wf.write("Exec/.Morvanta.sock", "planted");
    wf.write("Data/Sunday.dat", "day");
    const QString planted = QString::fromStdString((wf / "Exec/.Morvanta.sock").string()) +
                            QStringLiteral(" is taken by something that is not a socket");
    {
        const RuntimeFolder runtime(pathOfLength(base / "r", 100));
        DayFileHandOverServer server(wf.root());
        EXPECT_FALSE(server.listen());
        const auto started = std::chrono::steady_clock::now();
        const HandOverResult result = handOver(wf.root(), wf / "Data/Sunday.dat");
        EXPECT_EQ(result.kind, HandOverResult::Kind::NoSocket);
        EXPECT_EQ(result.reason, planted);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << "waited for no one";
    }
    std::optional<RuntimeFolder> runtime(std::in_place, base / "session-1");
    DayFileHandOverServer server(wf.root());
    ASSERT_TRUE(server.listen());
    runtime.emplace(base / "session-2");
    const HandOverResult result = handOver(wf.root(), wf / "Data/Sunday.dat", 300);
    EXPECT_EQ(result.kind, HandOverResult::Kind::NoAnswer);
    EXPECT_EQ(result.reason, planted);
    EXPECT_EQ(wf.read("Exec/.Morvanta.sock"), "planted");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(wf / "Exec"), {}), 1) << "a probe was left";
    runtime.reset();
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace morvanta
