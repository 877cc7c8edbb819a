// SPDX-License-Identifier: MIT
// Program entry: one copy at a time, the splash, the five windows in their order, the event
// loop; termination signals and a session logout close the main window as its close button does.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include "app/EditForm.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/PrinterXForm.h"
#include "app/SimoForm.h"
#include "app/Splash.h"
#include "platform/Environment.h"
#include "platform/WorkingFolder.h"
#include "platform/qt/InstanceGuard.h"
#include "resources/EmbeddedTexts.h"
#include "resources/ProgramIcon.h"

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool installSignalPipe() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return false;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signalNumber, &action, nullptr);
    return true;
}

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

}  // namespace

int main(int argc, char** argv) {
    // The environment was captured while the program loaded; touch it so that stays visible here.
    (void)morvanta::environS();

    QApplication app(argc, argv);
    // The window class (the application name) and the desktop file name are what the menu
    // entry's StartupWMClass and file name say, so the desktop matches the window to it.
    QApplication::setApplicationName(QStringLiteral("Morvanta"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velmoor.morvanta"));
    QApplication::setWindowIcon(morvanta::ProgramIcon());

    // held until the process ends
    morvanta::InstanceGuard guard(morvanta::WorkingFolder::fromUserProfile(morvanta::environS().UserProfile).root());
    if (!guard.tryAcquire(2000)) {
        const QString message = QStringLiteral("Whoa!  Only one instance of Morvanta.EXE at a time.");
        std::fprintf(stderr, "%s\n", qPrintable(message));
        QMessageBox::warning(nullptr, QStringLiteral("Morvanta"), message);
        return 1;
    }

    // Installed before the start-up runs: a termination signal that comes while the day is
    // being cut waits in the pipe, and the close handler answers it once the window exists,
    // so no file is left half-written. An error box of the start-up is dismissed at once.
    morvanta::TMainForm* window = nullptr;
    bool closePending = false;
    if (installSignalPipe()) {
        auto* signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(signalNotifier, &QSocketNotifier::activated, &app, [&window, &closePending] {
            char buffer[64];
            while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
            }
            if (window) {
                requestClose(window);
                return;
            }
            closePending = true;
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
    }

    morvanta::TSplash splash;
    splash.showNow();

    // The help texts and the sample schedule, which the start-up writes out.
    morvanta::InitEmbeddedTexts();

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
    return app.exec();
}
