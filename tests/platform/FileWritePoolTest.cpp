// SPDX-License-Identifier: MIT
// The write pool of the split: every file handed over is there with its bytes once finish()
// returns, and a file that cannot be made fails finish() with the file system's reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/FileWritePool.h"
#include "platform/IoError.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

TEST(FileWritePool, EveryFileWrittenWholeBeforeFinishReturns) {
    test::TempWorkingFolder wf;
    wf.write("R7", "left from before");
    {
        FileWritePool pool(3, 4);
        for (int i = 0; i < 200; ++i)
            pool.write(wf / ("R" + std::to_string(i)),
                       std::string(static_cast<std::size_t>(i) * 97, char('a' + i % 26)));
        pool.finish();
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(wf.read("R" + std::to_string(i)),
                      std::string(static_cast<std::size_t>(i) * 97, char('a' + i % 26)))
                << i;
    }
}

TEST(FileWritePool, AFileThatCannotBeMadeFailsFinish) {
    test::TempWorkingFolder wf;
    std::filesystem::create_directory(wf / "Folder");
    FileWritePool pool(2, 2);
    pool.write(wf / "Before", "x");
    pool.write(wf / "Folder", "y");
    for (int i = 0; i < 50; ++i) pool.write(wf / ("After" + std::to_string(i)), "z");
    try {
        pool.finish();
        FAIL() << "finish() did not throw";
    } catch (const IoError& error) {
        EXPECT_NE(std::string(error.what()).find("Folder"), std::string::npos) << error.what();
    }
    EXPECT_THROW(pool.throwIfFailed(), IoError);
    EXPECT_TRUE(std::filesystem::is_directory(wf / "Folder"));
}

}  // namespace
}  // namespace morvanta
