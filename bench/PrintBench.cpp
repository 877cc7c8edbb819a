// SPDX-License-Identifier: MIT
// Print speed on a large generated print file (about 1000 reports): the PCL back end and the
// page reader with the column split, against copying the same file with a plain read/write
// loop, the floor any pass over the file pays.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"
#include "platform/TextLines.h"
#include "platform/WorkingFolder.h"
#include "print/Backends.h"

namespace morvanta {
namespace {

// One generated print file feeds three benchmarks. The first call to shared() builds it in a
// temporary folder that lasts until the process ends, and the benchmarks write their outputs
// beside it. Each benchmark reports its throughput against the size of that same input, so the
// rates of copying, PCL printing and page splitting compare directly.
constexpr int kReports = 1000;
const char* const kTracks[] = {"GPx", "AQU", "SAx", "BEL", "CDx", "HOL", "KEE", "OPx"};

std::string boxRule(char left, char right) { return std::string(1, left) + std::string(62, '\xCD') + right; }

// A day's print job: each report a marker line, a stamped identification line and one to three
// pages of 60 to 400 lines, with boxed race headers, horse blocks with speed graphs of block and
// shade characters, blank lines between blocks, and form feeds between pages and reports.
std::string makePrintFile() {
    // The fixed seed and the use of raw engine values with %, not library distributions, give the
    // same bytes on every run and platform. Adding or moving a draw changes all the text after it
    // and so the timings.
    std::mt19937 random(1992);
    std::string text;
    auto line = [&](const std::string& s) {
        text += s;
        text += "\r\n";
    };
    for (int r = 0; r < kReports; ++r) {
        // Eight is a multiple of four, so a track always comes with the same type: r = 5 gives B
        // and HOL, and so does r = 13.
        const char type = "ABEX"[r % 4];
        const std::string track = kTracks[r % 8];
        line("\x0C@" + std::string(1, type) + "12" + track);
        line("  MORVANTA " + std::string(1, type) + "-REPORT  " + track +
             "  Sun 29-Mar-1992     ID: 1234    7 14:05:09  0042");
        const int pages = 1 + static_cast<int>(random() % 3);
        for (int p = 0; p < pages; ++p) {
            // The marker line already carries the form feed for a report's first page.
            if (p > 0) line("\x0C");
            const int target = 60 + static_cast<int>(random() % 341);
            int lines = 0;
            // The target is tested only between blocks, so a page can overrun it: a block of 12
            // rows and its blank, begun at target - 1, ends 12 lines over.
            while (lines < target) {
                line(boxRule('\xC9', '\xBB'));
                line("\xBA  Race " + std::to_string(1 + random() % 12) + "  6 Furlongs  Dirt  Claiming $25,000" +
                     std::string(20, ' ') + "\xBA");
                line(boxRule('\xC8', '\xBC'));
                line("");
                lines += 4;
                const int horses = 3 + static_cast<int>(random() % 6);
                for (int h = 0; h < horses && lines < target; ++h) {
                    const int size = 4 + static_cast<int>(random() % 9);
                    for (int i = 0; i < size; ++i) {
                        std::string row = "  " + std::to_string(h + 1) + "  Horse Name " + std::to_string(r) + "  " +
                                          std::to_string(80 + random() % 30) + "  ";
                        const int bar = static_cast<int>(random() % 30);
                        row += std::string(static_cast<std::size_t>(bar), '\xDB') + "\xB1\xB0";
                        // Pads or cuts the row to 40 to 80 characters; a long bar can lose its
                        // end, shade characters included.
                        row.resize(40 + random() % 41, ' ');
                        line(row);
                    }
                    line("");
                    // This extra blank is left out of the count, so pages run slightly longer than
                    // `lines` says.
                    if (random() % 4 == 0) line("");
                    lines += size + 1;
                }
            }
        }
    }
    return text;
}

// A working folder under the system's temporary folder holding Morvanta.PRN.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvanta-bench-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so `pattern` holds the real folder name only after
        // this call.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        root_ = pattern;
        folder_ = std::make_unique<WorkingFolder>(root_);
        replaceFileBytes(folder_->path("Morvanta.PRN"), makePrintFile());
        size_ = static_cast<std::int64_t>(std::filesystem::file_size(folder_->path("Morvanta.PRN")));
    }
    ~BenchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const WorkingFolder& folder() const { return *folder_; }
    std::int64_t size() const { return size_; }

private:
    std::filesystem::path root_;
    // Held by pointer because the root is known only once the constructor has made the folder; it
    // also makes the class uncopyable, so no copy can delete the folder early.
    std::unique_ptr<WorkingFolder> folder_;
    std::int64_t size_ = 0;
};

BenchFolder& shared() {
    static BenchFolder folder;
    return folder;
}

void CopyPrintFile(benchmark::State& state) {
    // Calling shared() here keeps the generating of the file out of the timed loop.
    const auto from = shared().folder().path("Morvanta.PRN");
    const auto to = shared().folder().path("Copy.PRN");
    std::string buffer(1 << 16, '\0');
    for (auto _ : state) {
        const int in = ::open(from.c_str(), O_RDONLY);
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) {
            state.SkipWithError("cannot open the files");
            break;
        }
        for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;)
            if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) state.SkipWithError("short write");
        ::close(in);
        ::close(out);
    }
    state.SetBytesProcessed(state.iterations() * shared().size());
}

void PrintPclLetter(benchmark::State& state) {
    // The argument indexes this string, so its length and the DenseRange below must change
    // together; 2 picks I.
    const char letter = "GHIJ"[state.range(0)];
    for (auto _ : state) PrintPCL(shared().folder(), "Morvanta.PRN", letter, false, false);
    state.SetBytesProcessed(state.iterations() * shared().size());
    // The output size can be read only after the loop, once PrintPCL has written the file.
    state.SetLabel(std::string(1, letter) + ", " +
                   std::to_string(std::filesystem::file_size(shared().folder().path("Morvanta.PCL"))) + " bytes out");
}

void ReadAndSplitPages(benchmark::State& state) {
    std::int64_t pages = 0;
    for (auto _ : state) {
        PageReader reader(shared().folder().path("Morvanta.PRN"), PageVariant::Pcl);
        ColumnSplit split;
        while (!reader.atEnd()) {
            reader.ReadPage();
            if (reader.PageLineCount() == 0) continue;
            // One column for each 90 lines begun, at most four: 90 lines give 1, 91 give 2, and
            // 400 would give 5 but are held to 4.
            split.SplitPage(reader.page(), std::min((reader.PageLineCount() - 1) / 90 + 1, 4));
            // Uses the split's result so that the optimiser cannot drop the work being timed.
            benchmark::DoNotOptimize(split.GroupHeight(1));
            ++pages;
        }
    }
    state.SetBytesProcessed(state.iterations() * shared().size());
    // `pages` adds up over all iterations; kAvgIterations divides it back to the pages of one
    // pass.
    state.counters["pages"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
}

BENCHMARK(CopyPrintFile)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintPclLetter)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndSplitPages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvanta

BENCHMARK_MAIN();
