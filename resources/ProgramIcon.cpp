// SPDX-License-Identifier: MIT
// The program's icon, from the renderings built into the program.
#include "resources/ProgramIcon.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "resources/IconPixels.h"

namespace morvanta {

QIcon ProgramIcon() {
    // The pixels are ready to use: no image to decode and no icon theme to search at start,
    // which together cost more than the whole main window. The theme's "morvanta" icon, which
    // the menu entry shows, is the same drawing.
    QIcon icon;
    for (const IconImage& image : IconImages()) {
        const QImage view(reinterpret_cast<const uchar*>(image.pixels), image.size, image.size,
                          qsizetype(image.size) * 4, QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(view));
    }
    return icon;
}

}  // namespace morvanta
