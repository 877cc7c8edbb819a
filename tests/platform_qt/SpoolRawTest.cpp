// SPDX-License-Identifier: MIT
// Raw spooling into a real CUPS queue: the bytes the queue receives are the file's bytes.
#include <random>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include "tests/support/QtTestSupport.h"
#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "platform/qt/CupsRawSpooler.h"
#include "print/Backends.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::sharedCups;

// Sends files through SpoolRaw and CupsRawSpooler to real queues, then compares what arrived with
// what was sent. Tests look at two sides: the files the queue delivers, found with waitForJobs(),
// and the job list of the server, read with queueJobs(). The failure tests check the error text as
// well as the state in which the job is left. Queues on the shared server have unique names, so
// jobs of earlier tests do not show up in a later list. A test that points libcups at another
// server sets it back with cupsSetServer(nullptr) before others run.
struct SpoolCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const SpoolCase& c, std::ostream* os) { *os << c.name; }

// The fixed seed makes the bytes the same on every run, so a failure can be repeated. Each byte is
// the low eight bits of one draw.
std::string randomBytes(std::size_t size) {
    std::mt19937 gen(20240229);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

// Covers NUL, line ends and bytes above 0x7F, so a text conversion or a stop at the first NUL
// would show as a difference.
std::string allByteValues() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

class SpoolRawBytes : public ::testing::TestWithParam<SpoolCase> {};

TEST_P(SpoolRawBytes, QueueReceivesTheFileUnchanged) {
    const std::string queue = test::uniqueQueue("Raw");
    const auto out = sharedCups().addRawQueue(queue);
    test::TempWorkingFolder folder;
    const std::string& bytes = GetParam().bytes;
    folder.write("Morvanta.PCL", bytes);

    CupsRawSpooler spooler;
    SpoolRaw(folder / "Morvanta.PCL", queue, spooler);

    const auto jobs = test::PrivateCups::waitForJobs(out, 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(readFileBytes(jobs[0]), bytes);
    const auto listed = test::queueJobs(queue);
    ASSERT_EQ(listed.size(), 1u);
    // The test hands SpoolRaw no title, yet the job has to carry this one.
    EXPECT_EQ(listed[0].title, "Morvanta");
    EXPECT_EQ(listed[0].id, spooler.jobId());
}

// 16384 and 16385 bytes lie on and just past a block's edge, so a lost or repeated last byte shows
// up; 1 << 20 bytes are 64 such blocks. The generated cases are std::string, not literals, because
// a literal converted to a string ends at its first NUL.
INSTANTIATE_TEST_SUITE_P(Sizes, SpoolRawBytes,
                         ::testing::Values(SpoolCase{"OneByte", "\x1b"}, SpoolCase{"OneBlock", randomBytes(16384)},
                                           SpoolCase{"OneBlockAndOneByte", randomBytes(16385)},
                                           SpoolCase{"OneMebibyte", randomBytes(1 << 20)},
                                           SpoolCase{"AllByteValues", allByteValues()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpoolRaw, EmptyFileSubmitsNoJob) {
    const std::string queue = test::uniqueQueue("Empty");
    const auto out = sharedCups().addRawQueue(queue);
    test::TempWorkingFolder folder;
    folder.write("Morvanta.PCL", "");

    CupsRawSpooler spooler;
    SpoolRaw(folder / "Morvanta.PCL", queue, spooler);

    // A job id of 0 stands for no job submitted.
    EXPECT_EQ(spooler.jobId(), 0);
    EXPECT_TRUE(test::queueJobs(queue).empty());
    // Nothing is expected here, so the wait is cut to 300 ms; a file that did arrive in that time
    // would fail the test.
    EXPECT_TRUE(test::PrivateCups::waitForJobs(out, 1, std::chrono::milliseconds(300)).empty());
}

TEST(SpoolRaw, UnknownPrinterIsAnErrorNotASilentSuccess) {
    // Called only for its effect: the server has to exist and libcups has to use it even when this
    // test runs alone.
    sharedCups();
    test::TempWorkingFolder folder;
    // The literal is split because a hex escape takes every hex digit after it: "\x1bE" would be
    // read as the single value 0x1BE, not as ESC followed by E.
    folder.write("Morvanta.PCL",
                 "\x1b"
                 "E");
    CupsRawSpooler spooler;
    try {
        SpoolRaw(folder / "Morvanta.PCL", "NoSuchPrinter", spooler);
        FAIL() << "spooling to a missing printer succeeded";
    } catch (const PrinterError& e) {
        EXPECT_NE(std::string(e.what()).find("\"NoSuchPrinter\" is not available"), std::string::npos) << e.what();
    }
}

// A printer removed from the server is named with the true reason, not with the stale system
// error libcups keeps ("No such file or directory").
TEST(SpoolRaw, RemovedPrinterSaysTheServerHasNoSuchPrinter) {
    const std::string queue = test::uniqueQueue("Removed");
    sharedCups().addRawQueue(queue);
    sharedCups().removeQueue(queue);
    test::TempWorkingFolder folder;
    folder.write("Morvanta.PCL",
                 "\x1b"
                 "E");
    CupsRawSpooler spooler;
    try {
        SpoolRaw(folder / "Morvanta.PCL", queue, spooler);
        FAIL() << "spooling to a removed printer succeeded";
    } catch (const PrinterError& e) {
        // The whole message is compared, so any system error text added to it fails the test.
        EXPECT_EQ(std::string(e.what()),
                  "The printer \"" + queue + "\" is not available: the print server has no printer of that name");
    }
}

// A print server that goes away while the document is sent: the reason is what broke, never
// "Success".
TEST(CupsRawSpooler, ServerGoneMidDocumentGivesTheRealReason) {
    // Declared outside the block so that the text outlives the private server and the spooler, and
    // is checked after libcups is set back.
    std::string message;
    {
        // A server of its own, since it is killed below and the shared one has to survive for the
        // other tests.
        test::PrivateCups own;
        cupsSetServer(own.socket().c_str());
        const std::string queue = "Vanishing";
        own.addRawQueue(queue);
        CupsRawSpooler spooler;
        spooler.startDocument(queue, "Morvanta");
        const std::string block = randomBytes(16384);
        spooler.write(block.data(), block.size());
        // The pid file may end in a newline: "1234\n" is cut to "1234", and without a newline
        // substr() keeps the whole text.
        const std::string pid = test::captureProgram({"cat", (own.folder() / "cupsd.pid").string()});
        ASSERT_EQ(test::runProgram({"kill", "-KILL", pid.substr(0, pid.find('\n'))}), 0);
        try {
            // The first writes after the kill may still succeed into buffers, so up to 1000 blocks
            // (16,384,000 bytes) are sent. If none of them throws, finishDocument() is the last
            // place where the loss can be reported.
            for (int i = 0; i < 1000; ++i) spooler.write(block.data(), block.size());
            spooler.finishDocument();
        } catch (const PrinterError& e) {
            message = e.what();
        }
        // Also reached after a failure, with the server already dead, so cancelling has to cope
        // with a connection that is gone.
        spooler.cancelDocument();
    }
    cupsSetServer(nullptr);
    // An empty message would pass the two "not found" checks below, which is why this one and the
    // last are needed.
    EXPECT_NE(message.find("\"Vanishing\""), std::string::npos) << message;
    EXPECT_EQ(message.find("Success"), std::string::npos) << message;
    EXPECT_EQ(message.find("successful"), std::string::npos) << message;
    EXPECT_FALSE(message.empty()) << "the broken-off document was taken as printed";
}

TEST(SpoolRaw, MissingFileThrowsBeforeAnyJob) {
    const std::string queue = test::uniqueQueue("NoFile");
    sharedCups().addRawQueue(queue);
    test::TempWorkingFolder folder;
    CupsRawSpooler spooler;
    try {
        SpoolRaw(folder / "Morvanta.PCL", queue, spooler);
        FAIL() << "a missing file was spooled";
    } catch (const IoError& e) {
        EXPECT_EQ(e.operation(), "open");
    }
    // With no job listed, the failure to open the file came before any job was created.
    EXPECT_TRUE(test::queueJobs(queue).empty());
}

// The real spooler, refusing its second block as a queue that goes away would.
class RefusingSecondBlock : public RawSpooler {
public:
    void startDocument(const std::string& printer, const std::string& title) override {
        real.startDocument(printer, title);
    }
    void write(const char* data, std::size_t size) override {
        // Thrown before the real spooler sees the block, so its job is left holding the first
        // block only.
        if (++writes == 2) throw PrinterError("the queue went away");
        real.write(data, size);
    }
    void finishDocument() override { real.finishDocument(); }
    void cancelDocument() noexcept override {
        // Counted as well as passed on, so the test can tell that SpoolRaw cancels exactly once.
        ++cancels;
        real.cancelDocument();
    }
    CupsRawSpooler real;
    int writes = 0;
    int cancels = 0;
};

TEST(SpoolRaw, FailureMidStreamWithdrawsTheJobAndReleasesTheFile) {
    const std::string queue = test::uniqueQueue("Broken");
    const auto out = sharedCups().addRawQueue(queue);
    test::TempWorkingFolder folder;
    // Three blocks' worth, so the refused second write falls in the middle of the file.
    folder.write("Morvanta.PCL", randomBytes(3 * 16384));

    RefusingSecondBlock spooler;
    EXPECT_THROW(SpoolRaw(folder / "Morvanta.PCL", queue, spooler), PrinterError);
    EXPECT_EQ(spooler.cancels, 1);

    const auto jobs = test::queueJobs(queue);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_CANCELED);
    EXPECT_TRUE(test::PrivateCups::waitForJobs(out, 1, std::chrono::milliseconds(300)).empty());
    // The caller deletes the file at once; nothing may still hold it open.
    std::filesystem::remove(folder / "Morvanta.PCL");
    EXPECT_FALSE(folder.exists("Morvanta.PCL"));
}

TEST(CupsRawSpooler, EmptyDocumentIsRefusedAndCancelledNotLeftPending) {
    const std::string queue = test::uniqueQueue("NoData");
    sharedCups().addRawQueue(queue);
    CupsRawSpooler spooler;
    spooler.startDocument(queue, "Morvanta");
    EXPECT_THROW(spooler.finishDocument(), PrinterError);
    const auto jobs = test::queueJobs(queue);
    ASSERT_EQ(jobs.size(), 1u);
    // The spooler is still alive and cancelDocument() was not called, so it was finishDocument()
    // that cancelled the job.
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_CANCELED);
}

TEST(CupsRawSpooler, PrintServiceDownIsAnError) {
    const std::string queue = test::uniqueQueue("Down");
    sharedCups().addRawQueue(queue);
    // The same queue name, asked of a server that is not there.
    const std::string nowhere = (sharedCups().folder() / "no-server.sock").string();
    cupsSetServer(nowhere.c_str());
    CupsRawSpooler spooler;
    std::string message;
    try {
        spooler.startDocument(queue, "Morvanta");
    } catch (const PrinterError& e) {
        message = e.what();
    }
    // Has to come before queueJobs(), which would otherwise ask the server that is not there.
    cupsSetServer(nullptr);
    EXPECT_NE(message.find("the print service cannot be reached"), std::string::npos) << message;
    EXPECT_TRUE(test::queueJobs(queue).empty());
}

// The block ends with neither finishDocument() nor cancelDocument() called, so withdrawing the job
// is left to the spooler's destructor. One block has been written by then, so this is not the
// empty document case.
TEST(CupsRawSpooler, DestroyedMidDocumentPrintsNothing) {
    const std::string queue = test::uniqueQueue("Dropped");
    const auto out = sharedCups().addRawQueue(queue);
    {
        CupsRawSpooler spooler;
        spooler.startDocument(queue, "Morvanta");
        const std::string block = randomBytes(16384);
        spooler.write(block.data(), block.size());
    }
    const auto jobs = test::queueJobs(queue);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_CANCELED);
    EXPECT_TRUE(test::PrivateCups::waitForJobs(out, 1, std::chrono::milliseconds(300)).empty());
}

}  // namespace
}  // namespace morvanta
