// SPDX-License-Identifier: MIT
#include "tests/support/TempWorkingFolder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/TextLines.h"
#include "tests/support/TempFolder.h"

namespace morvanta::test {
namespace {

// Sets up a working folder on disk for a test and converts between CR LF text and lines. The
// constructor makes a temporary base folder, treats it as a user profile to get the root, and
// creates the four subfolders there. Writing, reading and checking then take names relative to
// that root, and the destructor removes the base with all beneath it.
std::filesystem::path makeBase() { return makeTempFolder("morvanta-test-"); }

}  // namespace

// base_ must stay declared before folder_, which is worked out from it.
TempWorkingFolder::TempWorkingFolder() : base_(makeBase()), folder_(WorkingFolder::fromUserProfile(base_.string())) {
    for (const char* sub : {"Data", "Exec", "Help", "Archive"})
        std::filesystem::create_directories(folder_.root() / sub);
}

TempWorkingFolder::~TempWorkingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
}

// An existing file is replaced. A subfolder in the name must already exist, since the stream
// creates none.
void TempWorkingFolder::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(folder_.root() / std::string(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test file " + std::string(name));
}

std::string TempWorkingFolder::read(std::string_view name) const {
    return readFileBytes(folder_.root() / std::string(name));
}

bool TempWorkingFolder::exists(std::string_view name) const {
    return std::filesystem::exists(folder_.root() / std::string(name));
}

std::string crlf(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (auto line : lines) {
        text.append(line);
        text.append("\r\n");
    }
    return text;
}

std::string joinCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Both "a\r\nb" and "a\r\nb\r\n" give "a" and "b", and an empty text gives no lines. A lone LF
// does not split.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace morvanta::test
