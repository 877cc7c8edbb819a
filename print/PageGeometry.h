// SPDX-License-Identifier: MIT
// Arithmetic the back ends share: line steps rounded half to even, the system printer's
// virtual page scaled onto the printable area, and the legal-size test.
#pragma once

namespace morvanta {

/// num / den rounded to the nearest integer, an exact half to the even neighbour; den > 0.
long long RoundQuotient(long long num, long long den) noexcept;

/// The virtual page of the system printer layouts mapped onto the driver's page, from its
/// top-left corner: a fixed-size page of virtual units, so margins are the same at any
/// resolution.
struct SystemPrinterGeometry {
    int VirtualWidth = 0;
    int VirtualHeight = 0;
    int PrintableWidth = 0;   ///< device units
    int PrintableHeight = 0;  ///< device units

    /// 5400 x 7200 virtual units on width x 15/16 by height x 20/21 of the page.
    static SystemPrinterGeometry Portrait(int pageWidth, int pageHeight) noexcept;
    /// 7200 x 5400 virtual units on width x 20/21 by height x 15/16 of the page.
    static SystemPrinterGeometry Landscape(int pageWidth, int pageHeight) noexcept;

    /// Device x of virtual x: the quotient in floating point, then the product, truncated.
    int ScaleX(int v) const noexcept;
    int ScaleY(int v) const noexcept;
};

/// True when the longer side over the shorter exceeds 35/24: a legal-size sheet, not letter
/// or A4.
bool IsLegalPage(int pageWidth, int pageHeight) noexcept;

}  // namespace morvanta
