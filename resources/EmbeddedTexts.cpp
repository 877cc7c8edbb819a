// SPDX-License-Identifier: MIT
// Registration of the embedded texts of this static library.
#include "resources/EmbeddedTexts.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE declares the registration function where it is used, so it must stand
// outside any namespace.
static void initMorvantaTexts() { Q_INIT_RESOURCE(morvanta_texts); }

namespace morvanta {

void InitEmbeddedTexts() { initMorvantaTexts(); }

}  // namespace morvanta
