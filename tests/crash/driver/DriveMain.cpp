// SPDX-License-Identifier: MIT
// A small driver of the real main window for the crash and full-disk tests: it starts the
// program's windows on a working folder (the start-up runs as in the program), performs the
// user's steps named on the command line through the window's own handlers, and reports every
// error box it would have shown.
//
//   morvanta_drive FOLDER STEP...
//
// Steps: load:NAME and save:NAME (the archive menu, the input box answered with NAME),
// scratch:ENTRY:LINE (ScratchX on the list entry ENTRY, "!" typed at the start of line LINE,
// confirmed with OK), print (PRINT), close (the close button), copy:DIR (the working folder as
// it stands copied to DIR, for a look at it in the middle of a run), heal (space is freed: the
// shim stops failing, and the file MORVANTA_DRIVE_HEAL names, if any, is removed).
//
// Output, one line each: "step N NAME" as step N begins (0 is the start-up), "error: MESSAGE"
// for an error box, "closed" or "still open" after a close, "done" at the end. The
// file-operation shim, when it is loaded, is told each step as "N NAME".
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include "app/EditForm.h"
#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/PrinterXForm.h"
#include "app/ReportListModel.h"
#include "app/SimoForm.h"
#include "resources/EmbeddedTexts.h"

namespace {

void mark(const std::string& label) {
    using Mark = void (*)(const char*);
    static const auto shimMark = reinterpret_cast<Mark>(dlsym(RTLD_DEFAULT, "morvanta_shim_mark"));
    if (shimMark) shimMark(label.c_str());
}

void heal() {
    using Heal = void (*)();
    if (const auto shimHeal = reinterpret_cast<Heal>(dlsym(RTLD_DEFAULT, "morvanta_shim_heal"))) shimHeal();
    if (const char* filler = std::getenv("MORVANTA_DRIVE_HEAL")) std::remove(filler);
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int entryRow(const morvanta::TMainForm& form, const std::string& text) {
    for (std::size_t i = 0; i < form.day().list().entries.size(); ++i)
        if (morvanta::ListText(form.day().reports(), form.day().list().entries[i]) == text) return static_cast<int>(i);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: morvanta_drive FOLDER STEP...\n");
        return 2;
    }
    QApplication app(argc, argv);
    morvanta::InitEmbeddedTexts();
    morvanta::SetErrorBoxHook([](const QString& message) { say("error: " + message.simplified().toStdString()); });

    mark("0 startup");
    say("step 0 startup");
    morvanta::TMainForm form{morvanta::WorkingFolder(argv[1])};
    auto* edit = new morvanta::TEditForm(&form);
    form.attachDialogs(new morvanta::TOptionsForm(&form), edit, new morvanta::TPrinterXForm(&form),
                       new morvanta::TSimoOpts(&form));
    std::optional<QString> answer;
    form.setTextAsker([&answer](const QString&, const QString&) {
        std::optional<QString> given = answer;
        answer.reset();  // asked again (a refused name): cancel
        return given;
    });

    // The controls the steps use, found by name as a user's tools find them.
    auto* load = form.findChild<QAction*>(QStringLiteral("FileMenuLoad"));
    auto* save = form.findChild<QAction*>(QStringLiteral("FileMenuSave"));
    auto* scratch = form.findChild<QAction*>(QStringLiteral("MenuEdit"));
    auto* print = form.findChild<QPushButton*>(QStringLiteral("PrintButton"));
    auto* list = form.findChild<morvanta::TReportListBox*>(QStringLiteral("ReportListBox"));
    if (!load || !save || !scratch || !print || !list) {
        say("a control is missing");
        return 2;
    }

    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
        const std::string numbered = std::to_string(i - 1) + " " + step;
        mark(numbered);
        say("step " + numbered);
        if (step.rfind("load:", 0) == 0) {
            answer = QString::fromStdString(step.substr(5));
            load->trigger();
        } else if (step.rfind("save:", 0) == 0) {
            answer = QString::fromStdString(step.substr(5));
            save->trigger();
        } else if (step.rfind("scratch:", 0) == 0) {
            const std::size_t colon = step.find(':', 8);
            const std::string entry = step.substr(8, colon - 8);
            const int line = colon == std::string::npos ? 0 : std::stoi(step.substr(colon + 1));
            const int row = entryRow(form, entry);
            if (row < 0) {
                say("no entry " + entry);
                return 3;
            }
            list->setCurrentRow(row);
            QTimer::singleShot(0, edit, [edit, line] {
                if (!edit->isVisible()) return;
                QTextCursor cursor(edit->EditMemo->document()->findBlockByNumber(line));
                cursor.insertText(QStringLiteral("!"));
                edit->EditOK->click();
                if (edit->isVisible()) edit->close();
            });
            scratch->trigger();
        } else if (step == "print") {
            print->click();
            form.WaitForJob();
        } else if (step.rfind("copy:", 0) == 0) {
            std::filesystem::copy(form.day().folder().root(), step.substr(5), std::filesystem::copy_options::recursive);
        } else if (step == "heal") {
            heal();
        } else if (step == "close") {
            say(form.close() ? "closed" : "still open");
        } else {
            say("unknown step " + step);
            return 2;
        }
        QCoreApplication::processEvents();
    }
    mark(std::to_string(argc - 1) + " done");
    say("done");
    return 0;
}
