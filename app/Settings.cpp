// SPDX-License-Identifier: MIT
#include "app/Settings.h"

#include <algorithm>

namespace morvanta {
namespace {

// Keeps the user's preferences in QSettings under fixed keys and supplies a default where nothing
// is stored. The zoom is clamped both on reading and on writing, so a value edited by hand still
// comes back in range. The print preference is reached through short-lived AppSettings objects,
// which works because QSettings objects for the same store share their data within the process.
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
    // A stored 50 reads as 20; text that is no number converts to 0, the usual size.
    return std::clamp(settings_.value(QStringLiteral("viewer/zoom"), 0).toInt(), kMinZoom, kMaxZoom);
}

void AppSettings::setViewerZoom(int steps) {
    settings_.setValue(QStringLiteral("viewer/zoom"), std::clamp(steps, kMinZoom, kMaxZoom));
}

QStringList AppSettings::findTexts() const { return settings_.value(QStringLiteral("find/texts")).toStringList(); }

void AppSettings::rememberFindText(const QString& text) {
    if (text.isEmpty()) return;
    QStringList texts = findTexts();
    // Removing the text first keeps it from appearing twice: C remembered into A, B, C gives C, A,
    // B. An eleventh text pushes out the oldest.
    texts.removeAll(text);
    texts.prepend(text);
    while (texts.size() > kFindTexts) texts.removeLast();
    settings_.setValue(QStringLiteral("find/texts"), texts);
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
