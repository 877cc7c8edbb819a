// SPDX-License-Identifier: MIT
// Preferences and what the program remembers beyond the options file (window geometry, the
// viewer's zoom, the last find texts, the watch list, print preferences), kept with QSettings in
// the user's configuration folder (organisation "Velmoor", application "Morvanta"); Exec/Morvanta.OPT
// keeps its four lines as they are.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace morvanta {

class AppSettings {
public:
    AppSettings();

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

    QStringList watchList() const;
    void setWatchList(const QStringList& names);

    /// Any other setting, by its key ("print/preview", say).
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    void setValue(const QString& key, const QVariant& value);

    static constexpr int kMinZoom = -5;
    static constexpr int kMaxZoom = 20;
    static constexpr int kFindTexts = 10;
    static constexpr int kRecentDayFiles = 10;

private:
    mutable QSettings settings_;
};

/// "Print the reports' own characters": the system printer draws box drawing, fractions and
/// accented letters as the viewer shows them instead of ASCII look-alikes. Off by default.
bool PrintOwnCharacters();
void SetPrintOwnCharacters(bool on);

}  // namespace morvanta
