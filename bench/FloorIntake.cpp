// SPDX-License-Identifier: MIT
// The floor for the intake: the least work that leaves the same files with the same bytes in
// the working folder. No decoding, no cutting, one thread; the report text replaced by a rename
// as any safe writer must, every other file created new, written in one call and closed.
//
//   bench_floor_intake pack FOLDER PACK    runs the intake on FOLDER and stores the files it
//                                          wrote, in the order written, in PACK
//   bench_floor_intake write FOLDER PACK   writes the files of PACK into FOLDER
//
// PACK is a list of "size name" lines, an empty line, then the files' bytes one after another.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Options.h"
#include "catalogue/ReportList.h"
#include "intake/DataDecoder.h"
#include "intake/ReportFiles.h"
#include "platform/TextLines.h"
#include "platform/WorkingFolder.h"

namespace {

using namespace morvanta;

int fail(const std::string& what) {
    std::fprintf(stderr, "bench_floor_intake: %s: %s\n", what.c_str(), std::strerror(errno));
    return 1;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int pack(const WorkingFolder& folder, const char* packPath) {
    Options options;
    if (folder.exists("Exec/Morvanta.OPT")) LoadOptions(folder, options);
    DecodeDataFile(folder, LoadSubscriberCode(folder), nullptr);
    const ReportNameList reports = SplitReportTextForList(folder, options);
    BuildReportList(reports, options);

    std::vector<std::string> names{"Morvanta.TXT"};
    for (const ReportFile& report : reports) {
        names.push_back(report.file);
        names.push_back(report.shadow);
    }
    std::vector<std::string> contents;
    std::ofstream out(packPath, std::ios::binary);
    for (const std::string& name : names) {
        contents.push_back(readFileBytes(folder.root() / name));
        out << contents.back().size() << ' ' << name << '\n';
    }
    out << '\n';
    for (const std::string& bytes : contents) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? 0 : fail(packPath);
}

int write(const std::string& folder, const char* packPath) {
    const int in = ::open(packPath, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0) return fail(packPath);
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
    if (mapped == MAP_FAILED) return fail(packPath);
    const std::string_view all(static_cast<const char*>(mapped), size);

    // The list of files, then their bytes.
    struct Entry {
        std::size_t size;
        std::string name;
    };
    std::vector<Entry> entries;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = all.find('\n', at);
        if (end == std::string_view::npos) return fail("bad pack");
        const std::string_view line = all.substr(at, end - at);
        at = end + 1;
        if (line.empty()) break;
        const std::size_t space = line.find(' ');
        entries.push_back({std::stoul(std::string(line.substr(0, space))), std::string(line.substr(space + 1))});
    }
    for (const Entry& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        const bool replace = entry.name == "Morvanta.TXT";
        const std::string writePath = replace ? folder + "/.Morvanta.TXT.partial" : path;
        const int fd = ::open(writePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return fail(writePath);
        if (!writeAll(fd, all.data() + at, entry.size) || ::close(fd) != 0) return fail(writePath);
        if (replace && ::rename(writePath.c_str(), path.c_str()) != 0) return fail(path);
        at += entry.size;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_floor_intake pack|write FOLDER PACK\n");
        return 2;
    }
    try {
        const std::string_view command = argv[1];
        if (command == "pack") return pack(WorkingFolder{std::filesystem::path(argv[2])}, argv[3]);
        if (command == "write") return write(argv[2], argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_floor_intake: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_floor_intake pack|write FOLDER PACK\n");
    return 2;
}
