// SPDX-License-Identifier: MIT
// Preferences and what the program remembers beyond the options file (window geometry, the
// viewer's zoom, the last find texts, the watch list, print preferences), kept with QSettings in
// the user's configuration folder (organisation "Velmoor", application "Morvanta"); Exec/Morvanta.OPT
// keeps its four lines as they are.
#pragma once

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace morvanta {

/// Where QSettings keeps this user's settings (the configuration folder's Velmoor/Morvanta.conf).
QString SettingsFilePath();

/// Readies the settings file before anything reads it: one larger than any settings can be (a
/// few kilobytes are usual) would make every start and close read and write all of it, so it is
/// set aside beside itself as "Morvanta.conf.too-large" and the settings begin afresh. Returns
/// what the user is told of it, empty when the file was fine.
QString PrepareSettingsFile();

/// Why the settings cannot be kept (a folder at the file's name, a file that cannot be written),
/// in the words the status bar uses; empty when they can.
QString SettingsProblem();

/// `report` hears, once, that settings could not be written when they were kept (not at all when
/// `alreadySaid`); a new report (a new main window) hears it again once. An empty function stops
/// the reports.
void SetSettingsTroubleReport(std::function<void(const QString&)> report, bool alreadySaid = false);

class AppSettings {
public:
    AppSettings();
    /// Writes what was set; a failure goes to the settings' trouble report.
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray& geometry);

    /// The viewer's zoom in steps of one point from its usual size.
    int viewerZoom() const;
    void setViewerZoom(int steps);

    /// The last texts found, the latest first.
    QStringList findTexts() const;
    /// Puts `text` first, once; keeps the latest few.
    void rememberFindText(const QString& text);

    /// The day files opened last, the latest first.
    QStringList recentDayFiles() const;
    /// Puts `path` first, once; keeps the latest kRecentDayFiles.
    void rememberDayFile(const QString& path);

    /// The report and line on show at the last close, with the race date and working folder of
    /// their day; an empty report when none was on show.
    struct ReadingPlace {
        QString raceDate;
        QByteArray folder;
        QByteArray report;  ///< its file name in the working folder, as stored there
        qulonglong line = 0;
    };
    ReadingPlace readingPlace() const;
    void setReadingPlace(const ReadingPlace& place);

    QStringList watchList() const;
    void setWatchList(const QStringList& names);

    /// False when nothing set here can be kept (see SettingsProblem).
    bool writable() const;

    /// Any other setting, by its key ("print/preview", say).
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    void setValue(const QString& key, const QVariant& value);

    static constexpr int kMinZoom = -5;
    static constexpr int kMaxZoom = 20;
    static constexpr int kFindTexts = 10;
    static constexpr int kRecentDayFiles = 10;
    /// A settings file above this size is not read (see PrepareSettingsFile).
    static constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

private:
    mutable QSettings settings_;
};

/// "Print the reports' own characters": the system printer draws box drawing, fractions and
/// accented letters as the viewer shows them instead of ASCII look-alikes. Off by default.
bool PrintOwnCharacters();
void SetPrintOwnCharacters(bool on);

}  // namespace morvanta
