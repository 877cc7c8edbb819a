// SPDX-License-Identifier: MIT
// The large sample day through the start-up, the close and the PCL back end, every
// file it leaves hashed and compared with tests/large_day/reference.txt: the files on disk and
// the PCL streams stay byte for byte what they were, whatever way they are made.
//
// After a deliberate change of the output, MORVANTA_WRITE_REFERENCE=1 writes the list anew.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "catalogue/Options.h"
#include "catalogue/ReportList.h"
#include "intake/ReportFiles.h"
#include "platform/TextLines.h"
#include "print/Backends.h"
#include "print/PrintJob.h"
#include "session/Day.h"
#include "tests/support/Programs.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

namespace fs = std::filesystem;

// The first 64 bits of the SHA-256 of a file's bytes, in hexadecimal: plenty to tell a changed
// file, a quarter the size of the whole hash in the checked-in list.
std::string shortHash(const fs::path& path) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    ByteFile in(path);
    char chunk[1 << 16];
    for (std::size_t n; (n = in.read(chunk, sizeof chunk)) > 0;)
        hash.addData(QByteArrayView(chunk, static_cast<qsizetype>(n)));
    return hash.result().toHex().left(16).toStdString();
}

using HashList = std::map<std::string, std::string>;  // "step/name" -> short hash

// Every file at the top of the working folder, under `step`.
void hashFolder(const fs::path& root, const std::string& step, HashList& out) {
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        if (entry.is_regular_file()) out[step + "/" + entry.path().filename().string()] = shortHash(entry.path());
}

HashList readReference(const fs::path& path) {
    HashList list;
    std::ifstream in(path);
    std::string hash, name;
    while (in >> hash >> name) list[name] = hash;
    return list;
}

void writeReference(const fs::path& path, const HashList& list) {
    std::ofstream out(path);
    for (const auto& [name, hash] : list) out << hash << ' ' << name << '\n';
}

TEST(LargeDay, FilesAndStreamsAsBefore) {
    test::TempWorkingFolder wf;
    const WorkingFolder& folder = wf.folder();
    const std::vector<std::string> make = {MAKE_SAMPLE_DAY, "--large", (wf / "Data" / "Morvanta.DAT").string()};
    ASSERT_EQ(test::runProgram(make), 0) << make[0] << " " << make[1] << " " << make[2];
    wf.write("SimoDump.LST", test::crlf({"AQU 1:00 GPx 1:30", "SAx 4:00"}));

    // The start-up as the program runs it: the default options, the day decoded and cut in one
    // pass, the list with the E reports limited.
    HashList got;
    {
        Day day(folder);
        day.StartUp({});
        ASSERT_EQ(day.reached(), StartStep::Done);
        ASSERT_GT(day.reports().size(), 900u);
        hashFolder(wf.root(), "open", got);

        // The close joins the report text again.
        day.Close();
        hashFolder(wf.root(), "close", got);
    }

    // A print of every report type, all listed reports checked, in every PCL layout.
    Options options;
    options.reportTypes = "ABEX";
    const ReportNameList again = SplitReportText(folder);
    const ReportListModel list = BuildReportList(again, options);
    LimitFollowedPerformances(folder, again, options);
    std::vector<std::string> files;
    for (const ListEntry& entry : list.entries)
        if (!entry.blank()) files.push_back(again[static_cast<std::size_t>(entry.report)].file);
    WritePrintFile(folder, files, JobStamp('6', "14:05:09", 42));
    got["print/Morvanta.PRN"] = shortHash(folder.path("Morvanta.PRN"));
    for (const char letter : {'G', 'H', 'I', 'J'}) {
        for (const bool legal : {false, true}) {
            PrintPCL(folder, "Morvanta.PRN", letter, legal, legal);
            got[std::string("pcl/") + letter + (legal ? "-legal-duplex" : "")] = shortHash(folder.path("Morvanta.PCL"));
            removeFileIfExists(folder.path("Morvanta.PCL"));
        }
    }

    const fs::path referencePath = LARGE_DAY_REFERENCE;
    if (const char* write = std::getenv("MORVANTA_WRITE_REFERENCE"); write && std::string(write) == "1") {
        writeReference(referencePath, got);
        GTEST_SKIP() << "wrote " << referencePath;
    }
    const HashList want = readReference(referencePath);
    ASSERT_FALSE(want.empty()) << referencePath;
    std::ostringstream differences;
    int count = 0;
    for (const auto& [name, hash] : want) {
        const auto it = got.find(name);
        if (it == got.end() || it->second != hash) {
            if (++count <= 20) differences << "  " << name << (it == got.end() ? " missing" : " differs") << '\n';
        }
    }
    for (const auto& [name, hash] : got)
        if (!want.count(name) && ++count <= 20) differences << "  " << name << " not in the reference\n";
    EXPECT_EQ(count, 0) << count << " files differ from the reference, the first of them:\n" << differences.str();
}

}  // namespace
}  // namespace morvanta
