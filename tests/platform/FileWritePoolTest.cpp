// SPDX-License-Identifier: MIT
// The write pool of the split: every file handed over is there with its bytes once finish()
// returns (a second file of the same bytes too) with the permissions it was given, and a file that cannot be made fails finish()
// with the file system's reason.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/FileWritePool.h"
#include "platform/IoError.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

std::string bytesOf(int i) { return std::string(static_cast<std::size_t>(i) * 97, char('a' + i % 26)); }

// Files with a copy of the same bytes among them, over files left from before.
TEST(FileWritePool, EveryFileWrittenWholeBeforeFinishReturns) {
    test::TempWorkingFolder wf;
    wf.write("R7", "left from before");
    wf.write("C10", "left from before");
    {
        FileWritePool pool(3, 4, 0600);
        for (int i = 0; i < 200; ++i) {
            const std::string name = std::to_string(i);
            pool.write({{wf / ("R" + name), bytesOf(i), i % 10 == 0 ? wf / ("C" + name) : ""}});
        }
        pool.finish();
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(wf.read("R" + std::to_string(i)), bytesOf(i)) << i;
            ASSERT_EQ(wf.exists("C" + std::to_string(i)), i % 10 == 0) << i;
            if (i % 10 == 0) ASSERT_EQ(wf.read("C" + std::to_string(i)), bytesOf(i)) << i;
            for (const char* kind : {"R", "C"}) {
                struct stat st {};
                if (::stat((wf / (kind + std::to_string(i))).c_str(), &st) == 0)
                    ASSERT_EQ(st.st_mode & 0777, 0600u) << kind << i;
            }
        }
    }
}

TEST(FileWritePool, AFileThatCannotBeMadeFailsFinish) {
    test::TempWorkingFolder wf;
    std::filesystem::create_directory(wf / "Folder");
    FileWritePool pool(2, 2, 0644);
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
