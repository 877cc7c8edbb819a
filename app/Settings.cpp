// SPDX-License-Identifier: MIT
// The preferences in QSettings.
#include "app/Settings.h"

#include <memory>

#include <QSettings>

namespace morvanta {
namespace {

const char* const kOwnCharacters = "print/ownCharacters";

std::unique_ptr<QSettings> store() {
    return std::make_unique<QSettings>(QStringLiteral("Velmoor"), QStringLiteral("Morvanta"));
}

}  // namespace

bool PrintOwnCharacters() { return store()->value(QLatin1String(kOwnCharacters), false).toBool(); }

void SetPrintOwnCharacters(bool on) {
    const auto settings = store();
    settings->setValue(QLatin1String(kOwnCharacters), on);
    settings->sync();
}

}  // namespace morvanta
