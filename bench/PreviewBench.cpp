// SPDX-License-Identifier: MIT
// The preview of a whole day in the real main window: from the menu action to its first sheet
// drawn, the longest the window then leaves an input waiting while the preview is paged from
// the first sheet to the last, and the program's memory before, at its peak while previewing
// and after the preview is closed.
//
//   bench_preview FOLDER   prints: first_ms F worst_wait_ms W before_kb B peak_kb P after_kb A sheets N
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPrinter>
#include <QTimer>

#include "app/MainForm.h"
#include "app/PrintStackLoader.h"
#include "platform/FreedMemory.h"
#include "resources/EmbeddedTexts.h"

namespace {

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// Waits, answering events, until `done` holds or `ms` passed.
template <class Done>
bool waitFor(Done done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace morvanta;
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_preview FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    InitEmbeddedTexts();
    printStack().programPrinter().setOutputFormat(QPrinter::PdfFormat);
    TMainForm window(WorkingFolder{std::filesystem::path(argv[1])});
    window.show();
    window.findChild<QPushButton*>(QStringLiteral("checkALL"))->click();
    QApplication::processEvents();
    ReturnFreedMemory();
    const long before = statusKb("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on

    // How late a timer of 5 ms fires: how long an input would wait.
    QElapsedTimer tick;
    double worst = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        worst = std::max(worst, tick.nsecsElapsed() / 1e6 - 5);
        tick.restart();
    });

    double first = -1;
    int sheets = 0;
    bool paged = false;
    QElapsedTimer clock;
    QTimer::singleShot(0, [&] {
        QWidget* form = QApplication::activeModalWidget();
        QObject* view = form ? form->findChild<QObject*>(QStringLiteral("SheetView")) : nullptr;
        if (!view) return;
        waitFor([&] { return view->property("sheetsDrawn").toInt() > 0; }, 20000);
        first = clock.nsecsElapsed() / 1e6;
        sheets = view->property("sheetCount").toInt();
        // Page from the first sheet to the last, each drawn before the next key.
        auto* widget = qobject_cast<QWidget*>(view);
        for (int n = 1; n < sheets; n += std::max(1, sheets / 200)) {
            const int drawn = view->property("sheetsDrawn").toInt();
            QMetaObject::invokeMethod(view, "goToSheet", Q_ARG(int, n + 1));
            waitFor([&] { return view->property("sheetsDrawn").toInt() > drawn; }, 5000);
        }
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(widget, &end);
        waitFor([&] { return false; }, 200);
        paged = true;
        form->close();
    });
    tick.start();
    probe.start();
    clock.start();
    window.findChild<QAction*>(QStringLiteral("PreviewMenu"))->trigger();
    probe.stop();
    const long peak = statusKb("VmHWM:");
    QApplication::processEvents();
    const long after = statusKb("VmRSS:");
    std::printf("first_ms %.1f worst_wait_ms %.1f before_kb %ld peak_kb %ld after_kb %ld sheets %d\n", first, worst,
                before, peak, after, sheets);
    return paged ? 0 : 1;
}
