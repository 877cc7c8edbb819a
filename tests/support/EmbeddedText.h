// SPDX-License-Identifier: MIT
// Reading an embedded text the way the program does: from Qt's resources, after registering them.
#pragma once

#include <QFile>
#include <QString>

#include <string>

#include "resources/EmbeddedTexts.h"

namespace morvanta::test {

/// The bytes of ":/<name>"; empty (and a failed test) when there is no such resource.
inline std::string embeddedText(const char* name) {
    static const bool registered = (InitEmbeddedTexts(), true);
    (void)registered;
    QFile file(QString(":/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no embedded text " << name;
        return {};
    }
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace morvanta::test
