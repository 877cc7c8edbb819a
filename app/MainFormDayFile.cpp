// SPDX-License-Identifier: MIT
// Opening a race day's data file: the Archive menu's "Open Day File…", and a day file that a
// second copy of the program hands over.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include "app/DayFileDialog.h"
#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "app/Settings.h"
#include "app/ReportViewer.h"
#include "intake/DayFile.h"
#include "intake/RaceDate.h"

namespace morvanta {
namespace {

// Where the dialog opens: the folder of the last day file taken, else the downloads folder.
QString startFolder() {
    const QString last = AppSettings().value(QStringLiteral("DayFile/folder")).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) return downloads;
    return QDir::homePath();
}

QString shown(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

}  // namespace

void TMainForm::FileMenuOpenDayClick() {
    if (JobRunning()) return;
    std::optional<std::filesystem::path> chosen;
    if (chooseDayFile_) {
        if (const std::optional<QString> name = chooseDayFile_(); name && !name->isEmpty())
            chosen = std::filesystem::path(QFile::encodeName(*name).constData());
    } else {
        chosen = ChooseDayFile(this, startFolder());
    }
    if (!chosen || chosen->empty()) return;
    if (!OpenDayFile(*chosen)) return;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(*chosen, ec);
    AppSettings().setValue(QStringLiteral("DayFile/folder"), shown((ec ? *chosen : absolute).parent_path()));
}

void TMainForm::UpdateRecentMenu() {
    RecentMenu->clear();
    const QStringList files = AppSettings().recentDayFiles();
    if (files.isEmpty()) {
        RecentMenu->addAction(QStringLiteral("No day file opened yet"))->setEnabled(false);
        return;
    }
    for (int i = 0; i < files.size(); ++i) {
        // "&1" to "&9", then "1&0": each entry has a key of its own.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QString label = files[i];
        QAction* item = RecentMenu->addAction(number + QStringLiteral("  ") + label.replace('&', "&&"));
        item->setObjectName(QStringLiteral("RecentDayFile%1").arg(i + 1));
        item->setEnabled(!JobRunning());
        const QString path = files[i];
        connect(item, &QAction::triggered, this,
                [this, path] { OpenDayFile(std::filesystem::path(QFile::encodeName(path).constData())); });
    }
}

bool TMainForm::OpenDayFile(const std::filesystem::path& source) {
    StopSearches();  // the day's report files are joined back and cut anew
    try {
        const std::uint16_t dayNumber = day_.OpenDayFile(source);
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(source, ec);
        // The list keeps text: a name that is no UTF-8 would come back naming another file.
        const std::filesystem::path opened = ec ? source : absolute;
        if (QFile::encodeName(shown(opened)) == opened.c_str()) AppSettings().rememberDayFile(shown(opened));
        RaceDate->setText(QString::fromStdString(DayToDateText(dayNumber)));
        ShowArchiveOnShow(QString());
        // The old day's report is gone from the folder: the viewer shows the new day's first.
        viewer->showNote(QString());
        ShowListAndFirstReport();
        KeepDay();
        return true;
    } catch (const std::exception& e) {
        // The day's list is what the failure left; show that one.
        ShowList();
        ShowErrorBox(this, QStringLiteral("Opening the day file"), e);
        return false;
    }
}

void TMainForm::OfferDayFile(const std::filesystem::path& path) {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    AskToOpenDayFile(path);
}

void TMainForm::AskToOpenDayFile(const std::filesystem::path& source) {
    // A dialog the user is in, or a print job that reads the day's files, is finished first.
    if (QWidget* modal = QApplication::activeModalWidget(); JobRunning() || (modal && modal != this)) {
        QTimer::singleShot(250, this, [this, source] { AskToOpenDayFile(source); });
        return;
    }
    try {
        day_.CheckDayFile(source);
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Opening the day file"), e);
        return;
    }
    const QString question = QStringLiteral("Open the day file\n%1?\n\nIt replaces the day on show (%2).")
                                 .arg(shown(source), RaceDate->text());
    if (ConfirmBox(this, QStringLiteral("Open Day File"), question)) OpenDayFile(source);
}

}  // namespace morvanta
