// SPDX-License-Identifier: MIT
// Re-normalising the odds tables of a report after scratches: lines marked "!" are dropped and
// the two odds columns of the rest are recomputed so their chances add up to one again.
#pragma once

#include <stdexcept>
#include <string>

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

}  // namespace morvanta
