// SPDX-License-Identifier: MIT
// The system-printer back end on a whole day's print file: Morvanta.PRN of a working folder
// through PrintWindows and the Qt printer canvas to a PDF file, as PRINT does in modes 0-3 with
// a printer that prints to a file.
//
//   bench_pdf_driver FOLDER OUT [LETTER]     layout LETTER, H by default
#include <cstdio>
#include <exception>

#include <QGuiApplication>
#include <QPrinter>

#include "platform/WorkingFolder.h"
#include "platform/qt/QtPrinterCanvas.h"
#include "print/Backends.h"

int main(int argc, char** argv) {
    using namespace morvanta;
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_pdf_driver FOLDER OUT [LETTER]\n");
        return 2;
    }
    const char letter = argc > 3 && argv[3][0] != '\0' ? argv[3][0] : 'H';
    try {
        QGuiApplication app(argc, argv);
        const WorkingFolder folder{std::filesystem::path(argv[1])};
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromLocal8Bit(argv[2]));
        QtPrinterCanvas canvas(printer);
        PrintWindows(folder, "Morvanta.PRN", letter, canvas);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_pdf_driver: %s\n", error.what());
        return 1;
    }
}
