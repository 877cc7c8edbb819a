// SPDX-License-Identifier: MIT
// Program entry: one copy at a time, the splash, the five windows in their order, the event
// loop; termination signals and a session logout close the main window as its close button does.
#include <cstdio>

#include <filesystem>
#include <future>
#include <string_view>
#include <system_error>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>

#include "app/Accessibility.h"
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
// handed to has another current folder). Its bytes as they stand: a file name need not be
// UTF-8. False when the arguments are not that.
bool dayFileArgument(int argc, char** argv, std::filesystem::path& dayFile) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments.front() == "--") arguments.erase(arguments.begin());
    if (arguments.empty()) return true;
    if (arguments.size() > 1 || arguments.front().empty()) return false;
    std::error_code error;
    dayFile = std::filesystem::absolute(std::filesystem::path(arguments.front()), error).lexically_normal();
    return !error;
}

// A file name as a person reads it.
QString shown(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    // First of all: from here on a termination signal waits in a pipe rather than ending the
    // program halfway through its start, and is answered below by the normal close.
    morvanta::CatchTerminationSignals();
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
    // Before the accessibility bus first asks for the program's tree.
    morvanta::InstallShownOnlyAccessibility();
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

    // Answered once an event loop runs: before the window exists the close is noted, and every
    // box of the start is dismissed as it comes (a signal now comes before any of them); once the
    // window exists, its close handler makes the close, so no file is left half-written.
    morvanta::TMainForm* window = nullptr;
    bool closePending = false;
    auto* terminationSignals = new morvanta::TerminationSignals(&app);
    QObject::connect(terminationSignals, &morvanta::TerminationSignals::received, &app, [&app, &window, &closePending] {
        if (window) {
            requestClose(window);
            return;
        }
        if (closePending) return;
        closePending = true;
        auto* dismisser = new QTimer(&app);
        QObject::connect(dismisser, &QTimer::timeout, &app, [&window, dismisser] {
            if (window) {
                dismisser->deleteLater();
                return;
            }
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        dismisser->start(10);
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    // Reading the system's font configuration is the largest single step of a start, and the
    // splash and the folder's lock need no font: it runs on a thread of its own meanwhile (the
    // font database is thread-safe), and the main window's first font waits for it. Joined
    // before the application object goes.
    auto fontsRead = std::async(std::launch::async, [] { (void)QFontDatabase::families(); });

    // The application object has taken its own arguments out of argv.
    std::filesystem::path dayFile;
    if (!dayFileArgument(argc, argv, dayFile)) {
        tell(QStringLiteral(
            "Usage: morvanta [DAY-FILE]\n\nDAY-FILE, when given, is opened as the race day's data file."));
        return 2;
    }
    const morvanta::WorkingFolder folder = morvanta::WorkingFolder::fromUserProfile(morvanta::environS().UserProfile);

    morvanta::InstanceGuard guard(folder);  // held until the process ends
    // With a day file, a copy that runs is asked at once to take it; a plain start waits for the
    // lock as long as ever.
    if (!guard.tryAcquire(dayFile.empty() ? 2000 : 0)) {
        if (dayFile.empty()) {
            tell(QStringLiteral("Whoa!  Only one instance of Morvanta.EXE at a time."));
            return 1;
        }
        const morvanta::HandOverResult handOver = morvanta::HandOverDayFile(folder.root(), dayFile, 2000);
        if (handOver.kind == morvanta::HandOverResult::Kind::Delivered) return 0;
        if (handOver.kind == morvanta::HandOverResult::Kind::Refused) {
            tell(QStringLiteral("The running Morvanta did not take the day file\n%1:\n%2.")
                     .arg(shown(dayFile), handOver.reason));
            return 1;
        }
        if (handOver.kind == morvanta::HandOverResult::Kind::NoSocket) {
            tell(QStringLiteral("Morvanta is running already, and the day file\n%1\ncannot be handed to it: %2.")
                     .arg(shown(dayFile), handOver.reason));
            return 1;
        }
        // Nobody answered: either the other copy has ended meanwhile, or it hangs (or listens
        // only where this copy cannot reach it, when the reason says where it could not).
        if (!guard.tryAcquire(0)) {
            QString message = QStringLiteral(
                                  "Morvanta is running already but did not answer within 2 seconds; the day file\n%1\n"
                                  "was not opened.")
                                  .arg(shown(dayFile));
            if (!handOver.reason.isEmpty()) message += QStringLiteral("\n(%1.)").arg(handOver.reason);
            tell(message);
            return 1;
        }
    }
    // The folder is this copy's alone now: what a copy killed in the middle of a replace left
    // behind goes, before it piles up.
    for (const char* sub : {"", "Data", "Exec", "Help", "Archive"})
        morvanta::RemoveAbandonedTemporaries(*sub ? folder.path(sub) : folder.root());

    morvanta::TSplash splash;
    splash.showNow();

    // The help texts and the sample schedule, which the start-up writes out.
    morvanta::InitEmbeddedTexts();

    // A day file named at start becomes the day's data file before the start-up decodes it, as
    // "Open Day File" would make it; a file that is refused leaves the day file there was.
    if (!dayFile.empty()) {
        try {
            morvanta::CheckDayFile(folder, dayFile);
            morvanta::StagedDayFile(folder, dayFile).commit();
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
                     [&mainForm](const QByteArray& path) { mainForm.OfferDayFile(path.toStdString()); });
    handOver->listen();
    return app.exec();
}
