// SPDX-License-Identifier: MIT
// Re-normalising the odds tables of a report after scratches: lines marked "!" are dropped and
// the two odds columns of the rest are recomputed so their chances add up to one again.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/WorkingFolder.h"

namespace morvanta {

/// An odds field that is no number, or a value of -1.0; names the line.
class OddsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Rewrites the report file `reportFile` of the working folder through Morvanta.TMP, which is
/// renamed over it once complete. Throws IoError or OddsError; the report file is then unchanged.
void RenormaliseOdds(const WorkingFolder& folder, const std::string& reportFile);

/// The value of a four-character odds field: blanks, then an optional minus sign and digits,
/// the point and one digit (" 4.5", "12.0", "  .5", "-0.3"); nothing when it is no number.
std::optional<double> ParseOddsField(std::string_view field);

/// The four characters an odds value is written as: rounded to one decimal with halves away
/// from zero, right-aligned, cut to its first four characters, and a leading " 0" written as two
/// blanks ("  .9"). A value that rounds to zero is "  .0", never signed.
std::string FormatOddsField(double value);

}  // namespace morvanta
