// SPDX-License-Identifier: MIT
// The program's icon: the installed theme icon, or the built-in renderings of the same drawing.
#include "resources/ProgramIcon.h"

#include <QDir>
#include <QIcon>
#include <QString>

static void initMorvantaIcon() { Q_INIT_RESOURCE(morvanta_icon_images); }

namespace morvanta {

QIcon ProgramIcon() {
    initMorvantaIcon();
    // One image per size, named by its size in pixels ("48.png").
    QIcon builtIn;
    const QDir images(QStringLiteral(":/icon"));
    for (const QString& name : images.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        const int size = name.section(QLatin1Char('.'), 0, 0).toInt();
        builtIn.addFile(images.filePath(name), QSize(size, size));
    }
    return QIcon::fromTheme(QString::fromLatin1(kIconName), builtIn);
}

}  // namespace morvanta
