// SPDX-License-Identifier: MIT
// Time to show the day's largest report in the main window's viewer: the real window over a
// working folder, ShowReportFile and a synchronous repaint, after another report was shown.
// Beside it, the same text put into the viewer straight from memory (setPlainText and the
// repaint), the part of the cost that Qt itself takes.
//
//   bench_viewer FOLDER [RUNS]     prints: largest_bytes N ours_ms M qt_ms Q entries E (medians,
//                                  and the entries of the report list)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>

#include "app/MainForm.h"
#include "app/ReportListModel.h"
#include "app/ReportViewer.h"
#include "platform/Cp437.h"
#include "platform/TextLines.h"
#include "resources/EmbeddedTexts.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace morvanta;
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_viewer FOLDER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    QApplication app(argc, argv);
    InitEmbeddedTexts();

    const WorkingFolder folder{std::filesystem::path(argv[1])};
    TMainForm window(folder);
    window.show();
    auto* viewer = window.findChild<TReportViewer*>(QStringLiteral("MainMemo"));
    auto* list = window.findChild<TReportListBox*>(QStringLiteral("ReportListBox"));
    if (!viewer || !list) return 1;
    QApplication::processEvents();

    // The largest listed report, and a small one to show in between.
    std::string largest, smallest;
    std::uintmax_t largestSize = 0, smallestSize = UINTMAX_MAX;
    for (int i = 0; i < list->count(); ++i) {
        const std::string file = window.day().EntryFile(i);
        if (file.empty()) continue;
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(folder.path(file), ec);
        if (ec) continue;
        if (size > largestSize) largestSize = size, largest = file;
        if (size < smallestSize) smallestSize = size, smallest = file;
    }
    if (largest.empty() || largest == smallest) {
        std::fprintf(stderr, "bench_viewer: the day lists fewer than two reports\n");
        return 1;
    }

    // The text the viewer must end up holding, in its line form.
    std::string text;
    readLineText(folder.path(largest), text);
    const QString other = QStringLiteral("-");

    std::vector<double> ours, qt;
    for (int run = 0; run < runs; ++run) {
        window.ShowReportFile(smallest);
        viewer->repaint();
        QApplication::processEvents();
        const auto start = Clock::now();
        if (!window.ShowReportFile(largest)) return 1;
        viewer->repaint();
        ours.push_back(msSince(start));
        QApplication::processEvents();
    }
    if (viewer->reportText() != text) {
        std::fprintf(stderr, "bench_viewer: the viewer does not hold the report\n");
        return 1;
    }
    const QString shown = viewer->toPlainText();

    // The same text from memory: what any viewer built on this widget pays.
    for (int run = 0; run < runs; ++run) {
        viewer->setPlainText(other);
        viewer->repaint();
        QApplication::processEvents();
        const auto start = Clock::now();
        viewer->setPlainText(shown);
        viewer->repaint();
        qt.push_back(msSince(start));
        QApplication::processEvents();
    }

    std::printf("largest_bytes %ju ours_ms %.3f qt_ms %.3f entries %d\n", largestSize, median(ours), median(qt),
                list->count());
    return 0;
}
