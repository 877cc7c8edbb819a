// SPDX-License-Identifier: MIT
// What the end-to-end test compares the program's files with, made by the core on its own:
//   e2e_shell_reference text DATAFILE OUT     the report text the day's data file decodes to,
//                                             from its first report on, as the program leaves it
//   e2e_shell_reference resource NAME OUT     an embedded text as compiled into the program
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "intake/DataDecoder.h"
#include "platform/TextLines.h"
#include "platform/WorkingFolder.h"
#include "platform/qt/Resources.h"
#include "resources/EmbeddedTexts.h"
#include "tests/support/ReportMarker.h"

namespace {

namespace fs = std::filesystem;

int expectedText(const fs::path& dataFile, const fs::path& out) {
    const fs::path scratch = out.parent_path() / (out.filename().string() + ".folder");
    fs::create_directories(scratch / "Data");
    fs::copy_file(dataFile, scratch / "Data" / "Morvanta.DAT", fs::copy_options::overwrite_existing);
    const morvanta::WorkingFolder folder(scratch);
    morvanta::DecodeDataFile(folder, morvanta::LoadSubscriberCode(folder), {});
    std::vector<std::string> lines = morvanta::readTextLines(folder.path("Morvanta.TXT"));
    std::size_t first = 0;
    while (first < lines.size() && !morvanta::test::IsMarkerLine(lines[first])) ++first;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
    morvanta::replaceTextFile(out, lines);
    fs::remove_all(scratch);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string_view command = argc > 1 ? argv[1] : "";
        if (command == "text" && argc == 4) return expectedText(argv[2], argv[3]);
        if (command == "resource" && argc == 4) {
            morvanta::InitEmbeddedTexts();
            morvanta::ResourceToFile(argv[2], argv[3]);
            return 0;
        }
        std::fprintf(stderr, "usage: e2e_shell_reference text DATAFILE OUT | resource NAME OUT\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "e2e_shell_reference: %s\n", error.what());
        return 1;
    }
}
