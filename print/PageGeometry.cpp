// SPDX-License-Identifier: MIT
// Line-step rounding and the system printer's page geometry.
#include "print/PageGeometry.h"

#include <algorithm>

namespace morvanta {

long long RoundQuotient(long long num, long long den) noexcept {
    const bool negative = num < 0;
    const long long a = negative ? -num : num;
    long long q = a / den;
    const long long twiceRest = 2 * (a % den);
    // An exact half moves up only from an odd quotient: 5 / 2 stays 2, 7 / 2 becomes 4. Working on
    // magnitudes makes -7 / 2 give -4.
    if (twiceRest > den || (twiceRest == den && q % 2 != 0)) ++q;
    return negative ? -q : q;
}

SystemPrinterGeometry SystemPrinterGeometry::Portrait(int pageWidth, int pageHeight) noexcept {
    // The long long factors widen the products before the division, so a large page cannot
    // overflow int; width 5100 gives 4781.
    return {5400, 7200, static_cast<int>(pageWidth * 15LL / 16), static_cast<int>(pageHeight * 20LL / 21)};
}

SystemPrinterGeometry SystemPrinterGeometry::Landscape(int pageWidth, int pageHeight) noexcept {
    return {7200, 5400, static_cast<int>(pageWidth * 20LL / 21), static_cast<int>(pageHeight * 15LL / 16)};
}

int SystemPrinterGeometry::ScaleX(int v) const noexcept {
    // Needs a geometry from Portrait or Landscape: a default one has a zero divisor here.
    const double factor = static_cast<double>(PrintableWidth) / VirtualWidth;
    return static_cast<int>(factor * v);
}

int SystemPrinterGeometry::ScaleY(int v) const noexcept {
    const double factor = static_cast<double>(PrintableHeight) / VirtualHeight;
    return static_cast<int>(factor * v);
}

bool IsLegalPage(int pageWidth, int pageHeight) noexcept {
    const int longSide = std::max(pageWidth, pageHeight);
    const int shortSide = std::min(pageWidth, pageHeight);
    // Keeps zero out of the division below.
    if (shortSide <= 0) return false;
    // Letter gives about 1.29, A4 1.41 and legal 1.65, against a limit of about 1.46.
    return static_cast<double>(longSide) / shortSide > 35.0 / 24.0;
}

}  // namespace morvanta
