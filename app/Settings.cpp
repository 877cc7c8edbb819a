// SPDX-License-Identifier: MIT
#include "app/Settings.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace morvanta {
namespace {

// Keeps the user's preferences in one QSettings file and turns trouble with that file into
// sentences for the user. Each AppSettings object opens the settings, reads or sets values by key,
// and writes them out when it is destroyed. A failed write found there goes to a single report
// function, which is shared by the whole process, guarded by a mutex, and called at most once
// until it is set again. The size check has to run before the first AppSettings is made.
const char* const kOwnCharacters = "print/ownCharacters";

const QString kCannotKeep = QStringLiteral("The window size, zoom and other settings could not be kept: %1");

std::mutex troubleMutex;
std::function<void(const QString&)> troubleReport;
bool troubleSaid = false;

// Lets the destructor skip working out the problem when nobody would hear it. The answer can be
// outdated once the lock is released, so reportTrouble() tests the same state again.
bool troubleToSay() {
    std::lock_guard lock(troubleMutex);
    return !troubleSaid && troubleReport;
}

void reportTrouble(const QString& message) {
    std::function<void(const QString&)> report;
    {
        std::lock_guard lock(troubleMutex);
        if (troubleSaid || !troubleReport) return;
        // Set before the call, so a second failure, even one raised from inside the report, stays
        // silent.
        troubleSaid = true;
        report = troubleReport;
    }
    // Called on a copy with the lock released: the mutex is not recursive, and a report that
    // itself closes an AppSettings or sets a new report would otherwise deadlock.
    report(message);
}

}  // namespace

QString SettingsFilePath() {
    // The user scope's native file on this system, as QSettings makes its name.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Velmoor/Morvanta.conf"));
}

QString PrepareSettingsFile() {
    const std::filesystem::path file(QFile::encodeName(SettingsFilePath()).constData());
    std::error_code ec;
    // A missing file or a folder at that name is left alone here; SettingsProblem() words the
    // folder case.
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // The error is tested before the size, because file_size() returns the largest possible number
    // on failure. The limit itself is still accepted: 1048576 bytes stay, 1048577 are set aside.
    if (ec || size <= AppSettings::kMaxFileBytes) return {};
    std::filesystem::path aside = file;
    aside += ".too-large";
    // An earlier file of the same set-aside name is replaced, so at most one is kept.
    std::filesystem::rename(file, aside, ec);
    const QString shownSize = QLocale::c().formattedDataSize(qint64(size), 0);
    // Both messages pass their values to a single arg() call, so a percent sign followed by a
    // digit in a path is not taken for another placeholder.
    if (ec)
        return QStringLiteral("The settings file %1 is too large to be read (%2) and could not be set aside: %3")
            .arg(QFile::decodeName(file.c_str()), shownSize, QString::fromLocal8Bit(ec.message().c_str()));
    return QStringLiteral(
               "The settings file was too large to be read (%1): it was set aside as %2, and the "
               "settings begin afresh")
        .arg(shownSize, QFile::decodeName(aside.c_str()));
}

QString SettingsProblem() {
    // A plain QSettings: an AppSettings would report its own failure to read.
    if (QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmoor"), QStringLiteral("Morvanta"))
            .isWritable())
        return {};
    const QString path = SettingsFilePath();
    const QFileInfo info(path);
    // The folder is tested first because exists() is true for a folder as well and would give the
    // less exact message.
    if (info.isDir()) return kCannotKeep.arg(QStringLiteral("a folder stands at %1").arg(path));
    if (info.exists()) return kCannotKeep.arg(QStringLiteral("%1 cannot be written").arg(path));
    return kCannotKeep.arg(QStringLiteral("%1 cannot be made").arg(path));
}

// The function and the flag change under one lock, so no failure is matched with the new report
// and the old flag.
void SetSettingsTroubleReport(std::function<void(const QString&)> report, bool alreadySaid) {
    std::lock_guard lock(troubleMutex);
    troubleReport = std::move(report);
    troubleSaid = alreadySaid;
}

AppSettings::AppSettings()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmoor"), QStringLiteral("Morvanta")) {}

AppSettings::~AppSettings() {
    settings_.sync();
    // Only an access error is reported; a file with a format error passes silently.
    if (settings_.status() != QSettings::AccessError || !troubleToSay()) return;
    const QString problem = SettingsProblem();
    // SettingsProblem() looks at the file afresh and may find nothing wrong after a write that
    // failed, so a general sentence stands in for its empty answer.
    reportTrouble(problem.isEmpty() ? kCannotKeep.arg(QStringLiteral("%1 could not be written").arg(SettingsFilePath()))
                                    : problem);
}

bool AppSettings::writable() const { return settings_.isWritable(); }

QByteArray AppSettings::windowGeometry() const {
    return settings_.value(QStringLiteral("window/geometry")).toByteArray();
}

void AppSettings::setWindowGeometry(const QByteArray& geometry) {
    settings_.setValue(QStringLiteral("window/geometry"), geometry);
}

int AppSettings::viewerZoom() const {
    // Clamped on reading too, since the file can be edited by hand: a stored 50 gives 20, and text
    // that is no number gives 0.
    return std::clamp(settings_.value(QStringLiteral("viewer/zoom"), 0).toInt(), kMinZoom, kMaxZoom);
}

void AppSettings::setViewerZoom(int steps) {
    settings_.setValue(QStringLiteral("viewer/zoom"), std::clamp(steps, kMinZoom, kMaxZoom));
}

QStringList AppSettings::findTexts() const { return settings_.value(QStringLiteral("find/texts")).toStringList(); }

namespace {

// Removing before prepending keeps each item once. With keep 3, putting C into A, B, C gives C, A,
// B, and putting D gives D, A, B.
QStringList putFirst(QStringList list, const QString& item, int keep) {
    list.removeAll(item);
    list.prepend(item);
    while (list.size() > keep) list.removeLast();
    return list;
}

}  // namespace

void AppSettings::rememberFindText(const QString& text) {
    if (text.isEmpty()) return;
    settings_.setValue(QStringLiteral("find/texts"), putFirst(findTexts(), text, kFindTexts));
}

QStringList AppSettings::recentDayFiles() const {
    return settings_.value(QStringLiteral("DayFile/recent")).toStringList();
}

void AppSettings::rememberDayFile(const QString& path) {
    if (path.isEmpty()) return;
    settings_.setValue(QStringLiteral("DayFile/recent"), putFirst(recentDayFiles(), path, kRecentDayFiles));
}

AppSettings::ReadingPlace AppSettings::readingPlace() const {
    ReadingPlace place;
    place.raceDate = settings_.value(QStringLiteral("reading/raceDate")).toString();
    place.folder = settings_.value(QStringLiteral("reading/folder")).toByteArray();
    place.report = settings_.value(QStringLiteral("reading/report")).toByteArray();
    place.line = settings_.value(QStringLiteral("reading/line"), 0).toULongLong();
    return place;
}

// An empty report is written like any other value, so it replaces the place remembered earlier.
void AppSettings::setReadingPlace(const ReadingPlace& place) {
    settings_.setValue(QStringLiteral("reading/raceDate"), place.raceDate);
    settings_.setValue(QStringLiteral("reading/folder"), place.folder);
    settings_.setValue(QStringLiteral("reading/report"), place.report);
    settings_.setValue(QStringLiteral("reading/line"), place.line);
}

QStringList AppSettings::watchList() const { return settings_.value(QStringLiteral("watch/names")).toStringList(); }

void AppSettings::setWatchList(const QStringList& names) { settings_.setValue(QStringLiteral("watch/names"), names); }

QVariant AppSettings::value(const QString& key, const QVariant& fallback) const {
    return settings_.value(key, fallback);
}

void AppSettings::setValue(const QString& key, const QVariant& value) { settings_.setValue(key, value); }

bool PrintOwnCharacters() { return AppSettings().value(QLatin1String(kOwnCharacters), false).toBool(); }

// The temporary object is destroyed at the end of the statement, so the choice is written at once
// and a failure is reported from here.
void SetPrintOwnCharacters(bool on) { AppSettings().setValue(QLatin1String(kOwnCharacters), on); }

}  // namespace morvanta
