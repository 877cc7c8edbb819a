// SPDX-License-Identifier: MIT
// Time from a click on PRINT to the first repaint of the job caption showing "----", in the real
// main window over the large day with every report checked, the job printing to a PDF file and
// cancelled once timed. Beside it, the caption alone set and repainted: what Qt itself takes.
//
//   bench_print_response FOLDER OUT.pdf [RUNS]   prints: ours_ms M qt_ms Q (medians)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>

#include "app/MainForm.h"
#include "app/PrintStackLoader.h"
#include "resources/EmbeddedTexts.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Notes when the caption is painted showing "----".
class CaptionWatch : public QObject {
public:
    explicit CaptionWatch(QLabel* label) : label_(label) { label->installEventFilter(this); }
    bool painted = false;
    Clock::time_point at;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Paint && !painted &&
            label_->text() == QStringLiteral("----")) {
            painted = true;
            at = Clock::now();
        }
        return false;
    }

private:
    QLabel* label_;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace morvanta;
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_print_response FOLDER OUT.pdf [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 11;
    QApplication app(argc, argv);
    InitEmbeddedTexts();
    QPrinter& printer = printStack().programPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(argv[2]));

    TMainForm window(WorkingFolder{std::filesystem::path(argv[1])});
    window.show();
    // The window's controls, found by name as any outside driver finds them.
    auto* printCounter = window.findChild<QLabel*>(QStringLiteral("PrintCounter"));
    auto* printButton = window.findChild<QPushButton*>(QStringLiteral("PrintButton"));
    auto* checkAll = window.findChild<QPushButton*>(QStringLiteral("checkALL"));
    if (!printCounter || !printButton || !checkAll) return 1;
    checkAll->click();
    QApplication::processEvents();
    CaptionWatch watch(printCounter);

    std::vector<double> ours, qt;
    for (int run = 0; run < runs; ++run) {
        printCounter->setText(QStringLiteral("    "));
        QApplication::processEvents();
        watch.painted = false;
        const Clock::time_point start = Clock::now();
        printButton->click();
        while (!watch.painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ours.push_back(std::chrono::duration<double, std::milli>(watch.at - start).count());
        // The job is not what is timed: stopped at its next sheet.
        QApplication::processEvents();
        window.CancelJob();
        window.WaitForJob();

        printCounter->setText(QStringLiteral("    "));
        QApplication::processEvents();
        watch.painted = false;
        const Clock::time_point floor = Clock::now();
        printCounter->setText(QStringLiteral("----"));
        printCounter->repaint();
        qt.push_back(std::chrono::duration<double, std::milli>(watch.at - floor).count());
    }
    std::printf("ours_ms %.3f qt_ms %.3f\n", median(ours), median(qt));
    std::filesystem::remove(argv[2]);
    return 0;
}
