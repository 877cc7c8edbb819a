// SPDX-License-Identifier: MIT
// Program entry: one copy at a time, the splash, the five windows in their order, the event
// loop; termination signals and a session logout close the main window as its close button does.
#include <cstdio>

#include <filesystem>
#include <future>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>

#include "app/EditForm.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/PrinterXForm.h"
#include "app/SimoForm.h"
#include "app/Splash.h"
#include "intake/DayFile.h"
#include "platform/Environment.h"
#include "platform/OwnCode.h"
#include "platform/SafeFiles.h"
#include "platform/WorkingFolder.h"
#include "platform/qt/DayFileHandOver.h"
#include "platform/qt/InstanceGuard.h"
#include "platform/qt/TerminationSignals.h"
#include "resources/EmbeddedTexts.h"
#include "resources/ProgramIcon.h"

namespace {

// Closes the main window through its close handler. An open modal dialog is dismissed first
// (closing it applies nothing), and the close is retried once its event loop has returned.
void requestClose(morvanta::TMainForm* window, int attempts = 50) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window && attempts > 0) {
        modal->close();
        QTimer::singleShot(20, window, [window, attempts] { requestClose(window, attempts - 1); });
        return;
    }
    window->close();
}

// Says something to the user who started the program: on the terminal and in a box.
void tell(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    QMessageBox::warning(nullptr, QStringLiteral("Morvanta"), message);
}

// The one argument the program takes, a day file, made absolute (the running copy it may be
// handed to has another current folder). False when the arguments are not that.
bool dayFileArgument(QStringList arguments, QString& dayFile) {
    arguments.removeFirst();
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--")) arguments.removeFirst();
    if (arguments.isEmpty()) return true;
    if (arguments.size() > 1 || arguments.first().isEmpty()) return false;
    dayFile = QFileInfo(arguments.first()).absoluteFilePath();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The environment was captured while the program loaded; touch it so that stays visible here.
    (void)morvanta::environS();

    // Plug-ins come from the system's own folder alone, never from beside the program file: a
    // copy of the program in the working folder would otherwise run what others put there. Set
    // before the application object, which loads the first of them.
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    // A program file another user owns or can change may not be what was installed.
    const std::filesystem::path programFile = morvanta::RunningProgramFile();
    const std::string foreign = morvanta::WhyNotOwnCode(programFile);

    QApplication app(argc, argv);
    // The application object adds the program's folder again; the system's folder stays alone.
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    if (!foreign.empty()) {
        tell(QStringLiteral("Morvanta does not start from %1: %2.\nStart it with the morvanta command, which puts "
                            "a link to the installed program there.")
                 .arg(QFile::decodeName(programFile.c_str()), QString::fromStdString(foreign)));
        return 1;
    }
    // The window class (the application name) and the desktop file name are what the menu
    // entry's StartupWMClass and file name say, so the desktop matches the window to it.
    QApplication::setApplicationName(QStringLiteral("Morvanta"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velmoor.morvanta"));
    QApplication::setWindowIcon(morvanta::ProgramIcon());
    // Reading the system's font configuration is the largest single step of a start, and the
    // splash and the folder's lock need no font: it runs on a thread of its own meanwhile (the
    // font database is thread-safe), and the main window's first font waits for it. Joined
    // before the application object goes.
    auto fontsRead = std::async(std::launch::async, [] { (void)QFontDatabase::families(); });

    QString dayFile;
    if (!dayFileArgument(QApplication::arguments(), dayFile)) {
        tell(QStringLiteral(
            "Usage: morvanta [DAY-FILE]\n\nDAY-FILE, when given, is opened as the race day's data file."));
        return 2;
    }
    const morvanta::WorkingFolder folder = morvanta::WorkingFolder::fromUserProfile(morvanta::environS().UserProfile);

    morvanta::InstanceGuard guard(folder);  // held until the process ends
    // With a day file, a copy that runs is asked at once to take it; a plain start waits for the
    // lock as long as ever.
    if (!guard.tryAcquire(dayFile.isEmpty() ? 2000 : 0)) {
        if (dayFile.isEmpty()) {
            tell(QStringLiteral("Whoa!  Only one instance of Morvanta.EXE at a time."));
            return 1;
        }
        const morvanta::HandOverResult handOver = morvanta::HandOverDayFile(folder.root(), dayFile, 2000);
        if (handOver.kind == morvanta::HandOverResult::Kind::Delivered) return 0;
        if (handOver.kind == morvanta::HandOverResult::Kind::Refused) {
            tell(QStringLiteral("The running Morvanta did not take the day file\n%1:\n%2.")
                     .arg(dayFile, handOver.reason));
            return 1;
        }
        // Nobody answered: either the other copy has ended meanwhile, or it hangs.
        if (!guard.tryAcquire(0)) {
            tell(QStringLiteral("Morvanta is running already but did not answer within 2 seconds; the day file\n%1\n"
                                "was not opened.")
                     .arg(dayFile));
            return 1;
        }
    }
    // The folder is this copy's alone now: what a copy killed in the middle of a replace left
    // behind goes, before it piles up.
    for (const char* sub : {"", "Data", "Exec", "Help", "Archive"})
        morvanta::RemoveAbandonedTemporaries(*sub ? folder.path(sub) : folder.root());

    // Installed before the start-up runs: a termination signal that comes while the day is
    // being cut waits in the pipe, and the close handler answers it once the window exists,
    // so no file is left half-written. An error box of the start-up is dismissed at once.
    morvanta::TMainForm* window = nullptr;
    bool closePending = false;
    auto* terminationSignals = new morvanta::TerminationSignals(&app);
    QObject::connect(terminationSignals, &morvanta::TerminationSignals::received, &app, [&window, &closePending] {
        if (window) {
            requestClose(window);
            return;
        }
        closePending = true;
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });

    morvanta::TSplash splash;
    splash.showNow();

    // The help texts and the sample schedule, which the start-up writes out.
    morvanta::InitEmbeddedTexts();

    // A day file named at start becomes the day's data file before the start-up decodes it, as
    // "Open Day File" would make it; a file that is refused leaves the day file there was.
    if (!dayFile.isEmpty()) {
        try {
            const std::filesystem::path source(QFile::encodeName(dayFile).constData());
            morvanta::CheckDayFile(folder, source);
            morvanta::StagedDayFile(folder, source).commit();
        } catch (const std::exception& e) {
            splash.hide();
            tell(QString::fromLocal8Bit(e.what()));
            splash.showNow();
        }
    }

    morvanta::TMainForm mainForm;
    auto* optionsForm = new morvanta::TOptionsForm(&mainForm);
    auto* editForm = new morvanta::TEditForm(&mainForm);
    auto* printerXForm = new morvanta::TPrinterXForm(&mainForm);
    auto* simoOpts = new morvanta::TSimoOpts(&mainForm);
    mainForm.attachDialogs(optionsForm, editForm, printerXForm, simoOpts);
    window = &mainForm;
    if (closePending) QTimer::singleShot(0, &mainForm, [&mainForm] { requestClose(&mainForm); });

    // A refused close (the shutdown failed) keeps the program running; the session is told so.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm, [&mainForm](QSessionManager& manager) {
        if (mainForm.isVisible() && !mainForm.close()) manager.cancel();
    });

    splash.close();
    mainForm.show();

    // From now on a later copy started with a day file hands it over here.
    auto* handOver = new morvanta::DayFileHandOverServer(folder.root(), &mainForm);
    QObject::connect(handOver, &morvanta::DayFileHandOverServer::dayFileOffered, &mainForm,
                     &morvanta::TMainForm::OfferDayFile);
    handOver->listen();
    return app.exec();
}
