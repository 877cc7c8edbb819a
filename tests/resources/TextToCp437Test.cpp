// SPDX-License-Identifier: MIT
// The build-time converter of the embedded texts: UTF-8 in, code page 437 with CR LF out, and a
// failed build for anything the code page or the viewer cannot hold.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Runs the converter as a separate program on small texts and compares what it leaves behind. For
// each case the source is written to a temporary folder, the shell runs the tool with the case's
// options, and the exit status is compared first. A status of 0 then calls for the exact output
// bytes, while a refusal calls for no output file at all.
struct ConvertCase {
    const char* name;
    std::string options;
    std::string source;
    int status;
    std::string output;  ///< expected bytes when the status is 0
};

class TextToCp437 : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(TextToCp437, ConvertsOrRefuses) {
    const auto& c = GetParam();
    test::TempWorkingFolder wf;
    wf.write("in.txt", c.source);
    // The options stand outside the quotes so that the shell splits "--pad 6" into two arguments,
    // while the quoted paths may contain blanks.
    const std::string command = std::string("'") + MORVANTA_TEXT_TO_CP437 + "' " + c.options + " '" +
                                (wf / "in.txt").string() + "' '" + (wf / "out").string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // WEXITSTATUS has a meaning only when the child exited normally, so this has to be checked
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    if (c.status == 0) {
        EXPECT_EQ(wf.read("out"), c.output);
    } else {
        EXPECT_FALSE(wf.exists("out")) << "a refused text must leave no output";
    }
}

// The euro literal is split before the 5 because a hex escape takes every hex digit that follows,
// and "\xAC5" would be read as one character. With "--pad 6", "ab" gains four blanks and an empty
// line becomes six.
INSTANTIATE_TEST_SUITE_P(
    Converter, TextToCp437,
    ::testing::Values(
        ConvertCase{"BoxDrawingAndLetters", "", "\xE2\x94\x82\xE2\x94\x80\xE2\x95\x94\xE2\x95\x90 \xC3\xA9\n", 0,
                    "\xB3\xC4\xC9\xCD \x82\r\n"},
        ConvertCase{"BlankFirstLineKept", "", "\nTitle\n", 0, "\r\nTitle\r\n"},
        ConvertCase{"CrLfSourceAlike", "", "a\r\nb\r\n", 0, "a\r\nb\r\n"},
        ConvertCase{"LastLineWithoutLf", "", "x", 0, "x\r\n"},
        ConvertCase{"PaddedToTheColumns", "--pad 6", "ab\n\n", 0, "ab    \r\n      \r\n"},
        ConvertCase{"EightyCharactersFit", "", std::string(80, 'x') + "\n", 0, std::string(80, 'x') + "\r\n"},
        ConvertCase{"NoCodePage437Byte", "",
                    "price \xE2\x82\xAC"
                    "5\n",
                    1, ""},
        ConvertCase{"ArrowOnAControlByte", "", "\xE2\x86\x92\n", 1, ""}, ConvertCase{"TabRefused", "", "a\tb\n", 1, ""},
        ConvertCase{"LongerThanTheViewer", "", std::string(81, 'x') + "\n", 1, ""},
        ConvertCase{"LongerThanItsColumns", "--pad 3", "abcd\n", 1, ""},
        ConvertCase{"MalformedUtf8", "", "a\xFF\n", 1, ""},
        ConvertCase{"OutsideTheBasicPlane", "", "\xF0\x9F\x90\x8E\n", 1, ""},
        ConvertCase{"UnknownOption", "--wrap 3", "a\n", 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvanta
