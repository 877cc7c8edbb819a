// SPDX-License-Identifier: MIT
// The print stack over QtPrintSupport and libcups: the program printer, the system's printer
// dialog, the jobs on the system printer path and the raw path, the PDF export and the preview.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/IoError.h"
#include "platform/SafeFiles.h"
#include "platform/FreeSpace.h"
#include "platform/PrinterError.h"
#include "platform/qt/CupsRawSpooler.h"
#include "platform/qt/ProgramPrinter.h"
#include "platform/qt/QtPrinterCanvas.h"
#include "print/JobSheets.h"
#include "print/PrintJob.h"
#include "printstack/PreviewForm.h"
#include "printstack/PrintJobs.h"
#include "printstack/SheetImageCanvas.h"
#include "printstack/PrintStack.h"

namespace morvanta {
namespace {

// A job's print file, written outside the working folder: a preview or an export must leave
// the working folder's own print files alone.
class ScratchPrintFile {
public:
    ScratchPrintFile() {
        if (!dir_.isValid())
            throw std::runtime_error("No temporary folder can be made for the print file: " +
                                     dir_.errorString().toStdString());
    }
    std::filesystem::path path() const {
        return std::filesystem::path(dir_.filePath(QStringLiteral("Morvanta.PRN")).toStdString());
    }

private:
    QTemporaryDir dir_;
};

// True when the file ends as a whole PDF does: Qt's PDF writer does not report a write that
// failed, a full disk among them, so the file itself is checked.
bool endsAsPdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16) return false;
    file.seek(std::max<qint64>(0, file.size() - 64));
    return file.readAll().contains("%%EOF");
}

// Writes the planned job as a PDF at `target`, as any new file of the user's (their umask
// decides who may read it): through a file of an unpredictable name beside it, renamed over it
// only once the document is whole, so a failure or a cancel leaves nothing under the chosen
// name. The printer writes through the file's descriptor, so nothing put at either name
// meanwhile, a link or a pipe, receives the document or holds the export up.
void writePdf(const PrintJobPlan& plan, const QString& target, const QPageLayout& layout, bool ownCharacters,
              PrintProgress& progress) {
    const std::filesystem::path where(QFile::encodeName(QFileInfo(target).absoluteFilePath()).constData());
    const std::string folder = where.parent_path().string();
    std::optional<NewFile> pdf;
    try {
        pdf.emplace(where, NewFile::Mode::Replace, NewFile::Durable::No, 0666);
    } catch (const IoError& e) {
        throw std::runtime_error("The PDF cannot be written in \"" + folder + "\": " + e.reason());
    }
    const QString written = QFile::decodeName(pdf->descriptorPath().c_str());

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(written);
    printer.setPageLayout(layout);
    ScratchPrintFile scratch;
    // Qt's PDF writer tells of a write that failed only as a sheet it could not start, or not
    // at all: a full disk is found by asking the disk.
    const auto diskFull = [&] {
        return std::runtime_error("The disk is full: the PDF could not be written completely to \"" + folder + "\".");
    };
    try {
        QtPrinterCanvas canvas(printer);
        PaintPrintJob(plan, canvas, scratch.path(), {&progress, ownCharacters});
    } catch (const PrinterError&) {
        if (FreeRoomAt(where.parent_path()).bytes == 0) throw diskFull();
        throw;
    }
    if (!endsAsPdf(written)) {
        if (FreeRoomAt(where.parent_path()).bytes == 0) throw diskFull();
        throw std::runtime_error("The PDF could not be written completely to \"" + folder + "\".");
    }
    try {
        pdf->commit();
    } catch (const IoError& e) {
        throw std::runtime_error("The PDF could not be saved as \"" + where.string() + "\": " + e.reason());
    }
}

class QtPrintStack final : public PrintStack {
public:
    QStringList installedPrinters() override { return morvanta::installedPrinters(); }
    int currentPrinterIndex() override { return morvanta::currentPrinterIndex(); }
    void setCurrentPrinterIndex(int index) override { morvanta::setCurrentPrinterIndex(index); }
    std::string currentPrinterName() override { return morvanta::currentPrinterName(); }
    QPrinter& programPrinter() override { return morvanta::programPrinter(); }

    void choosePrinter(QWidget* parent) override {
        QPrintDialog dialog(&morvanta::programPrinter(), parent);
        auto name = [&dialog] {
            if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
                if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("&Select"));
        };
        name();
        // The dialog sets its buttons up again once it is shown.
        QTimer::singleShot(0, &dialog, name);
        dialog.exec();
    }

    Work printJob(const PrintJobPlan& plan, bool ownCharacters) override {
        QPrinter* printer = &morvanta::programPrinter();
        return [plan, printer, queue = morvanta::currentPrinterName(), ownCharacters](PrintProgress& progress) {
            QtPrinterCanvas canvas(*printer);
            CupsRawSpooler spooler;
            PrintTarget target{canvas, spooler, queue};
            RunPrintJob(plan, target, {&progress, ownCharacters});
        };
    }

    Work scheduleJob(const SchedulePlan& plan) override {
        QPrinter* printer = &morvanta::programPrinter();
        return [plan, printer](PrintProgress& progress) {
            QtPrinterCanvas canvas(*printer);
            RunSchedule(plan, canvas, &progress);
        };
    }

    Work pdfJob(const PrintJobPlan& plan, const QString& target, bool ownCharacters) override {
        return [plan, target, layout = morvanta::programPrinter().pageLayout(),
                ownCharacters](PrintProgress& progress) { writePdf(plan, target, layout, ownCharacters, progress); };
    }

    PreviewOutcome preview(const PrintJobPlan& plan, bool ownCharacters, bool facing, const QString& title,
                           const QByteArray& geometry, QWidget* parent) override {
        // The program printer's paper and orientation at the resolution a document on it has.
        const QPageLayout layout = morvanta::programPrinter().pageLayout();
        const int resolution = QPrinter(QPrinter::HighResolution).resolution();
        auto scratch = std::make_shared<ScratchPrintFile>();
        // On the preview's worker thread: the print file written and laid out once; then each
        // sheet drawn alone as it comes into view, from the print file, which lives as long as
        // the sheets are drawn.
        auto layOut = [plan, ownCharacters, layout, resolution, scratch]() -> TSheetView::Sheets {
            WritePrintFile(plan.folder, plan.files, plan.stamp, scratch->path());
            SheetImageCanvas sizes(layout, resolution);
            auto sheets = std::make_shared<const JobSheets>(scratch->path(), plan.mode, plan.legal, plan.duplex,
                                                            ownCharacters, sizes);
            // The paper the layout chose, found by laying out its first sheet.
            if (sheets->count() > 0) {
                sizes.setImageWidth(1);
                sheets->paint(0, sizes);
            }
            return {sheets->count(), sizes.paperPixels(), resolution,
                    [sheets, layout, resolution, scratch](int index, int width) {
                        SheetImageCanvas canvas(layout, resolution);
                        canvas.setImageWidth(width);
                        sheets->paint(index, canvas);
                        return TSheetView::SheetImage{canvas.takeImage(), canvas.takeLines()};
                    }};
        };
        TPreviewForm form(std::move(layOut), facing, title, geometry, parent);
        const int result = form.exec();
        return {result == TPreviewForm::PrintRequested, form.failure(), form.saveGeometry()};
    }
};

}  // namespace
}  // namespace morvanta

extern "C" __attribute__((visibility("default"))) morvanta::PrintStack* morvanta_print_stack() {
    static morvanta::QtPrintStack stack;
    return &stack;
}
