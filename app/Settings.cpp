// SPDX-License-Identifier: MIT
#include "app/Settings.h"

#include <algorithm>

namespace morvanta {
namespace {

const char* const kOwnCharacters = "print/ownCharacters";

}  // namespace

AppSettings::AppSettings()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmoor"), QStringLiteral("Morvanta")) {}

QByteArray AppSettings::windowGeometry() const {
    return settings_.value(QStringLiteral("window/geometry")).toByteArray();
}

void AppSettings::setWindowGeometry(const QByteArray& geometry) {
    settings_.setValue(QStringLiteral("window/geometry"), geometry);
}

int AppSettings::viewerZoom() const {
    return std::clamp(settings_.value(QStringLiteral("viewer/zoom"), 0).toInt(), kMinZoom, kMaxZoom);
}

void AppSettings::setViewerZoom(int steps) {
    settings_.setValue(QStringLiteral("viewer/zoom"), std::clamp(steps, kMinZoom, kMaxZoom));
}

QStringList AppSettings::findTexts() const { return settings_.value(QStringLiteral("find/texts")).toStringList(); }

namespace {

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

QStringList AppSettings::watchList() const { return settings_.value(QStringLiteral("watch/names")).toStringList(); }

void AppSettings::setWatchList(const QStringList& names) { settings_.setValue(QStringLiteral("watch/names"), names); }

QVariant AppSettings::value(const QString& key, const QVariant& fallback) const {
    return settings_.value(key, fallback);
}

void AppSettings::setValue(const QString& key, const QVariant& value) { settings_.setValue(key, value); }

bool PrintOwnCharacters() { return AppSettings().value(QLatin1String(kOwnCharacters), false).toBool(); }

void SetPrintOwnCharacters(bool on) { AppSettings().setValue(QLatin1String(kOwnCharacters), on); }

}  // namespace morvanta
